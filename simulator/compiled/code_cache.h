// Hot code of the run loop compiled to machine code (see compiled_code.md).
// One object owns it all: the compiled blocks, which words they were made
// from (BlockCover), the heat table that decides what to compile, and the
// code area. Every store path tells it through one entry, WordsChanged.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "compiled/block_cover.h"
#include "compiled/block_frame.h"
#include "compiled/code_area.h"
#include "machine/memory.h"

namespace tirrel {

struct CompiledBlock {
  Word start;                // address of its first instruction
  Word steps;                // the words it was made from, its longest pass: entered only with as many steps left
  BlockCode code;            // returns the next pc; null while the number is free
  std::uint32_t code_bytes;  // its room in the code area
};

/// Set in the environment, turns the compiler off.
inline constexpr char kNoCompileVariable[] = "TIRREL_NO_COMPILE";

class CodeCache final : public CodeWatcher {
 public:
  /// Watches every store (WatchCode).
  CodeCache();
  ~CodeCache();

  /// Whether blocks are compiled: on this host, unless kNoCompileVariable
  /// is set or the system refused executable memory.
  bool Enabled() const;
  /// Turns compiling on or off (tests); off forgets every block.
  void SetEnabled(bool on);

  /// A run arrived at `pc`, where no block starts: true when that made it
  /// hot. Targets share slots of the table; as arrivals at compiled
  /// starts are not counted, a shared slot makes a block come earlier;
  /// only a start that could not be compiled puts its slot back.
  bool CountArrival(Word pc) { return ++heat_[HeatSlot(pc)] >= kHotCount; }

  /// Compiles the block that starts at word `index` of the region (its
  /// part with decoded entries) and puts its kCompiled entry there; does
  /// nothing when the block is not worth it or cannot be made.
  void CompileAt(const MemoryRegion& region, Word index);

  const CompiledBlock& Block(std::int32_t number) const { return blocks_[static_cast<std::size_t>(number)]; }

  /// A run begins: it may decode words, which flags their pages.
  void RunBegins() { pages_flagged_ = true; }

  /// Tells the frame how blocks ask whether a store met compiled code.
  void PrepareFrame(BlockFrame& frame) const;
  /// After a block returned `next`: with store_hit set, drops the blocks
  /// made from the stored word; with entry_test_failed set, compiles the
  /// block at `next` (its start) again without tests on entry.
  void AfterBlock(BlockFrame& frame, Word next) {
    if (frame.entry_test_failed) {
      frame.entry_test_failed = 0;
      CompileAgainTestingEachAccess(next);
    }
    if (!frame.store_hit) return;
    frame.store_hit = 0;
    WordsChanged(frame.store_hit_address, 1);
  }

  /// The words from `first` on (modulo 2^32) were stored: their decoded
  /// entries are forgotten and every block made from one of them goes.
  void WordsChanged(Word first, std::uint64_t count) override;

  /// Forgets every block (compiling goes off, or the code area is full).
  void ForgetAll();

  /// Blocks made since start-up, blocks alive now, calls of blocks (tests
  /// and benchmarks).
  std::uint64_t BlocksMade() const { return blocks_made_; }
  std::size_t LiveBlocks() const { return live_blocks_; }
  std::uint64_t block_runs = 0;
  /// How many live blocks were made from the word at `address`.
  std::size_t BlocksAt(Word address) const;
  bool Covers(Word address) const { return BlocksAt(address) != 0; }
  /// Times the code area was full and emptied.
  std::uint64_t AreaFlushes() const { return area_flushes_; }
  /// Blocks compiled again as a base they tested on entry failed.
  std::uint64_t EntryTestsFailed() const { return entry_tests_failed_; }
  /// Lowers the code area's size (tests of a full area).
  void SetCodeAreaLimit(std::size_t bytes) { area_.SetLimit(bytes); }
  /// The extent of the code area in use (tests of its limit).
  std::size_t CodeAreaUsed() const { return area_.used(); }

  /// "" when the bookkeeping agrees with itself, else the first thing
  /// wrong: every compiled entry names a live block that starts there and
  /// every live block's start has its entry; every live block is listed in
  /// each page it covers, which is flagged; no page is flagged without a
  /// listed block; no free number is listed. The tests ask after every
  /// run. It looks at the entries of flagged pages only: a page without
  /// flags has no entry but undecoded ones.
  std::string CheckInvariants() const;

 private:
  static constexpr unsigned kHeatBits = 14;
  static constexpr std::int16_t kHotCount = 32;
  // Arrivals before a start that could not be compiled is tried again: a
  // block not worth it may become so after stores; one that was rebuilt
  // too often hardly will.
  static constexpr std::int16_t kRetryNotWorthIt = kHotCount - 1024;
  static constexpr std::int16_t kRetryRebuilt = kHotCount - 30000;
  static constexpr std::int16_t kRetryInsideBlock = kHotCount - 2048;
  static unsigned HeatSlot(Word pc) { return (pc * 0x9E3779B1u) >> (32 - kHeatBits); }

  enum class Made { kBlock, kNotWorthIt, kRebuiltTooOften };
  Made MakeBlock(const MemoryRegion& region, Word index, Word* next_start);
  std::int32_t Link(const MemoryRegion& region, const CompiledBlock& block);
  void Unlink(const MemoryRegion& region, std::int32_t number);
  void ForgetEntries(const MemoryRegion& region, std::uint64_t from, std::uint64_t to);
  std::string CheckEntries(const MemoryMap& map) const;
  void CompileAgainTestingEachAccess(Word start);
  /// Called by blocks after a store into a flagged page: whether a live
  /// block was made from the word at `address`.
  static bool StoreMeetsCode(const CodeCache* cache, Word address);

  bool enabled_;
  // Not initialized here: the one cache is a global, whose storage starts
  // zeroed, and start-up should not write 32 KB of zeros again.
  std::int16_t heat_[1u << kHeatBits];
  bool heat_changed_ = false;  // some slot was set, not only counted
  bool pages_flagged_ = false;  // some page flag may be set since every word last changed
  // Indexed by block number; a dead block's number is free for the next.
  std::vector<CompiledBlock> blocks_;
  std::vector<std::int32_t> free_numbers_;
  std::size_t live_blocks_ = 0;
  BlockCover cover_;
  CodeArea area_;
  std::vector<std::uint8_t> scratch_;
  // A start whose blocks were thrown away this often (code that rewrites
  // itself) runs without compiling from then on.
  std::unordered_map<Word, unsigned> rebuilds_;
  // Starts inside blocks that became hot once and wait to become so again.
  std::unordered_set<Word> deferred_;
  // Starts whose blocks test every access: a test on entry failed there.
  std::unordered_set<Word> tested_each_;
  std::uint64_t blocks_made_ = 0;
  std::uint64_t area_flushes_ = 0;
  std::uint64_t entry_tests_failed_ = 0;
};

/// The simulator's one code cache (the only instance: see heat_).
extern CodeCache code_cache;

}  // namespace tirrel
