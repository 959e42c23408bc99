// The run loop behind the r and g commands. It gives exactly the state that
// the same number of Step calls gives, but keeps pc, the registers and the
// counters in locals, executes pre-decoded entries, and counts steps and bus
// accesses in bulk.
#include <cstring>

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

// Runs up to `count` steps; with kStopAtTarget it stops before a step when
// pc equals `target`. Returns the number of steps executed.
template <bool kStopAtTarget>
Word RunLoop(Word count, Word target) {
  const MemoryView memory{eprom, eprom_decoded, ram, ram_decoded, ramsize};
  Word r[kRegisterCount];
  std::memcpy(r, machine.reg, sizeof r);
  Word pc = static_cast<Word>(machine.pc);
  Word left = count;
  Word data_accesses = 0;

  while (left != 0) {
    const CodeRegion region = RegionOf(pc, memory);
    if (region.size == 0) {
      // Outside memory every word reads $FFFFFFFF, which does nothing.
      if (kStopAtTarget && pc == target) break;
      ++pc;
      --left;
      continue;
    }
    for (;;) {
      const Word offset = pc - region.base;
      if (offset >= region.size || left == 0) break;
      if (kStopAtTarget && pc == target) goto done;
      const Decoded d = region.entries[offset];
      ++pc;
      --left;
      switch (d.op) {
        case Op::kUndecoded:  // decode, then execute the same step again
          region.entries[offset] = DecodeWord(region.words[offset]);
          --pc;
          ++left;
          break;
        case Op::kNothing: break;
        case Op::kSlli: r[d.rd] = r[d.rs1] << 1; break;
        case Op::kSrli: r[d.rd] = r[d.rs1] >> 1; break;
        case Op::kSub: r[d.rd] = r[d.rs1] - r[d.rs2]; break;
        case Op::kAdd: r[d.rd] = r[d.rs1] + r[d.rs2]; break;
        case Op::kXor: r[d.rd] = r[d.rs1] ^ r[d.rs2]; break;
        case Op::kOr: r[d.rd] = r[d.rs1] | r[d.rs2]; break;
        case Op::kAnd: r[d.rd] = r[d.rs1] & r[d.rs2]; break;
        case Op::kBeqz: if (r[d.rs1] == 0) pc += static_cast<Word>(d.imm); break;
        case Op::kBnez: if (r[d.rs1] != 0) pc += static_cast<Word>(d.imm); break;
        case Op::kAddi: r[d.rd] = r[d.rs1] + static_cast<Word>(d.imm); break;
        case Op::kJr: pc = r[d.rs1]; break;
        case Op::kJalr: r[kReturnRegister] = pc; pc = r[d.rs1]; break;
        case Op::kLw:
          r[d.rd] = memory.Load(r[d.rs1] + static_cast<Word>(d.imm));
          ++data_accesses;
          break;
        case Op::kLwDiscard: ++data_accesses; break;
        case Op::kSw:
          memory.Store(r[d.rs1] + static_cast<Word>(d.imm), r[d.rd]);
          ++data_accesses;
          break;
        case Op::kSgti: r[d.rd] = SetIf(Signed(r[d.rs1]) > d.imm); break;
        case Op::kSeqi: r[d.rd] = SetIf(Signed(r[d.rs1]) == d.imm); break;
        case Op::kSgei: r[d.rd] = SetIf(Signed(r[d.rs1]) >= d.imm); break;
        case Op::kSlti: r[d.rd] = SetIf(Signed(r[d.rs1]) < d.imm); break;
        case Op::kSnei: r[d.rd] = SetIf(Signed(r[d.rs1]) != d.imm); break;
        case Op::kSlei: r[d.rd] = SetIf(Signed(r[d.rs1]) <= d.imm); break;
      }
    }
  }
done:
  const Word executed = count - left;
  std::memcpy(machine.reg, r, sizeof r);
  machine.pc = static_cast<std::int32_t>(pc);
  machine.steps += executed;
  machine.busaccesses += executed + data_accesses;
  NoteDecodedEntriesWritten();
  return executed;
}

}  // namespace

void RunSteps(std::uint32_t count) { RunLoop<false>(count, 0); }

bool RunUntil(std::int32_t target, std::uint32_t count) {
  RunLoop<true>(count, static_cast<Word>(target));
  return machine.pc == target;
}

}  // namespace tirrel
