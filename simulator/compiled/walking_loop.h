// Loops that walk a base through memory: a loop that goes round inside its
// block, whose loads and stores all go through one base register that the
// loop only counts up by constant steps. Such a loop gets a second copy
// without tests of its accesses, run while a guard at its head finds the
// words of a whole pass in RAM pages without flags (see compiled_code.md).
// Which loops qualify is the same on every host.
#pragma once

#include <cstdint>
#include <vector>

#include "compiled/block_plan.h"

namespace tirrel {

struct WalkingLoop {
  Word head = 0;  // the position the branch back lands on
  Word back = 0;  // the position of the branch back
  unsigned base = 0;
  // The offsets the pass's accesses reach from the base's value at the
  // head, and how much one pass adds to the base.
  std::int32_t low = 0, high = 0, step = 0;
  bool stores = false;
};

/// The widest offsets and the largest step of a pass that a walking loop
/// may have (so that the guard's sums stay far from wrapping around).
inline constexpr std::int32_t kMostWalkingReach = 4096;

/// The loops of `plan` that walk a base: for each, a conditional branch at
/// `back` to an earlier `head` (not the block's first word), no other
/// branch landing inside the loop (`lands[p]`: some branch lands on p), and
/// only arithmetic, loads and stores between; the loads and stores through
/// one base that only `ADDI base base c` with c > 0 writes. At most one per
/// head, in the order of their heads.
std::vector<WalkingLoop> FindWalkingLoops(const BlockPlan& plan, const std::vector<bool>& lands);

}  // namespace tirrel
