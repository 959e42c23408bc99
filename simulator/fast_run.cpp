// The run loop behind the r and g commands. It gives exactly the state that
// the same number of Step calls gives, but keeps pc, the registers and the
// counters in locals, executes pre-decoded entries, and counts steps and bus
// accesses in bulk.
//
// Each handler ends in its own dispatch (GNU labels as values): with a
// single shared dispatch jump the processor mispredicts nearly every step
// of a loop that mixes instructions, which costs a factor of three and more.
#include <cstring>
#include <vector>

#include "core.h"
#include "memory.h"

namespace tirrel {
namespace {

// The memory the loop works on, copied into locals so that stores into
// simulated memory cannot make the compiler reload them.
struct MemoryView {
  Word* eprom_words;
  Decoded* eprom_entries;
  Word* ram_words;
  Decoded* ram_entries;
  std::uint32_t ram_words_count;

  Word Load(Word address) const {
    if (IsEpromAddress(address)) return eprom_words[address];
    const Word index = address & 0xFFFFF;
    if (IsRamWindowAddress(address) && index < ram_words_count) return ram_words[index];
    return kUnmappedWord;
  }

  // A store also forgets the decoded entry, so self-modifying code runs as
  // it would one Step at a time.
  void Store(Word address, Word value) const {
    if (IsEpromAddress(address)) {
      eprom_words[address] = value;
      eprom_entries[address].op = Op::kUndecoded;
      return;
    }
    const Word index = address & 0xFFFFF;
    if (IsRamWindowAddress(address) && index < ram_words_count) {
      ram_words[index] = value;
      ram_entries[index].op = Op::kUndecoded;
    }
  }
};

// A stretch of memory that holds code: the EPROM, the RAM, or none.
struct CodeRegion {
  Word base = 0;
  Word size = 0;
  const Word* words = nullptr;
  Decoded* entries = nullptr;
};

CodeRegion RegionOf(Word pc, const MemoryView& memory) {
  if (IsEpromAddress(pc)) return {0, kEpromWords, memory.eprom_words, memory.eprom_entries};
  if (IsRamWindowAddress(pc) && (pc & 0xFFFFF) < memory.ram_words_count) {
    return {kRamBase, memory.ram_words_count, memory.ram_words, memory.ram_entries};
  }
  return {};
}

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
  if ((entry->op == Op::kBeqz || entry->op == Op::kBnez) && entry->imm == -1) {
    s.self_branches.push_back(entry);
    *entry = kSentinel;
  }
}

// Runs inside one region from s.pc until the steps are used up, pc reaches
// `target` (with kStopAtTarget), a jump goes to its own address or a branch
// to its own address is next (with kStopAtHalt), or pc leaves the region;
// s.pc is then the next instruction's address.
template <bool kStopAtTarget, bool kStopAtHalt>
void RunInRegion(LoopState& s, const CodeRegion& region, const MemoryView& memory, Word target) {
  static const void* const kHandlers[] = {
      &&undecoded, &&nothing, &&slli, &&srli, &&sub,  &&add,  &&op_xor, &&op_or,
      &&op_and,    &&beqz,    &&bnez, &&addi, &&jr,   &&jalr, &&lw,     &&lw_discard,
      &&sw,        &&sgti,    &&seqi, &&sgei, &&slti, &&snei, &&slei,   &&leave_region,
  };
  static_assert(sizeof kHandlers / sizeof kHandlers[0] == static_cast<int>(Op::kLeaveRegion) + 1);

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
  } while (0)

  // A branch or jump to `destination`: stay in the region or leave it.
#define JUMP(destination)                                             \
  do {                                                                \
    const Word next_pc = (destination);                               \
    HALT_IF(next_pc == region.base + static_cast<Word>(ip - first) - 1); \
    if (next_pc - region.base >= region.size) {                       \
      s.pc = next_pc;                                                 \
      goto left_region;                                               \
    }                                                                 \
    ip = first + (next_pc - region.base);                             \
  } while (0)

  DISPATCH();

undecoded:  // decode, then execute the same step again
  --ip;
  ++left;
  if (kStopAtHalt) {
    DecodeStoppingAtSelfBranches(ip, region.words[ip - first], s);
  } else {
    *ip = DecodeWord(region.words[ip - first]);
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
#undef BRANCH
#undef HALT_IF
}

// Runs the branch to its own address that the region loop stopped before,
// if that is why it stopped: taken, it is the halt.
template <bool kStopAtTarget>
void StepSelfBranch(LoopState& s, const CodeRegion& region, Word target) {
  if (s.halted || s.left == 0 || (kStopAtTarget && s.pc == target)) return;
  const Word index = s.pc - region.base;
  if (index >= region.size || region.entries[index].op != Op::kLeaveRegion) return;
  const Word word = region.words[index];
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

// Runs up to `count` steps; with kStopAtTarget it stops before a step when
// pc equals `target`, with kStopAtHalt after a step that left pc where it
// was. Returns true when it stopped for that.
template <bool kStopAtTarget, bool kStopAtHalt>
bool RunLoop(Word count, Word target) {
  const MemoryView memory{eprom, eprom_decoded, ram, ram_decoded, ramsize};
  LoopState s;
  std::memcpy(s.r, machine.reg, sizeof s.r);
  s.pc = static_cast<Word>(machine.pc);
  s.left = count;
  s.data_accesses = 0;
  s.halted = false;

  while (s.left != 0 && !(kStopAtTarget && s.pc == target) && !s.halted) {
    const CodeRegion region = RegionOf(s.pc, memory);
    if (region.entries) {
      RunInRegion<kStopAtTarget, kStopAtHalt>(s, region, memory, target);
      if (kStopAtHalt) StepSelfBranch<kStopAtTarget>(s, region, target);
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

}  // namespace

void RunSteps(std::uint32_t count, bool* halted) {
  if (halted) {
    *halted = RunLoop<false, true>(count, 0);
  } else {
    RunLoop<false, false>(count, 0);
  }
}

bool RunUntil(std::int32_t target, std::uint32_t count, bool* halted) {
  if (halted) {
    *halted = RunLoop<true, true>(count, static_cast<Word>(target));
  } else {
    RunLoop<true, false>(count, static_cast<Word>(target));
  }
  return machine.pc == target;
}

}  // namespace tirrel
