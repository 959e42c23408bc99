#include "machine/decoded.h"

#include <array>

namespace tirrel {
namespace {

using namespace dlx;

struct OperationRow {
  Op op;
  DecodedFrom from;
  unsigned code;
};

constexpr OperationRow kOperationRows[] = {
#define TIRREL_OPERATION_ROW(name, label, from, code) {Op::name, DecodedFrom::from, code},
    TIRREL_OPERATIONS(TIRREL_OPERATION_ROW)
#undef TIRREL_OPERATION_ROW
};

// A six-bit code (function or opcode) to its operation; codes that no row
// names do nothing, as in Step.
using CodeTable = std::array<Op, 64>;

constexpr CodeTable TableOf(bool by_function) {
  CodeTable table{};
  for (Op& op : table) op = Op::kNothing;
  for (const OperationRow& row : kOperationRows) {
    const bool wanted = by_function ? row.from == DecodedFrom::kFunction
                                    : row.from == DecodedFrom::kResultOpcode ||
                                          row.from == DecodedFrom::kOtherOpcode;
    if (wanted) table[row.code] = row.op;
  }
  return table;
}

constexpr std::array<bool, 64> ResultOpcodes() {
  std::array<bool, 64> writes{};
  for (const OperationRow& row : kOperationRows) {
    if (row.from == DecodedFrom::kResultOpcode) writes[row.code] = true;
  }
  return writes;
}

constexpr CodeTable kByFunction = TableOf(true);
constexpr CodeTable kByOpcode = TableOf(false);
constexpr std::array<bool, 64> kWritesRd = ResultOpcodes();

Decoded Make(Op op, unsigned rd, unsigned rs1, unsigned rs2, std::int32_t imm) {
  return Decoded{op, static_cast<std::uint8_t>(rd), static_cast<std::uint8_t>(rs1),
                 static_cast<std::uint8_t>(rs2), imm};
}

}  // namespace

Decoded DecodeWord(Word word) {
  const unsigned op = opcode(word);
  if (op == kOpSpecial) {
    const unsigned rd = rd_reg(word);
    const Op kind = rd == 0 ? Op::kNothing : kByFunction[aluf(word)];
    return Make(kind, rd, rs1(word), rs2(word), 0);
  }
  const unsigned rd = rd_imm(word);
  Op kind = kByOpcode[op];
  if (rd == 0 && kWritesRd[op]) kind = kind == Op::kLw ? Op::kLwDiscard : Op::kNothing;
  return Make(kind, rd, rs1(word), 0, imm16(word));
}

}  // namespace tirrel
