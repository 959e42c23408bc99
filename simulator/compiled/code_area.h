// The memory that compiled blocks run from. It is never writable and
// executable at once: a block is written while its pages are writable,
// then they become executable before anything runs there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

namespace tirrel {

class CodeArea {
 public:
  /// Up to `bytes` of address space, taken from the system on first use.
  explicit CodeArea(std::size_t bytes) : bytes_(bytes), limit_(bytes) {}
  ~CodeArea();
  CodeArea(const CodeArea&) = delete;
  CodeArea& operator=(const CodeArea&) = delete;

  /// Copies position-independent machine code in and makes it executable;
  /// returns where it now starts, or null when the area is full or the
  /// system refused it (Refused tells which). No code in the area may be
  /// running meanwhile.
  const std::uint8_t* Add(const std::uint8_t* code, std::size_t size);
  bool Refused() const { return refused_; }

  /// Gives back the room of code that Add returned (its block is dead).
  void Release(const std::uint8_t* code, std::size_t size);
  /// Forgets every block; no code in the area may be running.
  void Empty() {
    used_ = 0;
    gaps_.clear();
  }
  /// The extent of the area in use, given-back gaps inside it included.
  std::size_t used() const { return used_; }
  std::size_t limit() const { return limit_; }
  /// Lowers the usable size (tests of a full area); at most the reserved size.
  void SetLimit(std::size_t bytes) { limit_ = bytes < bytes_ ? bytes : bytes_; }

 private:
  bool Reserve();
  /// Where code of `size` bytes (a multiple of the alignment) goes, or
  /// SIZE_MAX when it fits nowhere below the limit.
  std::size_t Place(std::size_t size);

  std::size_t bytes_;
  std::size_t limit_;
  std::uint8_t* start_ = nullptr;
  std::size_t used_ = 0;
  std::map<std::size_t, std::size_t> gaps_;  // given-back room below used_: offset to bytes
  bool refused_ = false;
};

}  // namespace tirrel
