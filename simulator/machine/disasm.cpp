#include "machine/disasm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "instruction_table.h"
#include "machine/memory.h"
#include "machine/messages.h"

namespace tirrel {

using namespace dlx;

int offset_syntax = 0;

namespace {

using ul = unsigned long;

char line[64];

// One operand of a disassembly: a register number (%lu) or the immediate
// text (%s).
struct Shown {
  ul number;
  const char* text;
};

// Fills each conversion of `format` with the next operand: the formats of
// the table put the operands in an order of their own, so no fixed
// argument list fits them all.
void Fill(const char* format, const Shown* shown, int count) {
  std::size_t at = 0;
  int next = 0;
  for (const char* c = format; *c && at + 1 < sizeof line;) {
    if (*c != '%' || next == count) {
      line[at++] = *c++;
      continue;
    }
    const std::size_t length = std::strcspn(c + 1, "su") + 2;  // up to the conversion letter
    char conversion[8] = {};
    std::memcpy(conversion, c, length < sizeof conversion ? length : sizeof conversion - 1);
    c += length;
    const Shown& value = shown[next++];
    const int written = value.text ? std::snprintf(line + at, sizeof line - at, conversion, value.text)
                                   : std::snprintf(line + at, sizeof line - at, conversion, value.number);
    at = written < 0 ? at : std::min(at + static_cast<std::size_t>(written), sizeof line - 1);
  }
  line[at] = '\0';
}

// The operand of the word that goes where the row names `operand`.
Shown OperandOf(const Instruction& row, Operand operand, Word word, const char* text) {
  switch (operand) {
    case Operand::kRd: return {row.form == Form::kImmediate ? rd_imm(word) : rd_reg(word), nullptr};
    case Operand::kRs:
    case Operand::kRs1: return {rs1(word), nullptr};
    case Operand::kRs2: return {rs2(word), nullptr};
    case Operand::kImm:
    case Operand::kTarget:
    case Operand::kNone: break;
  }
  return {0, text};
}

// The offset syntax of a load or store: the destination first, the memory
// operand as imm(Rs).
void DisassembleOffsetSyntax(const Instruction& row, Word word, const char* text) {
  const Shown rd{rd_imm(word), nullptr}, imm{0, text}, base{rs1(word), nullptr};
  const Shown load[] = {rd, imm, base};
  const Shown store[] = {imm, base, rd};
  Fill(row.offset_disassembly, row.bus == Bus::kFetchAndLoad ? load : store, 3);
}

void DisassembleRow(const Instruction& row, Word word) {
  const char* text = ConvertToSignedHex(static_cast<Word>(imm16(word)));
  if (row.offset_disassembly && offset_syntax != 0) {
    DisassembleOffsetSyntax(row, word, text);
    return;
  }
  Shown shown[kMaxOperands];
  const int count = OperandCount(row);
  for (int i = 0; i < count; ++i) shown[i] = OperandOf(row, row.operands[i], word, text);
  Fill(row.disassembly, shown, count);
}

}  // namespace

const char* ConvertToSignedHex(std::uint32_t value) {
  static char text[16];
  std::snprintf(text, sizeof text, msg::kImmediate, static_cast<ul>(value & kImmMask));
  return text;
}

const char* Disassemble(std::uint32_t address) {
  const Word word = mem_read(address);
  const int row = InstructionOfWord(word);
  if (row >= 0) {
    DisassembleRow(kInstructions[row], word);
  } else {
    std::snprintf(line, sizeof line, opcode(word) == kOpNop ? msg::kDisNop : msg::kDisUndefined,
                  static_cast<ul>(word));
  }
  return line;
}

}  // namespace tirrel
