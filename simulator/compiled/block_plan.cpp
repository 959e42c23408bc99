#include "compiled/block_plan.h"


namespace tirrel {
namespace {

// Gives each register of `d` a place; false when there are not enough.
bool TakeRegisters(BlockPlan& plan, std::uint32_t& used, const Decoded& d, unsigned guest_registers) {
  const StepRegisters registers = RegistersOf(d);
  std::uint32_t fresh = 0;
  for (unsigned k = 0; k < registers.count; ++k) fresh |= std::uint32_t{1} << registers.r[k];
  fresh &= ~used;
  if (plan.guests.size() + static_cast<unsigned>(__builtin_popcount(fresh)) > guest_registers) return false;
  for (unsigned k = 0; k < registers.count; ++k) {
    const unsigned guest = registers.r[k];
    const std::uint32_t bit = std::uint32_t{1} << guest;
    if (fresh & bit) plan.guests.push_back(guest);
    fresh &= ~bit;
    used |= bit;
    plan.written[guest] |= Writes(d, guest);
  }
  return true;
}

// A jump or a branch or halt that is always taken ends the block; other
// branches and halts leave it, or go round inside it, only when taken.
bool EndsBlock(const Decoded& d) {
  if (d.op == Op::kJr || d.op == Op::kJalr) return true;
  return (d.op == Op::kBeqz || d.op == Op::kHaltIfZero) && d.rs1 == 0;
}

// A plan may run into the start of another block: one too short to be
// worth a block goes on, so that an outer loop takes its inner loop in;
// longer ones end there.
constexpr Word kStepsBeforeOtherBlocks = 4;

}  // namespace

StepRegisters RegistersOf(const Decoded& d) {
  const OperationColumns& columns = ColumnsOf(d.op);
  StepRegisters registers{};
  auto add = [&registers](unsigned guest) { registers.r[registers.count++] = guest; };
  switch (columns.reads) {
    case Reads::kNone: break;
    case Reads::kRs1: add(d.rs1); break;
    case Reads::kRs1Rs2: add(d.rs1); add(d.rs2); break;
    case Reads::kRs1Rd: add(d.rs1); add(d.rd); break;
  }
  switch (columns.writes) {
    case Writes::kNone: break;
    case Writes::kRd: add(d.rd); break;
    case Writes::kLink: add(kReturnRegister); break;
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

bool BlockPlan::LoopsInside() const {
  for (Word p = 0; p < steps_count(); ++p) {
    const Decoded& d = steps[p];
    if (!IsBranch(d.op) || (d.op == Op::kBnez && d.rs1 == 0)) continue;
    if (BranchTarget(AddressOf(p), d.imm) - start <= p) return true;
  }
  return false;
}

bool BlockPlan::WorthCompiling() const {
  if (steps.empty() || IsHalt(steps.front().op)) return false;
  return steps.size() >= 4 || LoopsInside();
}

BlockPlan PlanBlock(const MemoryRegion& region, Word index, unsigned guest_registers, std::uint32_t ram_words) {
  BlockPlan plan;
  plan.start = region.base + index;
  plan.ram_words = ram_words;
  plan.steps.reserve(kMaxBlockSteps);
  std::uint32_t used = 0;  // a bit per guest register that has a place
  for (Word i = index; i < region.decoded_size; ++i) {
    if (plan.steps.size() == kMaxBlockSteps) {
      plan.end = PlanEnd::kStepLimit;
      break;
    }
    if (plan.steps.size() >= kStepsBeforeOtherBlocks && region.entries[i].op == Op::kCompiled) {
      plan.end = PlanEnd::kBlockStart;  // that block goes on from here
      break;
    }
    const Decoded d = DecodeWord(region.WordAt(i));
    if (!ColumnsOf(d.op).compiles) {
      plan.end = PlanEnd::kNotCompiled;
      break;
    }
    if (!TakeRegisters(plan, used, d, guest_registers)) {
      plan.end = PlanEnd::kRegisters;
      break;
    }
    plan.steps.push_back(d);
    if (EndsBlock(d)) {
      plan.end = PlanEnd::kControl;
      break;
    }
  }
  // A block cut at a limit or at another block's start does not end in a
  // branch that leaves it forward: the next block then starts at the branch
  // and holds both of its ways, instead of blocks made later at its target
  // doubling the next one, and the next.
  if ((plan.FallsThrough() || plan.end == PlanEnd::kBlockStart) && plan.steps.size() > 1) {
    const Decoded& last = plan.steps.back();
    if (IsBranch(last.op) && BranchTarget(plan.after() - 1, last.imm) - plan.start >= plan.steps_count()) {
      plan.steps.pop_back();
    }
  }
  return plan;
}

}  // namespace tirrel
