#include "model/textfield.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace record_store {
char* chunks[kMaxChunks] = {};
}  // namespace record_store

namespace {

using record_store::kHeader;
using record_store::kUnit;

// The bytes of both stores are cut from chunks that grow with the model, so
// a small source costs one small chunk and a large one few calls to the
// allocator. Each chunk starts with a link to the one before, so that all
// stay reachable (leak checkers see none of them as lost); they are
// released together, once no record or text is held any more.
struct ChunkHead {
  ChunkHead* before;
};

constexpr std::size_t kFirstChunk = std::size_t{1} << 14;
constexpr std::size_t kLargestChunk = kUnit << record_store::kPlaceBits;

struct Chunks {
  ChunkHead* last = nullptr;
  char* next_byte = nullptr;
  std::size_t left = 0;
  std::size_t next_size = kFirstChunk;
  std::size_t count = 0;

  void NewChunk(std::size_t least) {
    std::size_t size = next_size;
    if (size < kLargestChunk) next_size = 2 * size;
    if (size < least + sizeof(ChunkHead)) size = least + sizeof(ChunkHead);
    auto* head = static_cast<ChunkHead*>(std::malloc(size));
    if (!head) throw std::bad_alloc();
    head->before = last;
    last = head;
    next_byte = reinterpret_cast<char*>(head + 1);
    left = size - sizeof(ChunkHead);
    ++count;
  }

  void ReleaseAll() {
    while (last) {
      ChunkHead* before = last->before;
      std::free(last);
      last = before;
    }
    *this = Chunks();
  }

  char* Take(std::size_t size) {
    if (left < size) NewChunk(size);
    char* taken = next_byte;
    next_byte += size;
    left -= size;
    return taken;
  }
};

Chunks texts;    // StoreText
Chunks records;  // SharedRecord, each chunk also in record_store::chunks

// A slot: the count of its holders, its size in units, then its bytes. A
// slot without holders waits in the list of its size for the next record
// of that size; the name of the next free slot is kept after its count.
constexpr std::size_t kSizes = (kHeader + kLargestRecord + kUnit - 1) / kUnit + 1;
static_assert(kSizes <= 256, "a slot's size fits into a byte");
constexpr std::size_t kCount = sizeof(std::uint32_t);
static_assert(kHeader == kCount + 1, "a slot's header is its count and its size");
constexpr std::size_t kLeastUnits = (kCount + sizeof(std::uint32_t) + kUnit - 1) / kUnit;

std::uint32_t free_slots[kSizes] = {};

std::uint32_t& Holders(char* slot) { return *reinterpret_cast<std::uint32_t*>(slot); }
std::size_t UnitsOf(const char* slot) { return static_cast<unsigned char>(slot[kCount]); }

// A fresh slot of `units` units and its name.
std::uint32_t NewSlot(std::size_t units) {
  const std::size_t size = units * kUnit;
  if (records.left < size) {
    if (records.count == record_store::kMaxChunks) throw std::bad_alloc();
    records.NewChunk(size);
    // Slots then start at a multiple of kUnit from the chunk's start.
    static_assert(sizeof(ChunkHead) % kUnit == 0, "slots stay aligned");
    record_store::chunks[records.count - 1] = reinterpret_cast<char*>(records.last);
  }
  char* slot = records.Take(size);
  const std::size_t place = static_cast<std::size_t>(slot - reinterpret_cast<char*>(records.last)) / kUnit;
  return static_cast<std::uint32_t>(((records.count - 1) << record_store::kPlaceBits) | place);
}

}  // namespace

const char* StoreText(const char* text, std::size_t length) {
  if (length == 0) return "";
  char* stored = texts.Take(length + 1);
  std::memcpy(stored, text, length);
  stored[length] = '\0';
  return stored;
}

// The units of a slot for a record of `size` bytes with room for `room`.
std::size_t SlotUnits(std::size_t size, std::size_t room) {
  const std::size_t units = (kHeader + (room > size ? room : size) + kUnit - 1) / kUnit;
  return units < kLeastUnits ? kLeastUnits : units;
}

bool SharedRecord::SetInPlace(std::uint32_t held, const char* bytes, std::size_t size) {
  char* slot = record_store::SlotAt(held);
  if (Holders(slot) != 1 || kHeader + size > UnitsOf(slot) * kUnit) return false;
  std::memcpy(slot + kHeader, bytes, size);
  return true;
}

std::uint32_t SharedRecord::Store(const char* bytes, std::size_t size, std::size_t room) {
  const std::size_t slot_units = SlotUnits(size, room);
  std::uint32_t name = free_slots[slot_units];
  if (name) {
    std::memcpy(&free_slots[slot_units], record_store::SlotAt(name) + kCount, sizeof name);
  } else {
    name = NewSlot(slot_units);
  }
  char* slot = record_store::SlotAt(name);
  Holders(slot) = 1;
  slot[kCount] = static_cast<char>(slot_units);
  std::memcpy(slot + kHeader, bytes, size);
  return name;
}

void SharedRecord::Hold(std::uint32_t name) {
  if (name) ++Holders(record_store::SlotAt(name));
}

void SharedRecord::Drop(std::uint32_t name) {
  if (!name) return;
  char* slot = record_store::SlotAt(name);
  if (--Holders(slot) > 0) return;
  const std::size_t units = UnitsOf(slot);
  std::memcpy(slot + kCount, &free_slots[units], sizeof name);
  free_slots[units] = name;
}

void ReleaseTextStores() {
  // Only the chunks in use have a name to forget.
  for (std::size_t chunk = 0; chunk < records.count; ++chunk) record_store::chunks[chunk] = nullptr;
  texts.ReleaseAll();
  records.ReleaseAll();
  for (std::uint32_t& slot : free_slots) slot = 0;
}
