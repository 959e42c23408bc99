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
/// from the system, so a page costs nothing until it is first touched; on failure prints the
/// out-of-memory message and returns false (the program then ends).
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

/// Called by a store into a word that compiled code was made from: the
/// compiled-code module drops every block made from it.
void NoteStoreIntoCompiledCode(Word address);

/// A stretch of mapped memory: its first address, its words, and for its
/// first `decoded_size` words (all of them unless memory was tight) the
/// decoded entries, followed by the sentinel, and a mark per word that
/// compiled code was made from it.
struct MemoryRegion {
  Word base = 0;
  std::uint32_t size = 0;
  Word* words = nullptr;
  Decoded* entries = nullptr;
  std::uint32_t decoded_size = 0;
  std::uint8_t* compiled_marks = nullptr;

  bool HasEntry(Word address) const { return address - base < decoded_size; }
  /// The word at an index of the region, and a store into it.
  Word WordAt(std::uint32_t index) const { return ValueOf(words[index]); }
  void SetWordAt(std::uint32_t index, Word value) const { words[index] = StoredForm(value); }
  /// The part that has decoded entries, as a region of its own.
  MemoryRegion DecodedPart() const {
    return {base, decoded_size, words, entries, decoded_size, compiled_marks};
  }
  void Forget(std::uint32_t index) const {
    if (index >= decoded_size) return;
    entries[index].op = Op::kUndecoded;
    if (compiled_marks[index]) NoteStoreIntoCompiledCode(base + index);
  }
};

/// The memory map, written once: which addresses are mapped and where
/// their words are kept. A copy in locals serves the fast run loop.
struct MemoryMap {
  MemoryRegion eprom;
  MemoryRegion ram;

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

  /// A store also forgets the decoded entry, so that self-modifying code
  /// runs as it would one Step at a time; stores outside the map are dropped.
  void Store(Word address, Word value) const {
    if (IsEpromAddress(address)) {
      eprom.SetWordAt(address, value);
      eprom.Forget(address);
      return;
    }
    const Word index = RamIndex(address);
    if (IsRamWindowAddress(address) && index < ram.size) {
      ram.SetWordAt(index, value);
      ram.Forget(index);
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

/// The run loop reports that it filled decoded entries.
void NoteDecodedEntriesWritten();

/// Sets every allocated word to $FFFFFFFF and forgets all decoded entries.
void ClearMemory();

}  // namespace tirrel
