/*
 * Keeps one mark byte per memory word in step with a sorted, duplicate-free address list. Set
 * changes both together; Has and AnyIn search the list alone.
 */
#include "run/stop_marks.h"

#include <algorithm>

namespace tirrel {

std::uint8_t* StopMarks::MarkOf(Word address) {
  if (IsEpromAddress(address)) return &eprom_[address];
  if (IsRamWindowAddress(address)) return &ram_[RamIndex(address)];
  return nullptr;
}

void StopMarks::Set(std::vector<Word> addresses) {
  // Old marks go first, while sorted_ still names them.
  for (Word address : sorted_) {
    if (std::uint8_t* mark = MarkOf(address)) *mark = 0;
  }
  std::sort(addresses.begin(), addresses.end());
  addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
  sorted_ = std::move(addresses);
  for (Word address : sorted_) {
    if (std::uint8_t* mark = MarkOf(address)) *mark = 1;
  }
}

bool StopMarks::Has(Word address) const {
  return std::binary_search(sorted_.begin(), sorted_.end(), address);
}

bool StopMarks::AnyIn(Word first, Word count) const {
  const auto at = std::lower_bound(sorted_.begin(), sorted_.end(), first);
  // Unsigned, with *at not below first, so no sum can wrap: first 0xFFFFFFFE, count 4, mark
  // 0xFFFFFFFF gives 1 < 4.
  if (at != sorted_.end() && *at - first < count) return true;
  // A range that wraps past $ffffffff also holds the lowest addresses.
  return first + count < first && !sorted_.empty() && sorted_.front() < first + count;
}

}  // namespace tirrel
