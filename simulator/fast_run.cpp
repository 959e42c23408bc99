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

#include "compiled_code.h"
#include "core.h"
#include "memory.h"

namespace tirrel {
namespace {

inline Word SetIf(bool condition) { return condition ? 1 : 0; }
inline std::int32_t Signed(Word value) { return static_cast<std::int32_t>(value); }

struct LoopState {
  Word r[kRegisterCount];
  Word pc;
  Word left;           // steps still to run
  Word data_accesses;  // LW and SW bus accesses
};

// Runs inside one region from s.pc until the steps are used up, pc reaches
// `target` (with kStopAtTarget), or pc leaves the region; s.pc is then
// the next instruction's address. With kCompile, taken branches count
// their targets, hot targets get compiled blocks, and kCompiled entries
// call them through `frame`.
template <bool kStopAtTarget, bool kCompile>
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

  // A branch: `offset` words from the instruction after it.
#define BRANCH(offset)                                                \
  do {                                                                \
    const Word index = static_cast<Word>(ip - first) + static_cast<Word>(offset); \
    if (index >= region.size) {                                       \
      s.pc = region.base + index;                                     \
      goto left_region;                                               \
    }                                                                 \
    ip = first + index;                                               \
    if (kCompile && BecameHot(region.base + index)) CompileBlockAt(region, index); \
  } while (0)

  // A branch or jump to `destination`: stay in the region or leave it.
#define JUMP(destination)                                             \
  do {                                                                \
    const Word next_pc = (destination);                               \
    if (next_pc - region.base >= region.size) {                       \
      s.pc = next_pc;                                                 \
      goto left_region;                                               \
    }                                                                 \
    ip = first + (next_pc - region.base);                             \
    if (kCompile && BecameHot(next_pc)) CompileBlockAt(region, next_pc - region.base); \
  } while (0)

  DISPATCH();

undecoded:  // decode, then execute the same step again
  --ip;
  ++left;
  *ip = DecodeWord(region.words[ip - first]);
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
      JUMP(next);
      DISPATCH();
    }
  }
  d = DecodeWord(region.words[ip - first]);
  ++ip;
  --left;
  goto *kHandlers[static_cast<unsigned>(d.op)];
leave_region:  // the sentinel: the step belongs to the next region
  --ip;
  ++left;
leave:
  s.pc = region.base + static_cast<Word>(ip - first);
left_region:
  s.left = left;
  s.data_accesses = data_accesses;
#undef DISPATCH
#undef JUMP
#undef BRANCH
}

// A word that has no decoded entry (memory was tight) runs as a region of
// one word with an entry of its own, decoded afresh each time.
template <bool kStopAtTarget, bool kCompile>
void RunWordWithoutEntry(LoopState& s, const MemoryRegion& region, const MemoryMap& memory,
                         Word target, BlockFrame* frame) {
  Decoded entries[2] = {{Op::kUndecoded, 0, 0, 0, 0}, kSentinel};
  const MemoryRegion word{s.pc, 1, region.words + (s.pc - region.base), entries, 1, nullptr};
  RunInRegion<kStopAtTarget, kCompile>(s, word, memory, target, frame);
}

// Runs up to `count` steps; with kStopAtTarget it stops before a step when
// pc equals `target`.
template <bool kStopAtTarget, bool kCompile>
void RunLoop(Word count, Word target) {
  // A copy in locals: stores into simulated memory cannot make the
  // compiler reload it.
  const MemoryMap memory = CurrentMemoryMap();
  LoopState s;
  std::memcpy(s.r, machine.reg, sizeof s.r);
  s.pc = static_cast<Word>(machine.pc);
  s.left = count;
  s.data_accesses = 0;
  BlockFrame frame{s.r, 0, 0, 0, 0, memory};

  while (s.left != 0 && !(kStopAtTarget && s.pc == target)) {
    const MemoryRegion* region = memory.RegionOf(s.pc);
    if (region && region->HasEntry(s.pc)) {
      RunInRegion<kStopAtTarget, kCompile>(s, region->DecodedPart(), memory, target, &frame);
    } else if (region) {
      RunWordWithoutEntry<kStopAtTarget, kCompile>(s, *region, memory, target, &frame);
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
}

}  // namespace

void RunSteps(std::uint32_t count) {
  if (CompilerEnabled()) {
    RunLoop<false, true>(count, 0);
  } else {
    RunLoop<false, false>(count, 0);
  }
}

bool RunUntil(std::int32_t target, std::uint32_t count) {
  if (CompilerEnabled()) {
    RunLoop<true, true>(count, static_cast<Word>(target));
  } else {
    RunLoop<true, false>(count, static_cast<Word>(target));
  }
  return machine.pc == target;
}

}  // namespace tirrel
