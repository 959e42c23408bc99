/*
 * Hands out 64-byte aligned room for machine code from one reserved mapping. Add reserves it on
 * first use, takes a gap or extends the used part, then makes the pages writable, copies, and
 * makes them executable. Release joins neighbouring gaps, so that no two touch and none ends at
 * used_. A refusal by the system is remembered in refused_, while a full area only gives null.
 */
#include "compiled/code_area.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <iterator>

namespace tirrel {
namespace {

constexpr std::size_t kAlignment = 64;

std::uintptr_t PageSize() {
  static const auto size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  return size;
}

// Sets the protection of the pages that hold [from, from + size).
bool Protect(std::uint8_t* from, std::size_t size, int protection) {
  const std::uintptr_t page = PageSize();
  // Whole pages change: with pages of 4096 bytes, 128 bytes at 0x1fc0 cover 0x1000 up to 0x3000.
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(from) & ~(page - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(from) + size + page - 1) & ~(page - 1);
  return mprotect(reinterpret_cast<void*>(first), end - first, protection) == 0;
}

std::size_t Rounded(std::size_t size) { return (size + kAlignment - 1) / kAlignment * kAlignment; }

}  // namespace

CodeArea::~CodeArea() {
  if (start_) munmap(start_, bytes_);
}

// Address space only: pages cost memory once code is written to them.
bool CodeArea::Reserve() {
  if (start_ || refused_) return start_ != nullptr;
  void* memory = mmap(nullptr, bytes_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (memory == MAP_FAILED) {
    refused_ = true;
    return false;
  }
  start_ = static_cast<std::uint8_t*>(memory);
  return true;
}

// The first gap that is large enough, else the end of the used part.
std::size_t CodeArea::Place(std::size_t size) {
  for (auto gap = gaps_.begin(); gap != gaps_.end(); ++gap) {
    if (gap->second < size) continue;
    const std::size_t at = gap->first;
    // Inserting leaves `gap` valid in a std::map. 64 bytes from a gap of 256 at 0 leave 192 at 64.
    if (gap->second > size) gaps_.emplace(at + size, gap->second - size);
    gaps_.erase(gap);
    return at;
  }
  // SetLimit may have put the limit below used_; testing that first keeps the subtraction from
  // wrapping.
  if (used_ > limit_ || size > limit_ - used_) return SIZE_MAX;
  used_ += size;
  return used_ - size;
}

const std::uint8_t* CodeArea::Add(const std::uint8_t* code, std::size_t size) {
  if (!Reserve()) return nullptr;
  const std::size_t at = Place(Rounded(size));
  if (at == SIZE_MAX) return nullptr;
  std::uint8_t* const place = start_ + at;
  // Neighbouring blocks can share these pages and lose execute permission until the second
  // Protect, so none may be running.
  if (!Protect(place, size, PROT_READ | PROT_WRITE)) {
    refused_ = true;
    return nullptr;
  }
  std::memcpy(place, code, size);
  if (!Protect(place, size, PROT_READ | PROT_EXEC)) {
    refused_ = true;
    return nullptr;
  }
  return place;
}

// The room joins its neighbouring gaps; gaps at the end shorten the used part.
void CodeArea::Release(const std::uint8_t* code, std::size_t size) {
  std::size_t at = static_cast<std::size_t>(code - start_);
  // `size` must be the one given to Add, so that rounding finds the same room again.
  std::size_t bytes = Rounded(size);
  const auto after = gaps_.find(at + bytes);
  if (after != gaps_.end()) {
    bytes += after->second;
    gaps_.erase(after);
  }
  const auto next = gaps_.lower_bound(at);
  if (next != gaps_.begin()) {
    const auto before = std::prev(next);
    if (before->first + before->second == at) {
      at = before->first;
      bytes += before->second;
      gaps_.erase(before);
    }
  }
  // With used_ at 192 and a gap at 64 of 64 bytes, releasing 64 bytes at 128 brings used_ down to
  // 64.
  if (at + bytes == used_) {
    used_ = at;
  } else {
    gaps_.emplace(at, bytes);
  }
}

}  // namespace tirrel
