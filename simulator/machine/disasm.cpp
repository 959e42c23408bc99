/*
 * Turns one memory word into a line of assembler text. Disassemble reads the word and splits on
 * its opcode: the register form and the immediate form each choose a printf format from messages.h
 * and print into one shared static buffer, whose address goes back to the caller. Immediate text
 * is built first by ConvertToSignedHex in a second static buffer and then copied into the line.
 * Text a caller wants to keep must therefore be copied before the next call.
 */
#include "machine/disasm.h"

#include <cstdio>

#include "machine/memory.h"
#include "machine/messages.h"

namespace tirrel {

using namespace dlx;

int offset_syntax = 0;

namespace {

using ul = unsigned long;

char line[64];

// Formats with fewer than three conversions ignore the surplus arguments. Each conversion must
// take an unsigned long, so formats holding %s cannot go through here.
void Format(const char* format, ul a, ul b = 0, ul c = 0) {
  std::snprintf(line, sizeof line, format, a, b, c);
}

// Formats whose immediate text sits between register numbers.
void FormatWithText(const char* format, ul reg_before, const char* text) {
  std::snprintf(line, sizeof line, format, reg_before, text);
}

const char* RegisterFormFormat(unsigned function) {
  switch (function) {
    case kFnSub: return msg::kDisSub;
    case kFnAdd: return msg::kDisAdd;
    case kFnXor: return msg::kDisXor;
    case kFnOr: return msg::kDisOr;
    case kFnAnd: return msg::kDisAnd;
    default: return nullptr;
  }
}

// The shifts are handled first because they show two registers and ignore the rs2 field.
void DisassembleRegisterForm(Word word) {
  const ul rd = rd_reg(word), a = rs1(word), b = rs2(word);
  switch (aluf(word)) {
    case kFnSlli: Format(msg::kDisSlli, rd, a); return;
    case kFnSrli: Format(msg::kDisSrli, rd, a); return;
    default: break;
  }
  if (const char* format = RegisterFormFormat(aluf(word))) {
    Format(format, rd, a, b);
  } else {
    Format(msg::kDisUndefined, word);
  }
}

// Formats "R<rd>,R<rs1>,<imm>" for the immediate-form arithmetic.
const char* ThreeOperandFormat(unsigned op) {
  switch (op) {
    case kOpAddi: return msg::kDisAddi;
    case kOpSgti: return msg::kDisSgti;
    case kOpSeqi: return msg::kDisSeqi;
    case kOpSgei: return msg::kDisSgei;
    case kOpSlti: return msg::kDisSlti;
    case kOpSnei: return msg::kDisSnei;
    case kOpSlei: return msg::kDisSlei;
    default: return nullptr;
  }
}

void DisassembleImmediateForm(Word word) {
  const unsigned op = opcode(word);
  const ul rd = rd_imm(word), base = rs1(word);
  // The sign extension is masked off again: an immediate of -1 becomes 0xFFFFFFFF and shows as
  // $ffff.
  const char* text = ConvertToSignedHex(static_cast<Word>(imm16(word)));
  const bool offset = offset_syntax != 0;
  switch (op) {
    // Branches show the raw offset, not the target: $ffff is a branch to itself, since at + 1 - 1
    // is at.
    case kOpBeqz: FormatWithText(msg::kDisBeqz, base, text); return;
    case kOpBnez: FormatWithText(msg::kDisBnez, base, text); return;
    case kOpJr: Format(msg::kDisJr, base); return;
    case kOpJalr: Format(msg::kDisJalr, base); return;
    case kOpLw:
      if (offset) {
        std::snprintf(line, sizeof line, msg::kDisLwOffset, rd, text, base);
      } else {
        std::snprintf(line, sizeof line, msg::kDisLw, rd, base, text);
      }
      return;
    // SW keeps its source register in the rd field, so the offset form prints rd last.
    case kOpSw:
      if (offset) {
        std::snprintf(line, sizeof line, msg::kDisSwOffset, text, base, rd);
      } else {
        std::snprintf(line, sizeof line, msg::kDisSw, rd, base, text);
      }
      return;
    case kOpNop: Format(msg::kDisNop, word); return;
    default: break;
  }
  if (const char* format = ThreeOperandFormat(op)) {
    std::snprintf(line, sizeof line, format, rd, base, text);
  } else {
    Format(msg::kDisUndefined, word);
  }
}

}  // namespace

const char* ConvertToSignedHex(std::uint32_t value) {
  static char text[16];
  std::snprintf(text, sizeof text, msg::kImmediate, static_cast<ul>(value & kImmMask));
  return text;
}

// An unmapped address reads as $FFFFFFFF and is disassembled like any other word. The read leaves
// machine.busaccesses alone.
const char* Disassemble(std::uint32_t address) {
  const Word word = mem_read(address);
  if (opcode(word) == kOpSpecial) {
    DisassembleRegisterForm(word);
  } else {
    DisassembleImmediateForm(word);
  }
  return line;
}

}  // namespace tirrel
