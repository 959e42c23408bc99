// Pre-decoded instructions for the fast run loop: one entry per memory word,
// filled when the word is first executed and cleared by every store to it.
#pragma once

#include <cstdint>

#include "dlx.h"

namespace tirrel {

/// What an entry does. Words whose result would go to R0 decode as kNothing
/// (an LW to R0 as kLwDiscard, which still counts its bus access), so the
/// run loop never writes R0.
enum class Op : std::uint8_t {
  kUndecoded = 0,  // zero-filled memory means "not decoded yet"
  kNothing,
  kSlli,
  kSrli,
  kSub,
  kAdd,
  kXor,
  kOr,
  kAnd,
  kBeqz,
  kBnez,
  kAddi,
  kJr,
  kJalr,
  kLw,
  kLwDiscard,
  kSw,
  kSgti,
  kSeqi,
  kSgei,
  kSlti,
  kSnei,
  kSlei,
  kLeaveRegion,  // the sentinel after the last word of a region
};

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

/// Decodes a word by the same rules as Step.
Decoded DecodeWord(dlx::Word word);

}  // namespace tirrel
