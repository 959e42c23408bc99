// Pre-decoded instructions for the fast run loop: one entry per memory word,
// filled when the word is first executed and cleared by every store to it.
#pragma once

#include <cstdint>

#include "dlx.h"

namespace tirrel {

// How the decoder finds an operation: by the function code of the register
// form, by the opcode of the immediate form (one that writes rd or one that
// does not), or not at all (the states the fast loop makes itself).
enum class DecodedFrom : std::uint8_t { kNone, kFunction, kResultOpcode, kOtherOpcode };

// The one list of operations, in handler order: the name of the kind, the
// handler label of the fast loop, how the decoder finds it, and its code.
// The enumeration, the handler table and the decoder's tables all come
// from it, so that their orders cannot drift apart.
#define TIRREL_OPERATIONS(X)                                       \
  X(kUndecoded, undecoded, kNone, 0) /* zero-filled memory */      \
  X(kNothing, nothing, kNone, 0)                                   \
  X(kSlli, slli, kFunction, dlx::kFnSlli)                          \
  X(kSrli, srli, kFunction, dlx::kFnSrli)                          \
  X(kSub, sub, kFunction, dlx::kFnSub)                             \
  X(kAdd, add, kFunction, dlx::kFnAdd)                             \
  X(kXor, op_xor, kFunction, dlx::kFnXor)                          \
  X(kOr, op_or, kFunction, dlx::kFnOr)                             \
  X(kAnd, op_and, kFunction, dlx::kFnAnd)                          \
  X(kBeqz, beqz, kOtherOpcode, dlx::kOpBeqz)                       \
  X(kBnez, bnez, kOtherOpcode, dlx::kOpBnez)                       \
  X(kAddi, addi, kResultOpcode, dlx::kOpAddi)                      \
  X(kJr, jr, kOtherOpcode, dlx::kOpJr)                             \
  X(kJalr, jalr, kOtherOpcode, dlx::kOpJalr)                       \
  X(kLw, lw, kResultOpcode, dlx::kOpLw)                            \
  X(kLwDiscard, lw_discard, kNone, 0) /* LW to R0 */               \
  X(kSw, sw, kOtherOpcode, dlx::kOpSw)                             \
  X(kSgti, sgti, kResultOpcode, dlx::kOpSgti)                      \
  X(kSeqi, seqi, kResultOpcode, dlx::kOpSeqi)                      \
  X(kSgei, sgei, kResultOpcode, dlx::kOpSgei)                      \
  X(kSlti, slti, kResultOpcode, dlx::kOpSlti)                      \
  X(kSnei, snei, kResultOpcode, dlx::kOpSnei)                      \
  X(kSlei, slei, kResultOpcode, dlx::kOpSlei)                      \
  X(kCompiled, compiled, kNone, 0) /* a compiled block starts here */ \
  X(kLeaveRegion, leave_region, kNone, 0) /* after a region */

/// What an entry does. Words whose result would go to R0 decode as kNothing
/// (an LW to R0 as kLwDiscard, which still counts its bus access), so the
/// run loop never writes R0. A kCompiled entry holds the number of its
/// compiled block in `imm`.
enum class Op : std::uint8_t {
#define TIRREL_OPERATION_NAME(name, label, from, code) name,
  TIRREL_OPERATIONS(TIRREL_OPERATION_NAME)
#undef TIRREL_OPERATION_NAME
};

#define TIRREL_COUNT_OPERATION(name, label, from, code) +1
inline constexpr unsigned kOperationCount = 0 TIRREL_OPERATIONS(TIRREL_COUNT_OPERATION);
#undef TIRREL_COUNT_OPERATION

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

/// A branch to its own address: taken, it leaves pc where it was.
inline bool IsSelfBranch(const Decoded& entry) { return IsBranch(entry.op) && entry.imm == -1; }

/// Decodes a word by the same rules as Step.
Decoded DecodeWord(dlx::Word word);

}  // namespace tirrel
