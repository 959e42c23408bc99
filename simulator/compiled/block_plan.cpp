#include "compiled/block_plan.h"

#include <algorithm>

namespace tirrel {
namespace {

bool Uses(const BlockPlan& plan, unsigned guest) {
  return std::find(plan.guests.begin(), plan.guests.end(), guest) != plan.guests.end();
}

// Gives each register of `d` a place; false when there are not enough.
bool TakeRegisters(BlockPlan& plan, const Decoded& d, unsigned guest_registers) {
  std::vector<unsigned> fresh;
  for (unsigned g : RegistersOf(d)) {
    if (!Uses(plan, g) && std::find(fresh.begin(), fresh.end(), g) == fresh.end()) fresh.push_back(g);
  }
  if (plan.guests.size() + fresh.size() > guest_registers) return false;
  plan.guests.insert(plan.guests.end(), fresh.begin(), fresh.end());
  for (unsigned g = 1; g < kRegisterCount; ++g) plan.written[g] |= Writes(d, g);
  return true;
}

// A jump, a branch or halt that is always taken, or a branch back to the
// start ends the block; other branches and halts leave it only when taken.
bool EndsBlock(const BlockPlan& plan, const Decoded& d, Word at) {
  if (d.op == Op::kJr || d.op == Op::kJalr) return true;
  if (IsHalt(d.op)) return d.op == Op::kHaltIfZero && d.rs1 == 0;
  if (!IsBranch(d.op)) return false;
  const bool always = d.op == Op::kBeqz && d.rs1 == 0;
  return always || BranchTarget(at, d.imm) == plan.start;
}

}  // namespace

std::vector<unsigned> RegistersOf(const Decoded& d) {
  const OperationColumns& columns = ColumnsOf(d.op);
  std::vector<unsigned> registers;
  switch (columns.reads) {
    case Reads::kNone: break;
    case Reads::kRs1: registers = {d.rs1}; break;
    case Reads::kRs1Rs2: registers = {d.rs1, d.rs2}; break;
    case Reads::kRs1Rd: registers = {d.rs1, d.rd}; break;
  }
  switch (columns.writes) {
    case Writes::kNone: break;
    case Writes::kRd: registers.push_back(d.rd); break;
    case Writes::kLink: registers.push_back(kReturnRegister); break;
  }
  return registers;
}

bool Writes(const Decoded& d, unsigned guest) {
  switch (ColumnsOf(d.op).writes) {
    case Writes::kNone: return false;
    case Writes::kRd: return guest == d.rd;
    case Writes::kLink: return guest == kReturnRegister;
  }
  return false;
}

bool BlockPlan::LoopsOnItself() const {
  if (steps.empty()) return false;
  const Decoded& last = steps.back();
  if (!IsBranch(last.op) || (last.op == Op::kBnez && last.rs1 == 0)) return false;
  return BranchTarget(after() - 1, last.imm) == start;
}

bool BlockPlan::WorthCompiling() const {
  if (steps.empty() || IsHalt(steps.front().op)) return false;
  return steps.size() >= 4 || LoopsOnItself();
}

BlockPlan PlanBlock(const MemoryRegion& region, Word index, unsigned guest_registers) {
  BlockPlan plan;
  plan.start = region.base + index;
  for (Word i = index; i < region.decoded_size; ++i) {
    if (plan.steps.size() == kMaxBlockSteps) {
      plan.end = PlanEnd::kStepLimit;
      break;
    }
    const Decoded d = DecodeWord(region.words[i]);
    if (!ColumnsOf(d.op).compiles) {
      plan.end = PlanEnd::kNotCompiled;
      break;
    }
    if (!TakeRegisters(plan, d, guest_registers)) {
      plan.end = PlanEnd::kRegisters;
      break;
    }
    plan.steps.push_back(d);
    if (EndsBlock(plan, d, region.base + i)) {
      plan.end = PlanEnd::kControl;
      break;
    }
  }
  return plan;
}

}  // namespace tirrel
