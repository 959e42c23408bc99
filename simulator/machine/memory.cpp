#include "machine/memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "machine/messages.h"
#include "machine/output.h"

namespace tirrel {

Word* eprom = nullptr;
Word* ram = nullptr;
std::uint32_t ramsize = 0;
Decoded* eprom_decoded = nullptr;
Decoded* ram_decoded = nullptr;
std::uint32_t ram_decoded_size = 0;

namespace {

CodeWatcher* code_watcher = nullptr;

// The page flags of the largest memory, zero until something is decoded.
// The decoded arrays come zeroed (all kUndecoded), and the watcher clears
// the entries of flagged pages only, so clearing memory before anything
// was decoded touches no page of them.
std::uint8_t eprom_page_flags[kEpromWords >> kPageShift];
std::uint8_t ram_page_flags[kRamMaxWords >> kPageShift];

// Whether the arrays were mapped from the system (else they came from the
// allocators of InitMem, that is from malloc).
bool mapped = false;

// Anonymous memory: zero bits, and no page of it costs anything until it
// is touched. The plain size only, so that under a limit on the address
// space the RAM is halved only when its words do not fit.
void* MapZeroed(std::size_t bytes) {
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return memory == MAP_FAILED ? nullptr : memory;
}

void* AllocateZeroed(WordAllocator allocate, std::size_t bytes) {
  if (!allocate) return MapZeroed(bytes);
  void* memory = allocate(bytes);
  if (memory) std::memset(memory, 0, bytes);
  return memory;
}

void Release(void* memory, std::size_t bytes) {
  if (!memory) return;
  if (mapped) {
    munmap(memory, bytes);
  } else {
    std::free(memory);
  }
}

// Back to all zero bits. On Linux mapped pages are handed back to the
// system, which gives fresh zeroed ones when they are touched again; other
// systems (the browser's among them) need not zero them, so there the
// bytes are cleared.
void Zero(void* memory, std::size_t bytes) {
  if (!memory) return;
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  if (mapped && madvise(memory, bytes, MADV_DONTNEED) == 0) return;
#endif
  std::memset(memory, 0, bytes);
}

std::size_t WordBytes(std::uint32_t words) { return std::size_t{words} * sizeof(Word); }

// The entries with their sentinel.
std::size_t DecodedBytes(std::uint32_t words) { return (std::size_t{words} + 1) * sizeof(Decoded); }

Decoded* AllocateDecoded(WordAllocator allocate, std::uint32_t words) {
  auto* entries = static_cast<Decoded*>(AllocateZeroed(allocate, DecodedBytes(words)));
  if (entries) entries[words] = kSentinel;
  return entries;
}

bool AllocateRam(WordAllocator allocate, std::uint32_t words) {
  ram = static_cast<Word*>(AllocateZeroed(allocate, WordBytes(words)));
  return ram != nullptr;
}

// The decoded entries of as many RAM words as still fit, halving down to
// none: the fast loop runs the words without an entry one at a time.
void AllocateRamDecoded(WordAllocator allocate) {
  for (ram_decoded_size = ramsize; ram_decoded_size >= kRamMinWords; ram_decoded_size /= 2) {
    if ((ram_decoded = AllocateDecoded(allocate, ram_decoded_size))) return;
  }
  ram_decoded_size = 0;
}

// Stores into one region the part of [first, end) that falls into it.
void FillRegion(const MemoryMap& map, const MemoryRegion& region, std::uint64_t first, std::uint64_t end,
                Word value) {
  if (!region.words) return;
  const std::uint64_t from = std::max(first, std::uint64_t{region.base});
  const std::uint64_t to = std::min(end, std::uint64_t{region.base} + region.size);
  if (from >= to) return;
  std::fill(region.words + (from - region.base), region.words + (to - region.base), StoredForm(value));
  if (map.watcher) map.watcher->WordsChanged(static_cast<Word>(from), to - from);
}

// Every word changed: the watcher forgets what it knew of them.
void ForgetEveryWord() {
  if (eprom && code_watcher) code_watcher->WordsChanged(0, std::uint64_t{1} << 32);
}

void FillLinear(std::uint64_t first, std::uint64_t end, Word value) {
  const MemoryMap map = CurrentMemoryMap();
  FillRegion(map, map.eprom, first, end, value);
  FillRegion(map, map.ram, first, end, value);
}

}  // namespace

bool InitMem(WordAllocator allocate, WordAllocator allocate_decoded) {
  mapped = !allocate && !allocate_decoded;
  if (!mapped) {
    // Memory of both kinds is released alike.
    if (!allocate) allocate = std::malloc;
    if (!allocate_decoded) allocate_decoded = std::malloc;
  }
  eprom = static_cast<Word*>(AllocateZeroed(allocate, WordBytes(kEpromWords)));
  bool have_ram = false;
  if (eprom) {
    for (ramsize = kRamMaxWords; ramsize >= kRamMinWords; ramsize /= 2) {
      if ((have_ram = AllocateRam(allocate, ramsize))) break;
    }
  }
  if (!have_ram) {
    FreeMem();
    out_write(msg::kNoMemory);
    return false;
  }
  eprom_decoded = AllocateDecoded(allocate_decoded, kEpromWords);
  AllocateRamDecoded(allocate_decoded);
  out_printf(msg::kAllocatedEprom, static_cast<long>(kEpromWords),
             static_cast<long>(kEpromWords / 256));
  out_printf(msg::kAllocatedRam, static_cast<long>(ramsize), static_cast<long>(ramsize / 256));
  return true;
}

void WatchCode(CodeWatcher* watcher) { code_watcher = watcher; }

void FreeMem() {
  ForgetEveryWord();
  Release(eprom, WordBytes(kEpromWords));
  Release(ram, WordBytes(ramsize));
  Release(eprom_decoded, DecodedBytes(kEpromWords));
  Release(ram_decoded, DecodedBytes(ram_decoded_size));
  eprom = ram = nullptr;
  eprom_decoded = ram_decoded = nullptr;
  ramsize = ram_decoded_size = 0;
}

MemoryMap CurrentMemoryMap() {
  if (!eprom) return {};
  const std::uint32_t eprom_decoded_size = eprom_decoded ? kEpromWords : 0;
  return {{0, kEpromWords, eprom, eprom_decoded, eprom_decoded_size, eprom_page_flags},
          {kRamBase, ramsize, ram, ram_decoded, ram_decoded_size, ram_page_flags},
          code_watcher};
}

Word mem_read(std::uint32_t address) {
  if (!eprom) return kUnmappedWord;
  return CurrentMemoryMap().Load(address);
}

void mem_write(std::uint32_t address, Word word) {
  if (eprom) CurrentMemoryMap().Store(address, word);
}

void mem_fill(std::uint32_t first, std::uint64_t count, Word value) {
  constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;
  count = std::min(count, kAddressSpace);
  std::uint64_t end = std::uint64_t{first} + count;
  FillLinear(first, std::min(end, kAddressSpace), value);
  if (end > kAddressSpace) FillLinear(0, end - kAddressSpace, value);
}

void ClearMemory() {
  // All zero bits are $FFFFFFFF in every word.
  static_assert(StoredForm(kUnmappedWord) == 0, "cleared memory holds $FFFFFFFF");
  Zero(eprom, WordBytes(kEpromWords));
  Zero(ram, WordBytes(ramsize));
  ForgetEveryWord();
}

}  // namespace tirrel
