// Simulated memory: a 64K-word EPROM at address 0 and a RAM of up to 1M
// words at $00800000. Every access of the core, the loader, the screen and
// the commands goes through mem_read and mem_write (or mem_fill).
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/decoded.h"
#include "dlx.h"

namespace tirrel {

using dlx::Word;

inline constexpr std::uint32_t kEpromWords = 65536;
inline constexpr std::uint32_t kRamBase = 0x00800000;
inline constexpr std::uint32_t kRamMaxWords = 1048576;
inline constexpr std::uint32_t kRamMinWords = 1024;
inline constexpr Word kUnmappedWord = 0xFFFFFFFF;

extern Word* eprom;
extern Word* ram;
extern std::uint32_t ramsize;

// The decoded view of each word (see decoded.h), kept beside the words:
// of all of them, or when memory is tight of the first ram_decoded_size
// RAM words only (or none), so that the RAM keeps its full size.
extern Decoded* eprom_decoded;
extern Decoded* ram_decoded;
extern std::uint32_t ram_decoded_size;

// Words are kept complemented: memory fresh from the system, all zero
// bits, then holds $FFFFFFFF in every word without a write, so start-up
// touches no page it does not load. Everything that reads or writes the
// arrays goes through these two (compiled code complements likewise).
inline constexpr Word StoredForm(Word value) { return ~value; }
inline constexpr Word ValueOf(Word stored) { return ~stored; }

/// Gives memory for the words or the decoded entries (tests use it to make
/// memory tight); the memory must come from malloc. Its contents do not
/// matter: it is cleared before use.
using WordAllocator = void* (*)(std::size_t bytes);

/// Allocates the EPROM and the largest RAM from 1M down to 1K words that
/// can be had, then the decoded entries that still fit beside them, and
/// prints the allocation messages. Without allocators the memory is mapped
/// from the system, so a page costs nothing until it is first touched. On
/// failure prints the out-of-memory message and returns false (the program
/// then ends).
/// `allocate_decoded`, when given, allocates the decoded entries.
bool InitMem(WordAllocator allocate = nullptr, WordAllocator allocate_decoded = nullptr);
void FreeMem();

// The RAM window: the addresses whose top bits are kRamWindowTag, each
// naming the RAM word of its low bits (compiled code tests the same bits).
inline constexpr unsigned kRamWindowShift = 20;
inline constexpr std::uint32_t kRamWindowTag = kRamBase >> kRamWindowShift;
inline constexpr std::uint32_t kRamIndexMask = (std::uint32_t{1} << kRamWindowShift) - 1;

inline bool IsEpromAddress(std::uint32_t address) { return address < kEpromWords; }
inline bool IsRamWindowAddress(std::uint32_t address) { return (address >> kRamWindowShift) == kRamWindowTag; }
/// The word's index in the RAM for an address of the RAM window.
inline std::uint32_t RamIndex(std::uint32_t address) { return address & kRamIndexMask; }

/// Words are grouped in pages for the bookkeeping of stores: a store into a
/// page that holds no decoded entry and no compiled code costs nothing more
/// than the store.
inline constexpr unsigned kPageShift = 8;
inline constexpr std::uint32_t kPageWords = std::uint32_t{1} << kPageShift;
/// Bits of a page's flag.
inline constexpr std::uint8_t kPageDecoded = 1;   // some entry of the page may be decoded
inline constexpr std::uint8_t kPageCompiled = 2;  // compiled code was made from some word of it

/// Learns of stores into words whose page holds compiled code, and of every
/// fill and clearing of memory (the code cache): it forgets the decoded
/// entries of those words and drops the compiled code made from them.
class CodeWatcher {
 public:
  virtual void WordsChanged(Word first, std::uint64_t count) = 0;

 protected:
  ~CodeWatcher() = default;
};

/// Sets the watcher that every store path tells (one per program).
void WatchCode(CodeWatcher* watcher);

/// A stretch of mapped memory: its first address, its words, for its first
/// `decoded_size` words (all of them unless memory was tight) the decoded
/// entries, followed by the sentinel, and a flag per page of words.
struct MemoryRegion {
  Word base = 0;
  std::uint32_t size = 0;
  Word* words = nullptr;
  Decoded* entries = nullptr;
  std::uint32_t decoded_size = 0;
  std::uint8_t* page_flags = nullptr;

  bool HasEntry(Word address) const { return address - base < decoded_size; }
  /// The word at an index of the region, and a store into it.
  Word WordAt(std::uint32_t index) const { return ValueOf(words[index]); }
  void SetWordAt(std::uint32_t index, Word value) const { words[index] = StoredForm(value); }
  /// The part that has decoded entries, as a region of its own.
  MemoryRegion DecodedPart() const { return {base, decoded_size, words, entries, decoded_size, page_flags}; }
  /// After a store into word `index`: in a page with decoded entries the
  /// word's entry is forgotten; in a page with compiled code the watcher
  /// drops what was made from the word.
  void NoteStore(std::uint32_t index, CodeWatcher* watcher) const {
    const std::uint8_t flags = page_flags[index >> kPageShift];
    if (flags == 0) return;
    entries[index].op = Op::kUndecoded;
    if (flags & kPageCompiled) watcher->WordsChanged(base + index, 1);
  }
};

/// The memory map, written once: which addresses are mapped and where
/// their words are kept. A copy in locals serves the fast run loop.
struct MemoryMap {
  MemoryRegion eprom;
  MemoryRegion ram;
  CodeWatcher* watcher = nullptr;

  /// The region that holds `address`, or null when it is not mapped.
  const MemoryRegion* RegionOf(Word address) const {
    if (IsEpromAddress(address)) return &eprom;
    if (IsRamWindowAddress(address) && RamIndex(address) < ram.size) return &ram;
    return nullptr;
  }

  Word Load(Word address) const {
    if (IsEpromAddress(address)) return eprom.WordAt(address);
    const Word index = RamIndex(address);
    if (IsRamWindowAddress(address) && index < ram.size) return ram.WordAt(index);
    return kUnmappedWord;
  }

  /// A store forgets what was decoded or compiled from the word, so that
  /// self-modifying code runs as it would one Step at a time; stores
  /// outside the map are dropped.
  void Store(Word address, Word value) const {
    if (IsEpromAddress(address)) {
      eprom.SetWordAt(address, value);
      eprom.NoteStore(address, watcher);
      return;
    }
    const Word index = RamIndex(address);
    if (IsRamWindowAddress(address) && index < ram.size) {
      ram.SetWordAt(index, value);
      ram.NoteStore(index, watcher);
    }
  }
};

/// The map of the memory allocated now (empty before InitMem).
MemoryMap CurrentMemoryMap();

Word mem_read(std::uint32_t address);
void mem_write(std::uint32_t address, Word word);

/// Stores `value` at `count` consecutive addresses from `first`, wrapping
/// modulo 2^32; words outside the map are dropped. Same effect as
/// mem_write for each address, without visiting unmapped ones.
void mem_fill(std::uint32_t first, std::uint64_t count, Word value);

/// Sets every allocated word to $FFFFFFFF; the watcher forgets every
/// decoded entry and all compiled code.
void ClearMemory();

}  // namespace tirrel
