#include "machine/memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "compiled/compiled_code.h"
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

// The decoded arrays come zeroed (all kUndecoded); clearing them again
// before anything was decoded would only touch every page.
bool decoded_clean = false;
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

// The entries with their sentinel, then the compiled-code marks.
std::size_t DecodedBytes(std::uint32_t words) {
  return (std::size_t{words} + 1) * sizeof(Decoded) + words;
}

std::uint8_t* MarksOf(Decoded* entries, std::uint32_t words) {
  return entries ? reinterpret_cast<std::uint8_t*>(entries + words + 1) : nullptr;
}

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

// Compiled code made from words in [from, to) of the region goes.
void ForgetCompiledCodeIn(const MemoryRegion& region, std::uint64_t from, std::uint64_t to) {
  const std::uint8_t* marks = region.compiled_marks;
  for (const void* mark; (mark = std::memchr(marks + from, 1, to - from)) != nullptr;) {
    from = static_cast<const std::uint8_t*>(mark) - marks;
    NoteStoreIntoCompiledCode(region.base + static_cast<Word>(from));
    ++from;
  }
}

// Stores into one region the part of [first, end) that falls into it.
void FillRegion(const MemoryRegion& region, std::uint64_t first, std::uint64_t end, Word value) {
  if (!region.words) return;
  std::uint64_t from = std::max(first, std::uint64_t{region.base});
  std::uint64_t to = std::min(end, std::uint64_t{region.base} + region.size);
  if (from >= to) return;
  std::fill(region.words + (from - region.base), region.words + (to - region.base),
            StoredForm(value));
  to = std::min(to, std::uint64_t{region.base} + region.decoded_size);
  if (from >= to) return;
  ForgetCompiledCodeIn(region, from - region.base, to - region.base);
  std::memset(static_cast<void*>(region.entries + (from - region.base)), 0,
              (to - from) * sizeof(Decoded));
}

void FillLinear(std::uint64_t first, std::uint64_t end, Word value) {
  const MemoryMap map = CurrentMemoryMap();
  FillRegion(map.eprom, first, end, value);
  FillRegion(map.ram, first, end, value);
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
  decoded_clean = true;
  out_printf(msg::kAllocatedEprom, static_cast<long>(kEpromWords),
             static_cast<long>(kEpromWords / 256));
  out_printf(msg::kAllocatedRam, static_cast<long>(ramsize), static_cast<long>(ramsize / 256));
  return true;
}

void FreeMem() {
  ForgetAllCompiledCode();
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
  return {{0, kEpromWords, eprom, eprom_decoded, eprom_decoded_size,
           MarksOf(eprom_decoded, eprom_decoded_size)},
          {kRamBase, ramsize, ram, ram_decoded, ram_decoded_size, MarksOf(ram_decoded, ram_decoded_size)}};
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

void NoteDecodedEntriesWritten() { decoded_clean = false; }

void ClearMemory() {
  ForgetAllCompiledCode();
  // All zero bits are $FFFFFFFF in every word.
  static_assert(StoredForm(kUnmappedWord) == 0, "cleared memory holds $FFFFFFFF");
  Zero(eprom, WordBytes(kEpromWords));
  Zero(ram, WordBytes(ramsize));
  if (decoded_clean) return;
  if (eprom_decoded) std::memset(static_cast<void*>(eprom_decoded), 0, kEpromWords * sizeof(Decoded));
  if (ram_decoded) std::memset(static_cast<void*>(ram_decoded), 0, ram_decoded_size * sizeof(Decoded));
  decoded_clean = true;
}

}  // namespace tirrel
