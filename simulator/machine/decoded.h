// Pre-decoded instructions for the fast run loop: one entry per memory word,
// filled when the word is first executed and cleared by every store to it.
#pragma once

#include <cstdint>

#include "dlx.h"

namespace tirrel {

// The guest registers an operation reads and writes.
enum class Reads : std::uint8_t { kNone, kRs1, kRs1Rs2, kRs1Rd };
enum class Writes : std::uint8_t { kNone, kRd, kLink };

// The one list of operations, in handler order: the name of the kind, the
// handler label of the fast loop, the mnemonic of the row of the
// instruction table (instruction_table.h) whose words decode to it (null
// for the states the decoder and the run loop make themselves), the
// registers it reads and writes, and whether blocks compile it. The
// enumeration, the handler table, the decoder's tables and the block
// planner's columns all come from it, so that they cannot drift apart; the
// decoder checks that each instruction of the table has its operation.
// An operation that writes rd decodes as kNothing when rd is R0.
#define TIRREL_OPERATIONS(X)                                                          \
  X(kUndecoded, undecoded, nullptr, kNone, kNone, false) /* zero-filled memory */     \
  X(kNothing, nothing, nullptr, kNone, kNone, true)                                   \
  X(kSlli, slli, "SLLI", kRs1, kRd, true)                                             \
  X(kSrli, srli, "SRLI", kRs1, kRd, true)                                             \
  X(kSub, sub, "SUB", kRs1Rs2, kRd, true)                                             \
  X(kAdd, add, "ADD", kRs1Rs2, kRd, true)                                             \
  X(kXor, op_xor, "XOR", kRs1Rs2, kRd, true)                                          \
  X(kOr, op_or, "OR", kRs1Rs2, kRd, true)                                             \
  X(kAnd, op_and, "AND", kRs1Rs2, kRd, true)                                          \
  X(kBeqz, beqz, "BEQZ", kRs1, kNone, true)                                           \
  X(kBnez, bnez, "BNEZ", kRs1, kNone, true)                                           \
  X(kAddi, addi, "ADDI", kRs1, kRd, true)                                             \
  X(kJr, jr, "JR", kRs1, kNone, true)                                                 \
  X(kJalr, jalr, "JALR", kRs1, kLink, true)                                           \
  X(kLw, lw, "LW", kRs1, kRd, true)                                                   \
  X(kLwDiscard, lw_discard, nullptr, kNone, kNone, true) /* LW to R0 */               \
  X(kSw, sw, "SW", kRs1Rd, kNone, true)                                               \
  X(kSgti, sgti, "SGTI", kRs1, kRd, true)                                             \
  X(kSeqi, seqi, "SEQI", kRs1, kRd, true)                                             \
  X(kSgei, sgei, "SGEI", kRs1, kRd, true)                                             \
  X(kSlti, slti, "SLTI", kRs1, kRd, true)                                             \
  X(kSnei, snei, "SNEI", kRs1, kRd, true)                                             \
  X(kSlei, slei, "SLEI", kRs1, kRd, true)                                             \
  X(kHaltIfZero, halt_if_zero, nullptr, kRs1, kNone, true) /* BEQZ to itself */       \
  X(kHaltUnlessZero, halt_unless_zero, nullptr, kRs1, kNone, true) /* BNEZ to itself */ \
  X(kCompiled, compiled, nullptr, kNone, kNone, false) /* a compiled block starts here */ \
  X(kLeaveRegion, leave_region, nullptr, kNone, kNone, false) /* after a region */

/// What an entry does. Words whose result would go to R0 decode as kNothing
/// (an LW to R0 as kLwDiscard, which still counts its bus access), so the
/// run loop never writes R0. A branch to its own address is a halt
/// operation: taken, it leaves pc where it was. A kCompiled entry holds the
/// number of its compiled block in `imm`.
enum class Op : std::uint8_t {
#define TIRREL_OPERATION_NAME(name, label, instruction, reads, writes, compiles) name,
  TIRREL_OPERATIONS(TIRREL_OPERATION_NAME)
#undef TIRREL_OPERATION_NAME
};

#define TIRREL_COUNT_OPERATION(name, label, instruction, reads, writes, compiles) +1
inline constexpr unsigned kOperationCount = 0 TIRREL_OPERATIONS(TIRREL_COUNT_OPERATION);
#undef TIRREL_COUNT_OPERATION

/// The columns of the list for one operation.
struct OperationColumns {
  Reads reads;
  Writes writes;
  bool compiles;
};

inline constexpr OperationColumns kOperationColumns[] = {
#define TIRREL_OPERATION_COLUMNS(name, label, instruction, reads, writes, compiles) \
  {Reads::reads, Writes::writes, compiles},
    TIRREL_OPERATIONS(TIRREL_OPERATION_COLUMNS)
#undef TIRREL_OPERATION_COLUMNS
};

inline constexpr const OperationColumns& ColumnsOf(Op op) {
  return kOperationColumns[static_cast<unsigned>(op)];
}

struct Decoded {
  Op op;
  std::uint8_t rd;
  std::uint8_t rs1;
  std::uint8_t rs2;
  std::int32_t imm;
};
static_assert(sizeof(Decoded) == 8, "two entries per cache line pair");

/// Each region's array of entries has one more entry, the sentinel, so
/// that the run loop notices running off the end without a test per step.
inline constexpr Decoded kSentinel{Op::kLeaveRegion, 0, 0, 0, 0};

inline bool IsBranch(Op op) { return op == Op::kBeqz || op == Op::kBnez; }
inline bool IsHalt(Op op) { return op == Op::kHaltIfZero || op == Op::kHaltUnlessZero; }

/// Decodes a word by the same rules as Step.
Decoded DecodeWord(dlx::Word word);

}  // namespace tirrel
