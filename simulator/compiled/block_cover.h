// Which live compiled blocks were made from which words: for every page of
// 256 words, the live blocks that hold one of its words. It is the one
// answer to "which blocks cover word w"; a page's kPageCompiled flag is
// set exactly while its list is not empty, so that stores into other pages
// need not ask.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/memory.h"

namespace tirrel {

/// The words a block was made from: [first, end) of a region's indices.
struct BlockSpan {
  std::int32_t number;
  std::uint32_t first;
  std::uint32_t end;

  bool Holds(std::uint32_t index) const { return index - first < end - first; }
  bool Meets(std::uint32_t from, std::uint32_t to) const { return first < to && from < end; }
  bool operator==(const BlockSpan& o) const { return number == o.number && first == o.first && end == o.end; }
};

class BlockCover {
 public:
  /// Sizes the lists for the decoded parts of the map's regions; false
  /// when that needs memory the system refused. Only while no block lives.
  bool Fit(const MemoryMap& map);

  /// A block made from the span's words of `region`: listed in its pages,
  /// which are flagged.
  void Add(const MemoryRegion& region, const BlockSpan& span);
  /// The block is gone: out of its pages' lists; a page whose list
  /// empties loses its flag, so that its stores are cheap again.
  void Remove(const MemoryRegion& region, const BlockSpan& span);
  /// Forgets every block and clears every page's flag.
  void Clear(const MemoryMap& map);

  /// The numbers of the live blocks made from a word of [from, to), a
  /// stretch of one page of `region`.
  std::vector<std::int32_t> BlocksMeeting(const MemoryRegion& region, std::uint32_t from, std::uint32_t to) const;
  /// How many live blocks were made from word `index` of `region`.
  std::size_t BlocksAt(const MemoryRegion& region, std::uint32_t index) const;

  /// "" when every page of the map is flagged exactly while it lists a
  /// block and every span in a list meets its page; else what is wrong.
  /// `listed` gets every span listed, once per page.
  std::string Check(const MemoryMap& map, std::vector<BlockSpan>* listed) const;

 private:
  using Pages = std::vector<std::vector<BlockSpan>>;
  Pages& PagesOf(const MemoryRegion& region) { return region.base == 0 ? eprom_ : ram_; }
  const Pages& PagesOf(const MemoryRegion& region) const { return region.base == 0 ? eprom_ : ram_; }

  Pages eprom_, ram_;
};

}  // namespace tirrel
