#include "machine/decoded.h"

#include <array>

#include "machine/core.h"

namespace tirrel {
namespace {

using namespace dlx;

struct OperationRow {
  Op op;
  DecodedFrom from;
  unsigned code;
};

constexpr OperationRow kOperationRows[] = {
#define TIRREL_OPERATION_ROW(name, label, from, code, reads, writes, compiles) \
  {Op::name, DecodedFrom::from, code},
    TIRREL_OPERATIONS(TIRREL_OPERATION_ROW)
#undef TIRREL_OPERATION_ROW
};

// A six-bit code (function or opcode) to its operation; codes that no row
// names do nothing, as in Step.
using CodeTable = std::array<Op, 64>;

constexpr CodeTable TableOf(DecodedFrom from) {
  CodeTable table{};
  for (Op& op : table) op = Op::kNothing;
  for (const OperationRow& row : kOperationRows) {
    if (row.from == from) table[row.code] = row.op;
  }
  return table;
}

constexpr CodeTable kByFunction = TableOf(DecodedFrom::kFunction);
constexpr CodeTable kByOpcode = TableOf(DecodedFrom::kOpcode);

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
