/*
 * Lists each block's full span in every page it touches, so that a question about one word, or a
 * stretch of one page, reads a single list. Fit must size the two tables before Add indexes them,
 * and Remove needs a span equal to the one added. Add, Remove and Clear keep the kPageCompiled
 * bits in step with the lists; Check compares the two.
 */
#include "compiled/block_cover.h"

#include <algorithm>
#include <new>

namespace tirrel {
namespace {

// Rounds up: 257 words take 2 pages, 0 words take none.
std::uint32_t PagesFor(std::uint32_t words) { return (words + kPageWords - 1) >> kPageShift; }
std::uint32_t FirstPage(const BlockSpan& span) { return span.first >> kPageShift; }
// `end` is exclusive: [250, 256) stays in page 0, [250, 257) reaches page 1. The span must not be
// empty, since an `end` of 0 would wrap.
std::uint32_t LastPage(const BlockSpan& span) { return (span.end - 1) >> kPageShift; }

}  // namespace

bool BlockCover::Fit(const MemoryMap& map) {
  try {
    eprom_.resize(PagesFor(map.eprom.decoded_size));
    ram_.resize(PagesFor(map.ram.decoded_size));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void BlockCover::Add(const MemoryRegion& region, const BlockSpan& span) {
  Pages& pages = PagesOf(region);
  for (std::uint32_t page = FirstPage(span); page <= LastPage(span); ++page) {
    pages[page].push_back(span);
    region.page_flags[page] |= kPageCompiled;
  }
}

void BlockCover::Remove(const MemoryRegion& region, const BlockSpan& span) {
  Pages& pages = PagesOf(region);
  for (std::uint32_t page = FirstPage(span); page <= LastPage(span); ++page) {
    std::vector<BlockSpan>& list = pages[page];
    // The span must be listed here, as erasing end() is undefined; the match is on number, first
    // and end together.
    list.erase(std::find(list.begin(), list.end(), span));
    // The mask takes away this one bit and leaves the page's other flags as they are.
    if (list.empty()) region.page_flags[page] &= static_cast<std::uint8_t>(~kPageCompiled);
  }
}

void BlockCover::Clear(const MemoryMap& map) {
  for (const MemoryRegion* region : {&map.eprom, &map.ram}) {
    Pages& pages = PagesOf(*region);
    for (std::uint32_t page = 0; page < pages.size(); ++page) {
      if (pages[page].empty()) continue;
      pages[page].clear();
      if (region->page_flags) region->page_flags[page] &= static_cast<std::uint8_t>(~kPageCompiled);
    }
  }
}

std::vector<std::int32_t> BlockCover::BlocksMeeting(const MemoryRegion& region, std::uint32_t from,
                                                    std::uint32_t to) const {
  std::vector<std::int32_t> numbers;
  // Reads only the page of `from`, so `to` must not pass that page's end. The numbers are copied
  // out because ForgetEntries unlinks these blocks as it goes through them, which changes this
  // list.
  for (const BlockSpan& span : PagesOf(region)[from >> kPageShift]) {
    if (span.Meets(from, to)) numbers.push_back(span.number);
  }
  return numbers;
}

std::size_t BlockCover::BlocksAt(const MemoryRegion& region, std::uint32_t index) const {
  const Pages& pages = PagesOf(region);
  // Before the first Fit the tables are empty, and the answer is 0.
  if ((index >> kPageShift) >= pages.size()) return 0;
  const std::vector<BlockSpan>& list = pages[index >> kPageShift];
  return static_cast<std::size_t>(
      std::count_if(list.begin(), list.end(), [index](const BlockSpan& span) { return span.Holds(index); }));
}

std::string BlockCover::Check(const MemoryMap& map, std::vector<BlockSpan>* listed) const {
  for (const MemoryRegion* region : {&map.eprom, &map.ram}) {
    const Pages& pages = PagesOf(*region);
    if (!region->page_flags) {
      if (!pages.empty() && std::any_of(pages.begin(), pages.end(), [](const auto& l) { return !l.empty(); })) {
        return "blocks listed in a region without memory";
      }
      continue;
    }
    for (std::uint32_t page = 0; page < PagesFor(region->decoded_size); ++page) {
      const bool flagged = (region->page_flags[page] & kPageCompiled) != 0;
      // A page beyond the fitted table counts as one without blocks.
      const bool has_blocks = page < pages.size() && !pages[page].empty();
      if (flagged != has_blocks) {
        return "page " + std::to_string(page) + " at $" + std::to_string(region->base) +
               (flagged ? " is flagged without a block" : " lists blocks without its flag");
      }
      if (!has_blocks) continue;
      for (const BlockSpan& span : pages[page]) {
        if (span.first >= span.end || span.end > region->decoded_size ||
            !span.Meets(page << kPageShift, (page + 1) << kPageShift)) {
          return "block " + std::to_string(span.number) + " listed in page " + std::to_string(page) +
                 " which it does not cover";
        }
        // A span over two pages is added twice; CheckInvariants compares that count with the pages
        // the block covers.
        listed->push_back(span);
      }
    }
  }
  return "";
}

}  // namespace tirrel
