/*
 * Scans a block's steps for conditional branches back to an earlier step and keeps the loops whose
 * accesses share one steadily rising base. FindWalkingLoops proposes each head and back, and
 * ReadLoop accepts or rejects the pair while filling in base, reach and step.
 */
#include "compiled/walking_loop.h"

#include <algorithm>
#include <climits>

namespace tirrel {
namespace {

bool IsAccess(const Decoded& d) { return d.op == Op::kLw || d.op == Op::kSw; }

// A step that only computes into a register (an LW to R0 only counts its
// access).
bool OnlyComputes(const Decoded& d) {
  return d.op == Op::kNothing || d.op == Op::kLwDiscard ||
         (ColumnsOf(d.op).writes == Writes::kRd && d.op != Op::kLw && !IsBranch(d.op));
}

// Reads the loop from `head` to the branch at `back`; false when it does
// not walk a base.
bool ReadLoop(const BlockPlan& plan, const std::vector<bool>& lands, WalkingLoop& loop) {
  for (Word p = loop.head + 1; p <= loop.back; ++p) {
    if (lands[p]) return false;
  }
  // The base is settled in a pass of its own, since an ADDI to it may come before the first
  // access.
  int base = -1;
  for (Word p = loop.head; p < loop.back; ++p) {
    const Decoded& d = plan.steps[p];
    if (!IsAccess(d)) continue;
    if (base < 0) base = static_cast<int>(d.rs1);
    if (d.rs1 != static_cast<unsigned>(base)) return false;
  }
  // -1 means the loop has no access; 0 means it goes through R0, which cannot advance.
  if (base <= 0) return false;
  loop.base = static_cast<unsigned>(base);
  loop.low = INT_MAX;
  loop.high = INT_MIN;
  // Running sum of the increments so far: LW at offset 0, ADDI 1, SW at offset 0, ADDI 1 gives low
  // 0, high 1, step 2.
  std::int32_t step = 0;
  for (Word p = loop.head; p < loop.back; ++p) {
    const Decoded& d = plan.steps[p];
    if (IsAccess(d)) {
      if (d.op == Op::kLw && d.rd == loop.base) return false;
      loop.low = std::min(loop.low, step + d.imm);
      loop.high = std::max(loop.high, step + d.imm);
      loop.stores |= d.op == Op::kSw;
      continue;
    }
    if (!OnlyComputes(d)) return false;
    if (!Writes(d, loop.base)) continue;
    if (d.op != Op::kAddi || d.rs1 != loop.base || d.imm <= 0 || d.imm > kMostWalkingReach) return false;
    step += d.imm;
  }
  loop.step = step;
  return step > 0 && step <= kMostWalkingReach && loop.low >= -kMostWalkingReach &&
         loop.high <= kMostWalkingReach;
}

}  // namespace

std::vector<WalkingLoop> FindWalkingLoops(const BlockPlan& plan, const std::vector<bool>& lands) {
  std::vector<WalkingLoop> loops;
  std::vector<bool> taken(plan.steps.size(), false);
  for (Word p = 1; p < plan.steps_count(); ++p) {
    const Decoded& d = plan.steps[p];
    // A test of R0 always goes the same way.
    if ((d.op != Op::kBeqz && d.op != Op::kBnez) || d.rs1 == 0) continue;
    const Word head = BranchTarget(plan.AddressOf(p), d.imm) - plan.start;
    // A target before the block wraps to a huge head, so head >= p must be tested before taken is
    // indexed.
    if (head == 0 || head >= p || taken[head]) continue;
    WalkingLoop loop;
    loop.head = head;
    loop.back = p;
    if (!ReadLoop(plan, lands, loop)) continue;
    taken[head] = true;
    loops.push_back(loop);
  }
  std::sort(loops.begin(), loops.end(), [](const WalkingLoop& a, const WalkingLoop& b) { return a.head < b.head; });
  return loops;
}

}  // namespace tirrel
