// Pre-decoded instructions for the fast run loop: one entry per memory word,
// filled when the word is first executed and cleared by every store to it.
#pragma once

#include <cstdint>

#include "dlx.h"

namespace tirrel {

// How the decoder finds an operation: by the function code of the register
// form, by the opcode of the immediate form, or not at all (the states the
// decoder and the run loop make themselves).
enum class DecodedFrom : std::uint8_t { kNone, kFunction, kOpcode };

// The guest registers an operation reads and writes.
enum class Reads : std::uint8_t { kNone, kRs1, kRs1Rs2, kRs1Rd };
enum class Writes : std::uint8_t { kNone, kRd, kLink };

// The one list of operations, in handler order: the name of the kind, the
// handler label of the fast loop, how the decoder finds it and its code,
// the registers it reads and writes, and whether blocks compile it. The
// enumeration, the handler table, the decoder's tables and the block
// planner's columns all come from it, so that they cannot drift apart.
// An operation that writes rd decodes as kNothing when rd is R0.
#define TIRREL_OPERATIONS(X)                                                          \
  X(kUndecoded, undecoded, kNone, 0, kNone, kNone, false) /* zero-filled memory */    \
  X(kNothing, nothing, kNone, 0, kNone, kNone, true)                                  \
  X(kSlli, slli, kFunction, dlx::kFnSlli, kRs1, kRd, true)                            \
  X(kSrli, srli, kFunction, dlx::kFnSrli, kRs1, kRd, true)                            \
  X(kSub, sub, kFunction, dlx::kFnSub, kRs1Rs2, kRd, true)                            \
  X(kAdd, add, kFunction, dlx::kFnAdd, kRs1Rs2, kRd, true)                            \
  X(kXor, op_xor, kFunction, dlx::kFnXor, kRs1Rs2, kRd, true)                         \
  X(kOr, op_or, kFunction, dlx::kFnOr, kRs1Rs2, kRd, true)                            \
  X(kAnd, op_and, kFunction, dlx::kFnAnd, kRs1Rs2, kRd, true)                         \
  X(kBeqz, beqz, kOpcode, dlx::kOpBeqz, kRs1, kNone, true)                            \
  X(kBnez, bnez, kOpcode, dlx::kOpBnez, kRs1, kNone, true)                            \
  X(kAddi, addi, kOpcode, dlx::kOpAddi, kRs1, kRd, true)                              \
  X(kJr, jr, kOpcode, dlx::kOpJr, kRs1, kNone, true)                                  \
  X(kJalr, jalr, kOpcode, dlx::kOpJalr, kRs1, kLink, true)                            \
  X(kLw, lw, kOpcode, dlx::kOpLw, kRs1, kRd, true)                                    \
  X(kLwDiscard, lw_discard, kNone, 0, kNone, kNone, true) /* LW to R0 */              \
  X(kSw, sw, kOpcode, dlx::kOpSw, kRs1Rd, kNone, true)                                \
  X(kSgti, sgti, kOpcode, dlx::kOpSgti, kRs1, kRd, true)                              \
  X(kSeqi, seqi, kOpcode, dlx::kOpSeqi, kRs1, kRd, true)                              \
  X(kSgei, sgei, kOpcode, dlx::kOpSgei, kRs1, kRd, true)                              \
  X(kSlti, slti, kOpcode, dlx::kOpSlti, kRs1, kRd, true)                              \
  X(kSnei, snei, kOpcode, dlx::kOpSnei, kRs1, kRd, true)                              \
  X(kSlei, slei, kOpcode, dlx::kOpSlei, kRs1, kRd, true)                              \
  X(kHaltIfZero, halt_if_zero, kNone, 0, kRs1, kNone, true) /* BEQZ to itself */      \
  X(kHaltUnlessZero, halt_unless_zero, kNone, 0, kRs1, kNone, true) /* BNEZ to itself */ \
  X(kCompiled, compiled, kNone, 0, kNone, kNone, false) /* a compiled block starts here */ \
  X(kLeaveRegion, leave_region, kNone, 0, kNone, kNone, false) /* after a region */

/// What an entry does. Words whose result would go to R0 decode as kNothing
/// (an LW to R0 as kLwDiscard, which still counts its bus access), so the
/// run loop never writes R0. A branch to its own address is a halt
/// operation: taken, it leaves pc where it was. A kCompiled entry holds the
/// number of its compiled block in `imm`.
enum class Op : std::uint8_t {
#define TIRREL_OPERATION_NAME(name, label, from, code, reads, writes, compiles) name,
  TIRREL_OPERATIONS(TIRREL_OPERATION_NAME)
#undef TIRREL_OPERATION_NAME
};

#define TIRREL_COUNT_OPERATION(name, label, from, code, reads, writes, compiles) +1
inline constexpr unsigned kOperationCount = 0 TIRREL_OPERATIONS(TIRREL_COUNT_OPERATION);
#undef TIRREL_COUNT_OPERATION

/// The columns of the list for one operation.
struct OperationColumns {
  Reads reads;
  Writes writes;
  bool compiles;
};

inline constexpr OperationColumns kOperationColumns[] = {
#define TIRREL_OPERATION_COLUMNS(name, label, from, code, reads, writes, compiles) \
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
