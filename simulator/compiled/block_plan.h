// Which words a compiled block is made from, which guest registers it uses
// and why it ends: the same on every host. The host's emitter only turns
// a plan into machine code.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/core.h"
#include "machine/decoded.h"
#include "machine/memory.h"

namespace tirrel {

/// Why a plan ends where it ends.
enum class PlanEnd : std::uint8_t {
  kControl,      // a jump, a branch or halt that is always taken
  kStepLimit,    // the most steps a block may have
  kRegisters,    // the next word needs one guest register more than the host has
  kNotCompiled,  // the next word is an operation blocks do not compile
  kNoEntries,    // the words with decoded entries end
  kBlockStart,   // another block starts at the next word, after enough steps
};

struct BlockPlan {
  Word start = 0;
  std::vector<Decoded> steps;
  std::vector<unsigned> guests;          // the guest registers used, R0 included, in order of first use
  bool written[kRegisterCount] = {};     // the guest registers some step writes
  PlanEnd end = PlanEnd::kNoEntries;
  std::uint32_t ram_words = 0;           // the RAM's size, fixed while the block lives
  // The RAM test of the accesses through a register that no step writes
  // may be made once as the block is entered (see compiled_code.md).
  bool tests_bases_on_entry = true;

  Word steps_count() const { return static_cast<Word>(steps.size()); }
  Word after() const { return start + steps_count(); }
  Word AddressOf(Word position) const { return start + position; }

  /// Some branch may go back to its own position or an earlier one: the
  /// block then loops inside itself.
  bool LoopsInside() const;
  /// A call costs about as much as a few steps: short blocks pay only when
  /// they loop inside themselves, and no block starts with a halt.
  bool WorthCompiling() const;
  /// Control falls out of the block's end into the next word: that word
  /// is as hot as the block.
  bool FallsThrough() const { return end == PlanEnd::kStepLimit || end == PlanEnd::kRegisters; }
};

/// The most steps of one block.
inline constexpr Word kMaxBlockSteps = 1024;

/// The guest registers a decoded step reads or writes (from the columns of
/// the operation list), R0 included; some may repeat.
struct StepRegisters {
  unsigned count;
  unsigned r[3];
};
StepRegisters RegistersOf(const Decoded& d);
/// Whether the step writes `guest`.
bool Writes(const Decoded& d, unsigned guest);

/// Plans the block at word `index` of the region (its part with decoded
/// entries) from the words themselves, for a host with `guest_registers`
/// registers for guest registers, in a memory whose RAM has `ram_words`
/// words.
BlockPlan PlanBlock(const MemoryRegion& region, Word index, unsigned guest_registers, std::uint32_t ram_words);

}  // namespace tirrel
