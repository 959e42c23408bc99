// The run loop behind the r and g commands. It gives exactly the state that
// the same number of Step calls gives, but keeps pc, the registers and the
// counters in locals, executes pre-decoded entries, and counts steps and bus
// accesses in bulk. Where the compiler is on, it also makes and calls the
// compiled blocks of hot code (compiled_code.md) and stays their reference.
//
// Each handler ends in its own dispatch (GNU labels as values): with a
// single shared dispatch jump the processor mispredicts nearly every step
// of a loop that mixes instructions, which costs a factor of three and more.
#include <cstring>
#include <vector>

#include "compiled/compiled_code.h"
#include "machine/core.h"
#include "machine/memory.h"

namespace tirrel {
namespace {

inline Word SetIf(bool condition) { return condition ? 1 : 0; }
inline std::int32_t Signed(Word value) { return static_cast<std::int32_t>(value); }

struct LoopState {
  Word r[kRegisterCount];
  Word pc;
  Word left;           // steps still to run
  Word data_accesses;  // LW and SW bus accesses
  bool halted;         // a step left pc where it was (with kStopAtHalt)
  std::vector<Decoded*> self_branches;  // entries turned into stops (kStopAtHalt)
};

// The halt stop costs nothing per taken branch: with kStopAtHalt a branch
// to its own address is decoded as the sentinel, which leaves the region
// loop before the branch, and StepSelfBranch runs it outside. Jumps
// through a register are checked where they jump. This decoder stays out
// of line: inlined, it makes the region loop keep ip on the stack.
[[gnu::noinline]] void DecodeStoppingAtSelfBranches(Decoded* entry, Word word, LoopState& s) {
  *entry = DecodeWord(word);
  if (IsSelfBranch(*entry)) {
    s.self_branches.push_back(entry);
    *entry = kSentinel;
  }
}

// Runs without the halt stop decode branches to themselves as branches;
// their addresses are kept, so that a later run with the stop decodes them
// again (ForgetPlainSelfBranches). Past kMaxPlainSelfBranches (code that
// keeps writing such branches) that run looks at every entry instead.
constexpr std::size_t kMaxPlainSelfBranches = 4096;
std::vector<Word> plain_self_branches;
bool plain_self_branches_overflowed = false;

[[gnu::noinline]] void DecodeNotingSelfBranches(Decoded* entry, Word word, Word address) {
  *entry = DecodeWord(word);
  if (!IsSelfBranch(*entry) || plain_self_branches_overflowed) return;
  if (plain_self_branches.size() == kMaxPlainSelfBranches) {
    plain_self_branches.clear();
    plain_self_branches_overflowed = true;
  } else {
    plain_self_branches.push_back(address);
  }
}

void ForgetSelfBranchesOf(const MemoryRegion& region) {
  for (Word index = 0; index < region.decoded_size; ++index) {
    if (IsSelfBranch(region.entries[index])) region.entries[index].op = Op::kUndecoded;
  }
}

// Before a run with the halt stop: the branches to themselves that runs
// without it decoded are decoded again, as stops.
void ForgetPlainSelfBranches(const MemoryMap& memory) {
  if (plain_self_branches_overflowed) {
    ForgetSelfBranchesOf(memory.eprom);
    ForgetSelfBranchesOf(memory.ram);
  }
  for (Word address : plain_self_branches) {
    const MemoryRegion* region = memory.RegionOf(address);
    if (!region || !region->HasEntry(address)) continue;
    Decoded& entry = region->entries[address - region->base];
    if (IsSelfBranch(entry)) entry.op = Op::kUndecoded;
  }
  plain_self_branches.clear();
  plain_self_branches_overflowed = false;
}

// Runs inside one region from s.pc until the steps are used up, pc reaches
// `target` (with kStopAtTarget), a jump goes to its own address or a branch
// to its own address is next (with kStopAtHalt), or pc leaves the region;
// s.pc is then the next instruction's address. With kCompile, taken
// branches count their targets, hot targets get compiled blocks, and
// kCompiled entries call them through `frame`.
template <bool kStopAtTarget, bool kStopAtHalt, bool kCompile>
void RunInRegion(LoopState& s, const MemoryRegion& region, const MemoryMap& memory, Word target,
                 BlockFrame* frame) {
  static const void* const kHandlers[] = {
#define TIRREL_HANDLER_ADDRESS(name, label, from, code) &&label,
      TIRREL_OPERATIONS(TIRREL_HANDLER_ADDRESS)
#undef TIRREL_HANDLER_ADDRESS
  };

  Decoded* const first = region.entries;
  const Decoded* const stop =
      kStopAtTarget && target - region.base < region.size ? first + (target - region.base) : nullptr;
  Word* const r = s.r;
  Decoded* ip = first + (s.pc - region.base);
  Word left = s.left;
  Word data_accesses = s.data_accesses;
  Decoded d;

  // Takes the next entry and jumps to its handler; ip then names the
  // instruction after it, as pc does after a fetch.
#define DISPATCH()                                                    \
  do {                                                                \
    if (left == 0 || (kStopAtTarget && ip == stop)) goto leave;       \
    d = *ip++;                                                        \
    --left;                                                           \
    goto *kHandlers[static_cast<unsigned>(d.op)];                     \
  } while (0)

  // The halt stop: the step that went to its own address is counted.
#define HALT_IF(condition)                                            \
  do {                                                                \
    if (kStopAtHalt && (condition)) goto halt;                        \
  } while (0)

  // A branch: `offset` words from the instruction after it.
#define BRANCH(offset)                                                \
  do {                                                                \
    const Word index = static_cast<Word>(ip - first) + static_cast<Word>(offset); \
    if (index >= region.size) {                                       \
      s.pc = region.base + index;                                     \
      goto left_region;                                               \
    }                                                                 \
    ip = first + index;                                               \
    if (kCompile && BecameHot(region.base + index)) CompileBlockAt(region, index, kStopAtHalt); \
  } while (0)

  // Goes on at `destination`: stay in the region or leave it.
#define GO_TO(destination)                                            \
  do {                                                                \
    const Word next_pc = (destination);                               \
    if (next_pc - region.base >= region.size) {                       \
      s.pc = next_pc;                                                 \
      goto left_region;                                               \
    }                                                                 \
    ip = first + (next_pc - region.base);                             \
    if (kCompile && BecameHot(next_pc)) CompileBlockAt(region, next_pc - region.base, kStopAtHalt); \
  } while (0)

  // A jump to `destination`, which halts when it is the jump's own address.
#define JUMP(destination)                                             \
  do {                                                                \
    const Word jump_to = (destination);                               \
    HALT_IF(jump_to == region.base + static_cast<Word>(ip - first) - 1); \
    GO_TO(jump_to);                                                   \
  } while (0)

  DISPATCH();

undecoded:  // decode, then execute the same step again
  --ip;
  ++left;
  if (kStopAtHalt) {
    DecodeStoppingAtSelfBranches(ip, region.WordAt(ip - first), s);
  } else {
    DecodeNotingSelfBranches(ip, region.WordAt(ip - first), region.base + static_cast<Word>(ip - first));
  }
  DISPATCH();
nothing:
  DISPATCH();
slli:
  r[d.rd] = r[d.rs1] << 1;
  DISPATCH();
srli:
  r[d.rd] = r[d.rs1] >> 1;
  DISPATCH();
sub:
  r[d.rd] = r[d.rs1] - r[d.rs2];
  DISPATCH();
add:
  r[d.rd] = r[d.rs1] + r[d.rs2];
  DISPATCH();
op_xor:
  r[d.rd] = r[d.rs1] ^ r[d.rs2];
  DISPATCH();
op_or:
  r[d.rd] = r[d.rs1] | r[d.rs2];
  DISPATCH();
op_and:
  r[d.rd] = r[d.rs1] & r[d.rs2];
  DISPATCH();
beqz:
  if (r[d.rs1] == 0) BRANCH(d.imm);
  DISPATCH();
bnez:
  if (r[d.rs1] != 0) BRANCH(d.imm);
  DISPATCH();
addi:
  r[d.rd] = r[d.rs1] + static_cast<Word>(d.imm);
  DISPATCH();
jr:
  JUMP(r[d.rs1]);
  DISPATCH();
jalr:
  r[kReturnRegister] = region.base + static_cast<Word>(ip - first);
  JUMP(r[d.rs1]);
  DISPATCH();
lw:
  r[d.rd] = memory.Load(r[d.rs1] + static_cast<Word>(d.imm));
  ++data_accesses;
  DISPATCH();
lw_discard:
  ++data_accesses;
  DISPATCH();
sw:
  memory.Store(r[d.rs1] + static_cast<Word>(d.imm), r[d.rd]);
  ++data_accesses;
  DISPATCH();
sgti:
  r[d.rd] = SetIf(Signed(r[d.rs1]) > d.imm);
  DISPATCH();
seqi:
  r[d.rd] = SetIf(Signed(r[d.rs1]) == d.imm);
  DISPATCH();
sgei:
  r[d.rd] = SetIf(Signed(r[d.rs1]) >= d.imm);
  DISPATCH();
slti:
  r[d.rd] = SetIf(Signed(r[d.rs1]) < d.imm);
  DISPATCH();
snei:
  r[d.rd] = SetIf(Signed(r[d.rs1]) != d.imm);
  DISPATCH();
slei:
  r[d.rd] = SetIf(Signed(r[d.rs1]) <= d.imm);
  DISPATCH();
compiled:  // a block starts here: call it when it fits, else run one step
  --ip;
  ++left;
  if constexpr (kCompile) {
    const CompiledBlock& block = compiled_blocks[static_cast<std::size_t>(d.imm)];
    if (left >= block.steps && !(kStopAtTarget && target - block.start < block.steps)) {
      frame->left = left;
      frame->data_accesses = data_accesses;
      ++compiled_block_runs;
      const Word next = block.code(frame);
      left = frame->left;
      data_accesses = frame->data_accesses;
      AfterBlock(*frame);
      GO_TO(next);  // with kStopAtHalt, no step of the block left pc where it was
      DISPATCH();
    }
  }
  d = DecodeWord(region.WordAt(ip - first));
  ++ip;
  --left;
  goto *kHandlers[static_cast<unsigned>(d.op)];
leave_region:  // the sentinel: the step belongs to the next region
  --ip;
  ++left;
  goto leave;
halt:  // pc stays at the branch or jump that went to itself
  --ip;
  s.halted = true;
leave:
  s.pc = region.base + static_cast<Word>(ip - first);
left_region:
  s.left = left;
  s.data_accesses = data_accesses;
#undef DISPATCH
#undef JUMP
#undef GO_TO
#undef BRANCH
#undef HALT_IF
}

// Runs the branch to its own address that the region loop stopped before,
// if that is why it stopped: taken, it is the halt.
template <bool kStopAtTarget>
void StepSelfBranch(LoopState& s, const MemoryRegion& region, Word target) {
  if (s.halted || s.left == 0 || (kStopAtTarget && s.pc == target)) return;
  const Word index = s.pc - region.base;
  if (index >= region.size || region.entries[index].op != Op::kLeaveRegion) return;
  const Word word = region.WordAt(index);
  const bool taken = (s.r[dlx::rs1(word)] == 0) == (dlx::opcode(word) == dlx::kOpBeqz);
  --s.left;
  if (taken) {
    s.halted = true;
  } else {
    ++s.pc;
  }
}

// Gives the entries that stood for branches to themselves back to the
// decoder, so that later runs without the halt stop execute them.
void ForgetSelfBranches(const std::vector<Decoded*>& entries) {
  for (Decoded* entry : entries) {
    if (entry->op == Op::kLeaveRegion) entry->op = Op::kUndecoded;
  }
}

// A word that has no decoded entry (memory was tight) runs as a region of
// one word with an entry of its own, decoded afresh each time. A halt stop
// planted in that entry is run here, while the entry lives.
template <bool kStopAtTarget, bool kStopAtHalt, bool kCompile>
void RunWordWithoutEntry(LoopState& s, const MemoryRegion& region, const MemoryMap& memory,
                         Word target, BlockFrame* frame) {
  Decoded entries[2] = {{Op::kUndecoded, 0, 0, 0, 0}, kSentinel};
  const MemoryRegion word{s.pc, 1, region.words + (s.pc - region.base), entries, 1, nullptr};
  const std::size_t planted = s.self_branches.size();
  RunInRegion<kStopAtTarget, kStopAtHalt, kCompile>(s, word, memory, target, frame);
  if (kStopAtHalt) {
    StepSelfBranch<kStopAtTarget>(s, word, target);
    s.self_branches.resize(planted);
  }
}

// Runs up to `count` steps; with kStopAtTarget it stops before a step when
// pc equals `target`, with kStopAtHalt after a step that left pc where it
// was. Returns true when it stopped for that.
template <bool kStopAtTarget, bool kStopAtHalt, bool kCompile>
bool RunLoop(Word count, Word target) {
  // A copy in locals: stores into simulated memory cannot make the
  // compiler reload it.
  const MemoryMap memory = CurrentMemoryMap();
  if (kStopAtHalt) {
    ForgetPlainSelfBranches(memory);
    // Blocks made without the halt stop could run past it.
    if (kCompile) KeepHaltStopsInBlocks();
  }
  LoopState s;
  std::memcpy(s.r, machine.reg, sizeof s.r);
  s.pc = static_cast<Word>(machine.pc);
  s.left = count;
  s.data_accesses = 0;
  s.halted = false;
  BlockFrame frame{s.r, 0, 0, 0, 0, memory};

  while (s.left != 0 && !(kStopAtTarget && s.pc == target) && !s.halted) {
    const MemoryRegion* region = memory.RegionOf(s.pc);
    if (region && region->HasEntry(s.pc)) {
      const MemoryRegion decoded = region->DecodedPart();
      RunInRegion<kStopAtTarget, kStopAtHalt, kCompile>(s, decoded, memory, target, &frame);
      if (kStopAtHalt) StepSelfBranch<kStopAtTarget>(s, decoded, target);
    } else if (region) {
      RunWordWithoutEntry<kStopAtTarget, kStopAtHalt, kCompile>(s, *region, memory, target, &frame);
    } else {
      // Outside memory every word reads $FFFFFFFF, which does nothing.
      ++s.pc;
      --s.left;
    }
  }
  const Word executed = count - s.left;
  std::memcpy(machine.reg, s.r, sizeof s.r);
  machine.pc = static_cast<std::int32_t>(s.pc);
  machine.steps += executed;
  machine.busaccesses += executed + s.data_accesses;
  NoteDecodedEntriesWritten();
  ForgetSelfBranches(s.self_branches);
  return s.halted;
}

// Each combination of the halt stop and the compiler has a loop of its own.
template <bool kStopAtTarget>
bool RunLoopFor(Word count, Word target, bool stop_at_halt) {
  if (CompilerEnabled()) {
    return stop_at_halt ? RunLoop<kStopAtTarget, true, true>(count, target)
                        : RunLoop<kStopAtTarget, false, true>(count, target);
  }
  return stop_at_halt ? RunLoop<kStopAtTarget, true, false>(count, target)
                      : RunLoop<kStopAtTarget, false, false>(count, target);
}

}  // namespace

void RunSteps(std::uint32_t count, bool* halted) {
  const bool stopped = RunLoopFor<false>(count, 0, halted != nullptr);
  if (halted) *halted = stopped;
}

bool RunUntil(std::int32_t target, std::uint32_t count, bool* halted) {
  const bool stopped = RunLoopFor<true>(count, static_cast<Word>(target), halted != nullptr);
  if (halted) *halted = stopped;
  return machine.pc == target;
}

}  // namespace tirrel
