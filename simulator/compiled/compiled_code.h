// Hot code of the fast run loop compiled to machine code (see
// compiled_code.md): the run loop finds a block at a kCompiled entry and
// calls it; the block runs the same steps with the guest registers in host
// registers and returns the address of the next instruction.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/memory.h"

namespace tirrel {

/// What a compiled block works on. The run loop fills it; a block reads the
/// registers at its start, writes them back when it leaves, and counts.
struct BlockFrame {
  Word* r;                     // the guest registers, R0 always 0
  Word left;                   // steps still to run, in and out
  Word data_accesses;          // LW and SW bus accesses, in and out
  Word store_hit;              // out: 1 when a store met compiled code
  Word store_hit_address;      // out: the address of that store
  MemoryMap memory;
};

using BlockCode = Word (*)(BlockFrame* frame);

struct CompiledBlock {
  Word start;      // address of its first instruction
  Word steps;      // the words it was made from, its longest pass: entered only with as many steps left
  BlockCode code;  // returns the next pc
};

/// The blocks, indexed by the `imm` of their kCompiled entry.
extern std::vector<CompiledBlock> compiled_blocks;

/// Set in the environment, turns the compiler off.
inline constexpr char kNoCompileVariable[] = "TIRREL_NO_COMPILE";

/// Whether blocks are compiled: on this host, with executable memory, and
/// unless kNoCompileVariable is set.
bool CompilerEnabled();
/// Turns compiling on or off (tests); off forgets every block.
void SetCompilerEnabled(bool enabled);

/// Taken branches count their targets; a target that became hot starts a
/// block. Collisions of the small table only make a block come earlier.
inline constexpr unsigned kHeatSlots = 4096;
inline constexpr std::uint8_t kHotCount = 32;
extern std::uint8_t branch_heat[kHeatSlots];
inline bool BecameHot(Word pc) { return ++branch_heat[pc & (kHeatSlots - 1)] == kHotCount; }

/// Compiles the block that starts at word `index` of the region (its part
/// with decoded entries) and puts its kCompiled entry there; does nothing
/// when the block is not worth it or cannot be made. With
/// `keep_halt_stops`, for a run that stops after a step that leaves pc
/// where it was, the block ends before every word whose step could do that
/// (a branch to its own address, a jump through a register), so that the
/// run loop executes those itself; no block starts at such a word, and no
/// step of the block leaves pc where it was.
void CompileBlockAt(const MemoryRegion& region, Word index, bool keep_halt_stops);

/// Before a run that stops at a halt: drops every block that was made
/// without keep_halt_stops, as it could run past the stop.
void KeepHaltStopsInBlocks();

/// After a block returned with store_hit set: drops the blocks made from
/// the stored word.
inline void AfterBlock(BlockFrame& frame) {
  if (!frame.store_hit) return;
  frame.store_hit = 0;
  NoteStoreIntoCompiledCode(frame.store_hit_address);
}

/// Forgets every block (memory is cleared or freed, or compiling goes off).
void ForgetAllCompiledCode();

/// Counts for tests: blocks made since start-up, and calls of blocks.
std::uint64_t CompiledBlocksMade();
inline std::uint64_t compiled_block_runs = 0;

}  // namespace tirrel
