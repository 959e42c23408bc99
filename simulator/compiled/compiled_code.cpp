/*
 * Keeps the table of compiled blocks and ties each one to the memory it was made from. Compiling
 * appends a block, marks its words and puts its number into the entry of its first word. A
 * reported store drops the blocks covering that address and counts the drop against their starts,
 * which limits recompiling. Numbers are table indexes, so dropped blocks stay as dead slots until
 * everything is forgotten at once.
 */
#include "compiled/compiled_code.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "compiled/block_compiler.h"

namespace tirrel {

std::vector<CompiledBlock> compiled_blocks;
// A count wraps at 256, so a slot that reported hot at 32 does so again 256 arrivals later, giving
// a start that was not compiled another try.
std::uint8_t branch_heat[kHeatSlots];

namespace {

// Only presence counts: even an empty value turns compiling off.
bool enabled = std::getenv(kNoCompileVariable) == nullptr;
std::uint64_t blocks_made = 0;
std::vector<bool> block_alive;
// Whether every block was made with keep_halt_stops.
bool all_keep_halt_stops = true;

// A start whose blocks were thrown away this often (code that rewrites
// itself) runs without compiling from then on.
constexpr unsigned kMaxRebuilds = 2;
std::unordered_map<Word, unsigned> rebuilds;

const MemoryRegion* RegionOfBlock(const MemoryMap& map, Word address) {
  const MemoryRegion* region = map.RegionOf(address);
  return region && region->HasEntry(address) ? region : nullptr;
}

void SetMarks(const MemoryRegion& region, const CompiledBlock& block, std::uint8_t value) {
  const Word first = block.start - region.base;
  std::fill(region.compiled_marks + first, region.compiled_marks + first + block.steps, value);
}

// Takes the block out: its entry runs as a plain instruction again.
void Unlink(const MemoryRegion& region, std::size_t number) {
  const CompiledBlock& block = compiled_blocks[number];
  Decoded& entry = region.entries[block.start - region.base];
  // The entry may have changed since; only one still naming this block is reset.
  if (entry.op == Op::kCompiled && entry.imm == static_cast<std::int32_t>(number)) {
    entry.op = Op::kUndecoded;
  }
  SetMarks(region, block, 0);
  block_alive[number] = false;
}

// Unsigned subtraction tests both ends: with start 100 and 4 steps, 103 gives 3 and is covered,
// while 99 wraps to a huge value.
bool Covers(const CompiledBlock& block, Word address) { return address - block.start < block.steps; }

}  // namespace

bool CompilerEnabled() { return enabled && MachineCodeAvailable(); }

void SetCompilerEnabled(bool on) {
  if (!on) ForgetAllCompiledCode();
  enabled = on;
}

std::uint64_t CompiledBlocksMade() { return blocks_made; }

void CompileBlockAt(const MemoryRegion& region, Word index, bool keep_halt_stops) {
  if (!region.compiled_marks || region.entries[index].op == Op::kCompiled) return;
  const Word start = region.base + index;
  auto found = rebuilds.find(start);
  if (found != rebuilds.end() && found->second >= kMaxRebuilds) return;
  MachineBlock made = CompileMachineBlock(region, index, keep_halt_stops);
  if (made.result == MachineBlock::kCodeAreaFull) {
    ForgetAllCompiledCode();
    made = CompileMachineBlock(region, index, keep_halt_stops);
  }
  if (made.result != MachineBlock::kMade) return;
  const CompiledBlock block{start, made.steps, made.code};
  // Taken after the retry, which may have emptied the table.
  const auto number = static_cast<std::int32_t>(compiled_blocks.size());
  compiled_blocks.push_back(block);
  block_alive.push_back(true);
  SetMarks(region, block, 1);
  region.entries[index] = Decoded{Op::kCompiled, 0, 0, 0, number};
  all_keep_halt_stops = all_keep_halt_stops && keep_halt_stops;
  ++blocks_made;
}

void KeepHaltStopsInBlocks() {
  if (!all_keep_halt_stops) ForgetAllCompiledCode();
}

void NoteStoreIntoCompiledCode(Word address) {
  const MemoryMap map = CurrentMemoryMap();
  const MemoryRegion* region = RegionOfBlock(map, address);
  if (!region) return;
  bool dropped = false;
  for (std::size_t n = 0; n < compiled_blocks.size(); ++n) {
    if (!block_alive[n] || !Covers(compiled_blocks[n], address)) continue;
    Unlink(*region, n);
    ++rebuilds[compiled_blocks[n].start];
    dropped = true;
  }
  if (!dropped) return;
  // Blocks that share words with the dropped ones keep their marks.
  for (std::size_t n = 0; n < compiled_blocks.size(); ++n) {
    // Marks are flags, not counts: with blocks on words 10-13 and 12-15, a store to 11 drops the
    // first and clears 12 and 13, which the second still needs.
    if (block_alive[n] && RegionOfBlock(map, compiled_blocks[n].start) == region) {
      SetMarks(*region, compiled_blocks[n], 1);
    }
  }
}

void ForgetAllCompiledCode() {
  rebuilds.clear();
  all_keep_halt_stops = true;
  if (compiled_blocks.empty()) return;
  const MemoryMap map = CurrentMemoryMap();
  for (std::size_t n = 0; n < compiled_blocks.size(); ++n) {
    const MemoryRegion* region = RegionOfBlock(map, compiled_blocks[n].start);
    // Must precede the clearing below, since entries refer to blocks by index.
    if (block_alive[n] && region) Unlink(*region, n);
  }
  compiled_blocks.clear();
  block_alive.clear();
  ForgetMachineCode();
}

}  // namespace tirrel
