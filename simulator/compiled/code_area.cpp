/*
 * Packs machine code into one lazily reserved mapping, in 64-byte aligned slots; each Add makes
 * the slot's pages writable, copies, then makes them executable.
 */
#include "compiled/code_area.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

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
  // mprotect works on whole pages: with 4096-byte pages, 0x1040 and size 0x100 become 0x1000 to
  // 0x2000.
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(from) & ~(page - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(from) + size + page - 1) & ~(page - 1);
  return mprotect(reinterpret_cast<void*>(first), end - first, protection) == 0;
}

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

const std::uint8_t* CodeArea::Add(const std::uint8_t* code, std::size_t size) {
  if (!Reserve()) return nullptr;
  const std::size_t at = (used_ + kAlignment - 1) / kAlignment * kAlignment;
  // SetLimit may have put the limit below used_, so the first test keeps the subtraction from
  // wrapping.
  if (at > limit_ || size > limit_ - at) return nullptr;
  std::uint8_t* const place = start_ + at;
  // The first page may also hold the previous block's end, which cannot execute until the second
  // Protect.
  if (!Protect(place, size, PROT_READ | PROT_WRITE)) {
    refused_ = true;
    return nullptr;
  }
  std::memcpy(place, code, size);
  if (!Protect(place, size, PROT_READ | PROT_EXEC)) {
    refused_ = true;
    return nullptr;
  }
  // Advances only on success, so a failed Add uses up no space.
  used_ = at + size;
  return place;
}

}  // namespace tirrel
