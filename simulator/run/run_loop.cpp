// The run loop behind the r and g commands. It gives exactly the state that
// the same number of Step calls gives, but keeps pc, the registers and the
// counters in locals, executes pre-decoded entries, and counts steps and bus
// accesses in bulk. Where the compiler is on, it also makes and calls the
// compiled blocks of hot code (compiled_code.md) and stays their reference.
//
// Each handler ends in its own dispatch (GNU labels as values): with a
// single shared dispatch jump the processor mispredicts nearly every step
// of a loop that mixes instructions, which costs a factor of three and more.
#include "run/run_loop.h"

#include <cstring>

#include "compiled/block_plan.h"
#include "compiled/code_cache.h"
#include "machine/core.h"
#include "machine/memory.h"
#include "run/stop_marks.h"

namespace tirrel {
namespace {

inline Word SetIf(bool condition) { return condition ? 1 : 0; }
inline std::int32_t Signed(Word value) { return static_cast<std::int32_t>(value); }

// What one run works on, passed to every part of the loop: the memory map
// (a copy in locals: stores into simulated memory cannot make the
// compiler reload it), the code cache, the frame for compiled blocks, and
// the registers and counts, kept here and written back when the run ends.
struct RunState {
  const MemoryMap memory;
  CodeCache& cache;
  BlockFrame frame;
  Word r[kRegisterCount];
  Word pc;
  Word left;           // steps still to run
  Word data_accesses;  // LW and SW bus accesses
  Word target;         // with kStopAtTarget: stop before a step at this address
  const StopMarks* marks = nullptr;  // with kStopAtMarks: stop before a step at these
  bool halted = false; // a step left pc where it was (with kStopAtHalt)

  RunState(const MachineState& machine, const MemoryMap& map, CodeCache& code, Word count, Word stop_at)
      : memory(map), cache(code), frame{r, 0, 0, 0, 0, 0, 0, nullptr, nullptr, map},
        pc(static_cast<Word>(machine.pc)), left(count), data_accesses(0), target(stop_at) {
    std::memcpy(r, machine.reg, sizeof r);
    code.PrepareFrame(frame);
  }

  void WriteBack(MachineState& machine, Word count) const {
    const Word executed = count - left;
    std::memcpy(machine.reg, r, sizeof r);
    machine.pc = static_cast<std::int32_t>(pc);
    machine.steps += executed;
    machine.busaccesses += executed + data_accesses;
  }
};

// Decodes the entry of a word that was not decoded yet, and notes in its
// page that it holds a decoded entry. Out of line: inlined, it makes the
// region loop keep ip on the stack.
[[gnu::noinline]] void Decode(const MemoryRegion& region, Decoded* entry) {
  const auto index = static_cast<Word>(entry - region.entries);
  *entry = DecodeWord(region.WordAt(index));
  region.page_flags[index >> kPageShift] |= kPageDecoded;
}

// Runs inside one region from s.pc until the steps are used up, pc reaches
// the target (with kStopAtTarget), a step leaves pc where it was (with
// kStopAtHalt), or pc leaves the region; s.pc is then the next
// instruction's address. With kCompile, arrivals at targets of taken
// branches count towards their heat, hot ones get compiled blocks, and
// kCompiled entries call them.
template <bool kStopAtTarget, bool kStopAtHalt, bool kCompile, bool kStopAtMarks = false>
void RunInRegion(RunState& s, const MemoryRegion& region) {
  static const void* const kHandlers[] = {
#define TIRREL_HANDLER_ADDRESS(name, label, instruction, reads, writes, compiles) &&label,
      TIRREL_OPERATIONS(TIRREL_HANDLER_ADDRESS)
#undef TIRREL_HANDLER_ADDRESS
  };

  Decoded* const first = region.entries;
  const Word target = s.target;
  const Decoded* const stop =
      kStopAtTarget && target - region.base < region.size ? first + (target - region.base) : nullptr;
  const std::uint8_t* const marked = kStopAtMarks ? s.marks->From(region.base) : nullptr;
  const MemoryMap& memory = s.memory;
  CodeCache& cache = s.cache;
  Word* const r = s.r;
  Decoded* ip = first + (s.pc - region.base);
  Word left = s.left;
  Word data_accesses = s.data_accesses;
  Decoded d;

  // Takes the next entry and jumps to its handler; ip then names the
  // instruction after it, as pc does after a fetch.
#define DISPATCH()                                                    \
  do {                                                                \
    if (left == 0 || (kStopAtTarget && ip == stop) ||                 \
        (kStopAtMarks && marked[ip - first]))                         \
      goto leave;                                                     \
    d = *ip++;                                                        \
    --left;                                                           \
    goto *kHandlers[static_cast<unsigned>(d.op)];                     \
  } while (0)

  // An arrival at word `index`, which may make it hot. Near the end of a
  // run arrivals do not count: blocks made there could not be entered, and
  // runs cut into chunks would spread new starts over long code.
#define ARRIVE(index)                                                 \
  do {                                                                \
    if (kCompile && left >= kMaxBlockSteps && ip->op != Op::kCompiled && \
        cache.CountArrival(region.base + (index))) {                  \
      cache.CompileAt(region, index);                                 \
    }                                                                 \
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
    ARRIVE(index);                                                    \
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
    ARRIVE(next_pc - region.base);                                    \
  } while (0)

  // A jump to `destination`, which halts when it is the jump's own address.
#define JUMP(destination)                                             \
  do {                                                                \
    const Word jump_to = (destination);                               \
    const Word at = region.base + static_cast<Word>(ip - first) - 1;  \
    if (kStopAtHalt && LeavesPcInPlace(at, jump_to)) {                \
      --ip;                                                           \
      goto halt;                                                      \
    }                                                                 \
    GO_TO(jump_to);                                                   \
  } while (0)

  DISPATCH();

undecoded:  // decode, then execute the same step again
  --ip;
  ++left;
  Decode(region, ip);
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
halt_if_zero:
  if (r[d.rs1] == 0) goto stay;
  DISPATCH();
halt_unless_zero:
  if (r[d.rs1] != 0) goto stay;
  DISPATCH();
stay:  // a taken branch to itself: pc stays, which halts the run, or else
  --ip;  // takes every step left unless pc is the target, as nothing changes
  if (kStopAtHalt) goto halt;
  if (!(kStopAtTarget && ip == stop) && !(kStopAtMarks && marked[ip - first])) left = 0;
  DISPATCH();
compiled:  // a block starts here: call it when it fits, else run one step
  --ip;
  ++left;
  if constexpr (kCompile) {
    const CompiledBlock& block = cache.Block(d.imm);
    if (left >= block.steps && !(kStopAtTarget && target - block.start < block.steps) &&
        !(kStopAtMarks && s.marks->AnyIn(block.start, block.steps))) {
      BlockFrame& frame = s.frame;
      frame.left = left;
      frame.data_accesses = data_accesses;
      ++cache.block_runs;
      const Word next = block.code(&frame);
      left = frame.left;
      data_accesses = frame.data_accesses;
      cache.AfterBlock(frame, next);
      if (frame.halted) {
        // The block's last step left pc where it was: next is its address.
        frame.halted = 0;
        if (kStopAtHalt) {
          ip = first + (next - region.base);
          goto halt;
        }
      }
      GO_TO(next);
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
halt:  // ip on the branch or jump that went to itself, its step counted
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
#undef ARRIVE
}

// A word that has no decoded entry (memory was tight) runs as a region of
// one word with an entry of its own, decoded afresh each time.
template <bool kStopAtTarget, bool kStopAtHalt, bool kStopAtMarks = false>
void RunWordWithoutEntry(RunState& s, const MemoryRegion& region) {
  Decoded entries[2] = {{Op::kUndecoded, 0, 0, 0, 0}, kSentinel};
  std::uint8_t page_flag = 0;
  const MemoryRegion word{s.pc, 1, region.words + (s.pc - region.base), entries, 1, &page_flag};
  RunInRegion<kStopAtTarget, kStopAtHalt, false, kStopAtMarks>(s, word);
}

// Runs up to `count` steps; with kStopAtTarget it stops before a step when
// pc equals `target`, with kStopAtHalt after a step that left pc where it
// was. Returns true when it stopped for that.
template <bool kStopAtTarget, bool kStopAtHalt, bool kCompile, bool kStopAtMarks = false>
bool RunLoop(MachineState& machine, CodeCache& cache, Word count, Word target,
             const StopMarks* marks = nullptr) {
  RunState s(machine, CurrentMemoryMap(), cache, count, target);
  s.marks = marks;
  cache.RunBegins();
  while (s.left != 0 && !(kStopAtTarget && s.pc == target) && !(kStopAtMarks && marks->Has(s.pc)) &&
         !s.halted) {
    const MemoryRegion* region = s.memory.RegionOf(s.pc);
    if (region && region->HasEntry(s.pc)) {
      RunInRegion<kStopAtTarget, kStopAtHalt, kCompile, kStopAtMarks>(s, region->DecodedPart());
    } else if (region) {
      RunWordWithoutEntry<kStopAtTarget, kStopAtHalt, kStopAtMarks>(s, *region);
    } else {
      // Outside memory every word reads $FFFFFFFF, which does nothing.
      ++s.pc;
      --s.left;
    }
  }
  s.WriteBack(machine, count);
  return s.halted;
}

// Each combination of the halt stop and the compiler has a loop of its own.
template <bool kStopAtTarget>
bool RunLoopFor(Word count, Word target, bool stop_at_halt) {
  CodeCache& cache = code_cache;
  if (cache.Enabled()) {
    return stop_at_halt ? RunLoop<kStopAtTarget, true, true>(machine, cache, count, target)
                        : RunLoop<kStopAtTarget, false, true>(machine, cache, count, target);
  }
  return stop_at_halt ? RunLoop<kStopAtTarget, true, false>(machine, cache, count, target)
                      : RunLoop<kStopAtTarget, false, false>(machine, cache, count, target);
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

bool RunUntilMarked(const StopMarks& marks, std::uint32_t count, bool* halted) {
  CodeCache& cache = code_cache;
  const bool stopped =
      cache.Enabled() ? RunLoop<false, true, true, true>(machine, cache, count, 0, &marks)
                      : RunLoop<false, true, false, true>(machine, cache, count, 0, &marks);
  if (halted) *halted = stopped;
  return marks.Has(static_cast<Word>(machine.pc));
}

}  // namespace tirrel
