// The instruction table: one row per mnemonic, read by every part that
// knows the instructions. The assembler builds its rows from it, the
// simulator's decoder and disassembler find words in it, the language
// server shows its rows, and the tests hold the manual page, the page's
// highlighting and the editor grammars against it.
#pragma once

#include <cstddef>

#include "dlx.h"

namespace dlx {

enum class Form : unsigned char {
  kImmediate,  // opcode in bits 31..26
  kRegister,   // opcode 0, function code in bits 5..0
};

// What an operand of the source line is. Its field follows from the form:
// Rd is bits 20..16 of the immediate form and bits 15..11 of the register
// form; Rs and Rs1 are bits 25..21, Rs2 bits 20..16; an immediate or a
// target fills bits 15..0.
enum class Operand : unsigned char {
  kNone,
  kRd,      // the register that receives the result (for SW: whose value is stored)
  kRs,      // the only source register
  kRs1,     // the first of two source registers
  kRs2,     // the second of two source registers
  kImm,     // a 16-bit signed value
  kTarget,  // a jump target, stored as the distance from the next instruction
};

// The bus accesses of one execution: the fetch, and for a load or a store
// the data word.
enum class Bus : unsigned char { kFetch, kFetchAndLoad, kFetchAndStore };

constexpr int kMaxOperands = 3;

struct Instruction {
  const char* mnemonic;
  Form form;
  unsigned code;          // the opcode of form I, the function code of form R
  unsigned shift_amount;  // what the assembler writes into bits 10..6
  Operand operands[kMaxOperands];  // in source order, kNone after the last
  Bus bus;
  // printf format of the disassembly: the mnemonic in lower case padded to
  // seven columns, then one conversion per operand in source order (%lu for
  // a register, %s for the immediate text). Null for an alias, whose word
  // shows as the instruction it stands for.
  const char* disassembly;
  // The offset syntax of a load or store: the destination first, the memory
  // operand written imm(Rs). Null for the other rows.
  const char* offset_disassembly;
  const char* effect;        // what it does, in the words of morwen(1)
  const char* hover_effect;  // the language server's words where they differ, else null
  const char* alias_of;      // for an alias: the line whose word it produces, else null
};

inline constexpr Instruction kInstructions[] = {
    {"LW", Form::kImmediate, kOpLw, 0, {Operand::kRd, Operand::kRs, Operand::kImm}, Bus::kFetchAndLoad,
     "lw     R%lu,R%lu,%s", "lw     R%lu,%s(R%lu)", "Rd := the word at address Rs + imm", nullptr, nullptr},
    {"SW", Form::kImmediate, kOpSw, 0, {Operand::kRd, Operand::kRs, Operand::kImm}, Bus::kFetchAndStore,
     "sw     R%lu,R%lu,%s", "sw     %s(R%lu),R%lu", "the word at address Rs + imm := Rd", nullptr, nullptr},
    {"ADDI", Form::kImmediate, kOpAddi, 0, {Operand::kRd, Operand::kRs, Operand::kImm}, Bus::kFetch,
     "addi   R%lu,R%lu,%s", nullptr, "Rd := Rs + imm", nullptr, nullptr},
    {"SLLI", Form::kRegister, kFnSlli, kShiftByOne, {Operand::kRd, Operand::kRs}, Bus::kFetch,
     "slli   R%lu,R%lu", nullptr, "Rd := Rs shifted left by one bit", nullptr, nullptr},
    {"SRLI", Form::kRegister, kFnSrli, kShiftByOne, {Operand::kRd, Operand::kRs}, Bus::kFetch,
     "srli   R%lu,R%lu", nullptr, "Rd := Rs shifted right by one bit, 0 entering",
     "Rd := Rs shifted right by one bit, a 0 entering at the top", nullptr},
    {"ADD", Form::kRegister, kFnAdd, 0, {Operand::kRd, Operand::kRs1, Operand::kRs2}, Bus::kFetch,
     "add    R%lu,R%lu,R%lu", nullptr, "Rd := Rs1 + Rs2", nullptr, nullptr},
    {"SUB", Form::kRegister, kFnSub, 0, {Operand::kRd, Operand::kRs1, Operand::kRs2}, Bus::kFetch,
     "sub    R%lu,R%lu,R%lu", nullptr, "Rd := Rs1 - Rs2", nullptr, nullptr},
    {"AND", Form::kRegister, kFnAnd, 0, {Operand::kRd, Operand::kRs1, Operand::kRs2}, Bus::kFetch,
     "and    R%lu,R%lu,R%lu", nullptr, "Rd := Rs1 and Rs2, bit by bit", nullptr, nullptr},
    {"OR", Form::kRegister, kFnOr, 0, {Operand::kRd, Operand::kRs1, Operand::kRs2}, Bus::kFetch,
     "or     R%lu,R%lu,R%lu", nullptr, "Rd := Rs1 or Rs2, bit by bit", nullptr, nullptr},
    {"XOR", Form::kRegister, kFnXor, 0, {Operand::kRd, Operand::kRs1, Operand::kRs2}, Bus::kFetch,
     "xor    R%lu,R%lu,R%lu", nullptr, "Rd := Rs1 xor Rs2, bit by bit", nullptr, nullptr},
    {"SGTI", Form::kImmediate, kOpSgti, 0, {Operand::kRd, Operand::kRs, Operand::kImm}, Bus::kFetch,
     "sgti   R%lu,R%lu,%s", nullptr, "Rd := 1 if Rs > imm, else 0", nullptr, nullptr},
    {"SEQI", Form::kImmediate, kOpSeqi, 0, {Operand::kRd, Operand::kRs, Operand::kImm}, Bus::kFetch,
     "seqi   R%lu,R%lu,%s", nullptr, "Rd := 1 if Rs = imm, else 0", nullptr, nullptr},
    {"SGEI", Form::kImmediate, kOpSgei, 0, {Operand::kRd, Operand::kRs, Operand::kImm}, Bus::kFetch,
     "sgei   R%lu,R%lu,%s", nullptr, "Rd := 1 if Rs >= imm, else 0", nullptr, nullptr},
    {"SLTI", Form::kImmediate, kOpSlti, 0, {Operand::kRd, Operand::kRs, Operand::kImm}, Bus::kFetch,
     "slti   R%lu,R%lu,%s", nullptr, "Rd := 1 if Rs < imm, else 0", nullptr, nullptr},
    {"SNEI", Form::kImmediate, kOpSnei, 0, {Operand::kRd, Operand::kRs, Operand::kImm}, Bus::kFetch,
     "snei   R%lu,R%lu,%s", nullptr, "Rd := 1 if Rs is not imm, else 0", nullptr, nullptr},
    {"SLEI", Form::kImmediate, kOpSlei, 0, {Operand::kRd, Operand::kRs, Operand::kImm}, Bus::kFetch,
     "slei   R%lu,R%lu,%s", nullptr, "Rd := 1 if Rs <= imm, else 0", nullptr, nullptr},
    {"BEQZ", Form::kImmediate, kOpBeqz, 0, {Operand::kRs, Operand::kTarget}, Bus::kFetch,
     "beqz   R%lu,%s", nullptr, "branch to target if Rs = 0 (imm = distance)",
     "branch to target if Rs = 0", nullptr},
    {"BNEZ", Form::kImmediate, kOpBnez, 0, {Operand::kRs, Operand::kTarget}, Bus::kFetch,
     "bnez   R%lu,%s", nullptr, "branch to target if Rs is not 0", nullptr, nullptr},
    {"JR", Form::kImmediate, kOpJr, 0, {Operand::kRs}, Bus::kFetch,
     "jr     R%lu", nullptr, "jump to the address in Rs", nullptr, nullptr},
    {"JALR", Form::kImmediate, kOpJalr, 0, {Operand::kRs}, Bus::kFetch,
     "jalr   R%lu", nullptr, "R31 := next address, jump to the address in Rs",
     "R31 := the address of the next instruction, then jump to the address in Rs", nullptr},
    {"MOVE", Form::kImmediate, kOpAddi, 0, {Operand::kRd, Operand::kRs}, Bus::kFetch,
     nullptr, nullptr, "Rd := Rs", nullptr, "ADDI Rd Rs 0"},
    {"NOP", Form::kImmediate, kOpAddi, 0, {}, Bus::kFetch,
     nullptr, nullptr, "nothing", nullptr, "ADDI R0 R0 0"},
};

inline constexpr std::size_t kInstructionCount = sizeof kInstructions / sizeof kInstructions[0];

/// The number of operands of a row.
constexpr int OperandCount(const Instruction& row) {
  int count = 0;
  while (count < kMaxOperands && row.operands[count] != Operand::kNone) ++count;
  return count;
}

/// The bus accesses of one execution.
constexpr unsigned BusAccesses(const Instruction& row) { return row.bus == Bus::kFetch ? 1 : 2; }

/// The word of the row with all operand fields 0.
constexpr Word BaseCode(const Instruction& row) {
  return row.form == Form::kImmediate ? immediate_form(row.code)
                                      : register_form(row.code, 0, 0, 0, row.shift_amount);
}

/// The operand's name as the manual and the language server write it.
constexpr const char* OperandName(Operand operand) {
  switch (operand) {
    case Operand::kRd: return "Rd";
    case Operand::kRs: return "Rs";
    case Operand::kRs1: return "Rs1";
    case Operand::kRs2: return "Rs2";
    case Operand::kImm: return "imm";
    case Operand::kTarget: return "target";
    case Operand::kNone: break;
  }
  return "";
}

/// Where a register operand goes in a word of that form, or -1 for an
/// immediate or a target.
constexpr int RegisterShift(Form form, Operand operand) {
  switch (operand) {
    case Operand::kRd: return form == Form::kImmediate ? int(kRdImmShift) : int(kRdRegShift);
    case Operand::kRs:
    case Operand::kRs1: return int(kRs1Shift);
    case Operand::kRs2: return int(kRs2Shift);
    case Operand::kImm:
    case Operand::kTarget:
    case Operand::kNone: break;
  }
  return -1;
}

/// An alias has no word of its own: it produces another row's word.
constexpr bool IsAlias(const Instruction& row) { return row.alias_of != nullptr; }

/// The index of the row that executes a word of that form and code (aliases
/// left out), or -1 when the code is no instruction.
constexpr int InstructionOf(Form form, unsigned code) {
  for (std::size_t i = 0; i < kInstructionCount; ++i) {
    const Instruction& row = kInstructions[i];
    if (!IsAlias(row) && row.form == form && row.code == code) return static_cast<int>(i);
  }
  return -1;
}

/// The index of the row of a word (aliases left out), or -1 for a word
/// outside the set.
inline int InstructionOfWord(Word word) {
  return opcode(word) == kOpSpecial ? InstructionOf(Form::kRegister, aluf(word))
                                    : InstructionOf(Form::kImmediate, opcode(word));
}

/// Two mnemonics spelt the same, letter case included.
constexpr bool SameMnemonic(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

/// The index of the row of that mnemonic (as the table spells it), or -1.
constexpr int InstructionNamed(const char* mnemonic) {
  for (std::size_t i = 0; i < kInstructionCount; ++i)
    if (SameMnemonic(kInstructions[i].mnemonic, mnemonic)) return static_cast<int>(i);
  return -1;
}

// The conversions of a disassembly format, in order: 's' for %s, 'u' for
// %lu, '?' for any other.
constexpr bool ConversionsAre(const char* format, const char* kinds) {
  for (const char* c = format; *c; ++c) {
    if (*c != '%') continue;
    const char kind = c[1] == 's' ? 's' : c[1] == 'l' && c[2] == 'u' ? 'u' : '?';
    if (*kinds++ != kind) return false;
  }
  return *kinds == '\0';
}

// A plain format has one conversion per operand in source order (%s for an
// immediate or a target, %lu for a register); an offset format takes Rd,
// imm and Rs for a load, imm, Rs and Rd for a store.
constexpr bool FormatsFitOperands(const Instruction& row) {
  char kinds[kMaxOperands + 1] = {};
  for (int i = 0; i < OperandCount(row); ++i) {
    const Operand operand = row.operands[i];
    kinds[i] = operand == Operand::kImm || operand == Operand::kTarget ? 's' : 'u';
  }
  if (!row.disassembly || !ConversionsAre(row.disassembly, kinds)) return false;
  return !row.offset_disassembly ||
         ConversionsAre(row.offset_disassembly, row.bus == Bus::kFetchAndLoad ? "usu" : "suu");
}

constexpr bool EveryFormatFitsItsOperands() {
  for (const Instruction& row : kInstructions)
    if (!IsAlias(row) && !FormatsFitOperands(row)) return false;
  return true;
}
static_assert(EveryFormatFitsItsOperands(), "a disassembly format that does not fit its operands");

}  // namespace dlx
