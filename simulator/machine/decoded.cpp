#include "machine/decoded.h"

#include <array>
#include <cstddef>

#include "instruction_table.h"
#include "machine/core.h"

namespace tirrel {
namespace {

using namespace dlx;

struct OperationRow {
  Op op;
  const char* instruction;  // mnemonic of its row in the instruction table, or null
};

constexpr OperationRow kOperationRows[] = {
#define TIRREL_OPERATION_ROW(name, label, instruction, reads, writes, compiles) {Op::name, instruction},
    TIRREL_OPERATIONS(TIRREL_OPERATION_ROW)
#undef TIRREL_OPERATION_ROW
};

// How many operations name the row `index` of the instruction table.
constexpr int OperationsOf(std::size_t index) {
  int count = 0;
  for (const OperationRow& row : kOperationRows)
    count += row.instruction && InstructionNamed(row.instruction) == static_cast<int>(index);
  return count;
}

// Every instruction with a word of its own has exactly one operation, and
// every operation that names a mnemonic names such a row.
constexpr bool EachInstructionHasItsOperation() {
  for (std::size_t i = 0; i < kInstructionCount; ++i)
    if (OperationsOf(i) != (IsAlias(kInstructions[i]) ? 0 : 1)) return false;
  for (const OperationRow& row : kOperationRows)
    if (row.instruction && InstructionNamed(row.instruction) < 0) return false;
  return true;
}
static_assert(EachInstructionHasItsOperation(),
              "each row of the instruction table needs one row in TIRREL_OPERATIONS (decoded.h)");

// A six-bit code (function or opcode) to its operation; codes that no row
// names do nothing, as in Step.
using CodeTable = std::array<Op, 64>;

constexpr CodeTable TableOf(Form form) {
  CodeTable table{};
  for (Op& op : table) op = Op::kNothing;
  for (const OperationRow& row : kOperationRows) {
    if (!row.instruction) continue;
    const Instruction& instruction = kInstructions[InstructionNamed(row.instruction)];
    if (instruction.form == form) table[instruction.code] = row.op;
  }
  return table;
}

constexpr CodeTable kByFunction = TableOf(Form::kRegister);
constexpr CodeTable kByOpcode = TableOf(Form::kImmediate);

Decoded Make(Op op, unsigned rd, unsigned rs1, unsigned rs2, std::int32_t imm) {
  return Decoded{op, static_cast<std::uint8_t>(rd), static_cast<std::uint8_t>(rs1),
                 static_cast<std::uint8_t>(rs2), imm};
}

// A result for R0 is dropped; an LW to R0 still counts its access.
Op WithoutResultForR0(Op op, unsigned rd) {
  if (rd != 0 || ColumnsOf(op).writes != Writes::kRd) return op;
  return op == Op::kLw ? Op::kLwDiscard : Op::kNothing;
}

// A branch whose target is its own address is the halt operation.
Op HaltIfToItself(Op op, std::int32_t imm) {
  if (!IsBranch(op) || !LeavesPcInPlace(0, BranchTarget(0, imm))) return op;
  return op == Op::kBeqz ? Op::kHaltIfZero : Op::kHaltUnlessZero;
}

}  // namespace

Decoded DecodeWord(Word word) {
  const unsigned op = opcode(word);
  if (op == kOpSpecial) {
    const unsigned rd = rd_reg(word);
    return Make(WithoutResultForR0(kByFunction[aluf(word)], rd), rd, rs1(word), rs2(word), 0);
  }
  const unsigned rd = rd_imm(word);
  const std::int32_t imm = imm16(word);
  const Op kind = HaltIfToItself(WithoutResultForR0(kByOpcode[op], rd), imm);
  return Make(kind, rd, rs1(word), 0, imm);
}

}  // namespace tirrel
