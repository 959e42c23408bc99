// A set of addresses that a run stops before (a debugger's breakpoints):
// one mark per word of the EPROM and the RAM window, so that the run loop
// tests a step with one load, and the sorted addresses, so that it tells
// at once whether a compiled block holds one.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/memory.h"

namespace tirrel {

class StopMarks {
 public:
  StopMarks() : eprom_(kEpromWords + 1, 0), ram_(kRamMaxWords + 1, 0) {}

  /// Replaces the set; addresses outside memory are kept but never marked.
  void Set(std::vector<Word> addresses);
  const std::vector<Word>& Addresses() const { return sorted_; }
  bool Empty() const { return sorted_.empty(); }

  bool Has(Word address) const;
  /// Whether one of the `count` words from `first` is in the set.
  bool AnyIn(Word first, Word count) const;
  /// The marks from `base` on, for a region of mapped memory that starts
  /// there; one more mark after the region's end reads 0.
  const std::uint8_t* From(Word base) const {
    return IsEpromAddress(base) ? eprom_.data() + base : ram_.data() + RamIndex(base);
  }

 private:
  std::uint8_t* MarkOf(Word address);
  std::vector<std::uint8_t> eprom_;
  std::vector<std::uint8_t> ram_;
  std::vector<Word> sorted_;
};

}  // namespace tirrel
