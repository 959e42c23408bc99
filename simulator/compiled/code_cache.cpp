#include "compiled/code_cache.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <cstdio>

#include "compiled/block_compiler.h"
#include "compiled/block_plan.h"

namespace tirrel {

CodeCache code_cache;

namespace {

// Address space for machine code; pages are only used as code is written.
constexpr std::size_t kCodeAreaBytes = std::size_t{32} << 20;
// Room for the machine code of the largest block.
constexpr std::size_t kScratchBytes = std::size_t{512} << 10;
constexpr unsigned kMaxRebuilds = 2;
constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;

bool BlockCovers(const CompiledBlock& block, Word address) { return address - block.start < block.steps; }

}  // namespace

// A mark per word with a decoded entry: some block was made from it; and
// per page the number of live blocks made from its words.
struct CodeCache::Marks {
  struct Array {
    std::uint8_t* marks = nullptr;
    std::uint32_t size = 0;
    std::vector<std::uint32_t> blocks_in_page;
    ~Array() { std::free(marks); }
    bool Fit(std::uint32_t words) {
      if (words == size && (marks || words == 0)) return true;
      std::free(marks);
      size = words;
      marks = words ? static_cast<std::uint8_t*>(std::calloc(words, 1)) : nullptr;
      blocks_in_page.assign((words + kPageWords - 1) >> kPageShift, 0);
      return marks || words == 0;
    }
  };
  Array eprom, ram;
  Array& Of(const MemoryRegion& region) { return region.base == 0 ? eprom : ram; }
};

CodeCache::CodeCache() : enabled_(std::getenv(kNoCompileVariable) == nullptr), area_(kCodeAreaBytes) {
  WatchCode(this);
}

CodeCache::~CodeCache() { WatchCode(nullptr); }

bool CodeCache::Enabled() const { return enabled_ && HostGuestRegisters() > 0 && !area_.Refused(); }

void CodeCache::SetEnabled(bool on) {
  if (!on) ForgetAll();
  enabled_ = on;
}

std::uint8_t* CodeCache::MarksOf(const MemoryRegion& region) const {
  if (!marks_) return nullptr;
  return region.base == 0 ? marks_->eprom.marks : marks_->ram.marks;
}

bool CodeCache::HaveMarksFor(const MemoryMap& map) {
  if (!marks_) marks_ = std::make_unique<Marks>();
  return marks_->eprom.Fit(map.eprom.decoded_size) && marks_->ram.Fit(map.ram.decoded_size);
}

bool CodeCache::Covers(Word address) const {
  const MemoryMap map = CurrentMemoryMap();
  const MemoryRegion* region = map.RegionOf(address);
  if (!region || !region->HasEntry(address) || !marks_) return false;
  const std::uint8_t* const marks = MarksOf(*region);
  return marks && marks[address - region->base] != 0;
}

void CodeCache::PrepareFrame(BlockFrame& frame) const {
  frame.eprom_marks = marks_ ? marks_->eprom.marks : nullptr;
  frame.ram_marks = marks_ ? marks_->ram.marks : nullptr;
}

void CodeCache::CompileAt(const MemoryRegion& region, Word index) {
  const Word start = region.base + index;
  heat_changed_ = true;
  // A word inside a block is reached plainly where a run begins inside
  // it (runs are cut into chunks): only a start that stays hot much
  // longer gets a block of its own.
  const std::uint8_t* const marks = MarksOf(region);
  if (marks && marks[index] && deferred_.insert(start).second) {
    heat_[HeatSlot(start)] = kRetryInsideBlock;
    return;
  }
  bool falls_through = false;
  const Made made = MakeBlock(region, index, &falls_through);
  heat_[HeatSlot(start)] = made == Made::kBlock        ? 0
                           : made == Made::kNotWorthIt ? kRetryNotWorthIt
                                                       : kRetryRebuilt;
  if (made != Made::kBlock || !falls_through) return;
  // The next word runs whenever this block runs to its end: it becomes
  // hot at its next arrival, so that long straight code is compiled in
  // one pass, block after block.
  const Word after = start + Block(static_cast<std::int32_t>(blocks_.size() - 1)).steps;
  heat_[HeatSlot(after)] = kHotCount - 1;
}

CodeCache::Made CodeCache::MakeBlock(const MemoryRegion& region, Word index, bool* falls_through) {
  if (!Enabled() || region.entries[index].op == Op::kCompiled) return Made::kNotWorthIt;
  const Word start = region.base + index;
  const auto found = rebuilds_.find(start);
  if (found != rebuilds_.end() && found->second >= kMaxRebuilds) return Made::kRebuiltTooOften;
  const MemoryMap map = CurrentMemoryMap();
  if (!HaveMarksFor(map)) return Made::kNotWorthIt;
  // Memory is freed or allocated anew only with every block dropped.
  const BlockPlan plan = PlanBlock(region, index, HostGuestRegisters(), map.ram.size);
  if (!plan.WorthCompiling()) return Made::kNotWorthIt;
  if (scratch_.empty()) scratch_.resize(kScratchBytes);
  const std::size_t size = EmitBlock(plan, scratch_.data(), scratch_.size());
  if (size == 0) return Made::kNotWorthIt;
  const std::uint8_t* code = area_.Add(scratch_.data(), size);
  if (!code && !area_.Refused()) {
    // Full: start afresh. What is still hot comes back at its next
    // arrivals; the block wanted now is the first.
    ForgetAll();
    ++area_flushes_;
    code = area_.Add(scratch_.data(), size);
  }
  if (!code) {
    if (area_.Refused()) ForgetAll();
    return Made::kNotWorthIt;
  }
  const CompiledBlock block{start, plan.steps_count(), reinterpret_cast<BlockCode>(const_cast<std::uint8_t*>(code))};
  const auto number = static_cast<std::int32_t>(blocks_.size());
  blocks_.push_back(block);
  alive_.push_back(true);
  ++live_blocks_;
  std::uint8_t* const marks = MarksOf(region);
  std::fill(marks + index, marks + index + block.steps, std::uint8_t{1});
  std::vector<std::uint32_t>& blocks_in_page = marks_->Of(region).blocks_in_page;
  for (Word page = index >> kPageShift; page <= (index + block.steps - 1) >> kPageShift; ++page) {
    region.page_flags[page] |= kPageCompiled;
    ++blocks_in_page[page];
  }
  region.entries[index] = Decoded{Op::kCompiled, 0, 0, 0, number};
  ++blocks_made_;
  *falls_through = plan.FallsThrough();
  return Made::kBlock;
}

// Takes the block out: its entry runs as a plain instruction again.
void CodeCache::Unlink(const MemoryRegion& region, std::size_t number) {
  const CompiledBlock& block = blocks_[number];
  const Word first = block.start - region.base;
  Decoded& entry = region.entries[first];
  if (entry.op == Op::kCompiled && entry.imm == static_cast<std::int32_t>(number)) entry.op = Op::kUndecoded;
  std::uint8_t* const marks = MarksOf(region);
  std::fill(marks + first, marks + first + block.steps, std::uint8_t{0});
  // A page without blocks makes its stores cheap again.
  std::vector<std::uint32_t>& blocks_in_page = marks_->Of(region).blocks_in_page;
  for (Word page = first >> kPageShift; page <= (first + block.steps - 1) >> kPageShift; ++page) {
    if (--blocks_in_page[page] == 0) region.page_flags[page] &= static_cast<std::uint8_t>(~kPageCompiled);
  }
  alive_[number] = false;
  --live_blocks_;
}

// Words [from, to) of the region (indices in its decoded part) changed.
void CodeCache::ForgetEntries(const MemoryRegion& region, std::uint64_t from, std::uint64_t to) {
  to = std::min(to, std::uint64_t{region.decoded_size});
  bool dropped = false;
  Word low = 0, high = 0;  // the words of the dropped blocks
  const std::uint8_t* const page_flags = region.page_flags;
  const std::uint64_t last_page = (to - 1) >> kPageShift;
  while (from < to) {
    // Pages without flags hold nothing to forget: skip them in one go.
    const std::uint64_t page = static_cast<std::uint64_t>(
        std::find_if(page_flags + (from >> kPageShift), page_flags + last_page + 1,
                     [](std::uint8_t flags) { return flags != 0; }) -
        page_flags);
    if (page > last_page) break;
    from = std::max(from, page << kPageShift);
    const std::uint64_t page_end = std::min(to, (page + 1) << kPageShift);
    const std::uint8_t flags = region.page_flags[page];
    if (flags & kPageCompiled) {
      const std::uint8_t* const marks = MarksOf(region);
      for (std::uint64_t i = from; i < page_end; ++i) {
        if (!marks[i]) continue;
        const Word address = region.base + static_cast<Word>(i);
        for (std::size_t n = 0; n < blocks_.size(); ++n) {
          if (!alive_[n] || !BlockCovers(blocks_[n], address)) continue;
          const CompiledBlock& block = blocks_[n];
          low = dropped ? std::min(low, block.start) : block.start;
          high = dropped ? std::max(high, block.start + block.steps) : block.start + block.steps;
          dropped = true;
          Unlink(region, n);
          ++rebuilds_[block.start];
        }
      }
    }
    std::memset(static_cast<void*>(region.entries + from), 0, (page_end - from) * sizeof(Decoded));
    // A page changed as a whole holds nothing decoded any more.
    if (from == page << kPageShift && page_end == (page + 1) << kPageShift) {
      region.page_flags[page] &= static_cast<std::uint8_t>(~kPageDecoded);
    }
    from = page_end;
  }
  if (!dropped) return;
  // Blocks that share words with the dropped ones keep their marks.
  std::uint8_t* const marks = MarksOf(region);
  for (std::size_t n = 0; n < blocks_.size(); ++n) {
    const CompiledBlock& block = blocks_[n];
    if (!alive_[n] || !region.HasEntry(block.start) || block.start >= high || block.start + block.steps <= low) {
      continue;
    }
    const Word first = block.start - region.base;
    std::fill(marks + first, marks + first + block.steps, std::uint8_t{1});
  }
}

void CodeCache::WordsChanged(Word first, std::uint64_t count) {
  count = std::min(count, kAddressSpace);
  if (!pages_flagged_) return;  // nothing was decoded or compiled
  const MemoryMap map = CurrentMemoryMap();
  if (count == kAddressSpace) {
    ForgetAll();
    pages_flagged_ = false;  // the loop below clears every flag
  }
  const std::uint64_t end = std::uint64_t{first} + count;
  for (const MemoryRegion* region : {&map.eprom, &map.ram}) {
    if (!region->entries) continue;
    const std::uint64_t base = region->base;
    // The range, and its part that wrapped past the top of the address space.
    for (const auto& [from, to] : {std::pair<std::uint64_t, std::uint64_t>{first, std::min(end, kAddressSpace)},
                                   {0, end > kAddressSpace ? end - kAddressSpace : 0}}) {
      const std::uint64_t low = std::max(from, base);
      const std::uint64_t high = std::min(to, base + region->decoded_size);
      if (low < high) ForgetEntries(*region, low - base, high - base);
    }
  }
}

void CodeCache::ForgetAll() {
  rebuilds_.clear();
  deferred_.clear();
  // Starts put back for not being compiled may be compiled now.
  if (heat_changed_) std::fill(std::begin(heat_), std::end(heat_), std::int16_t{0});
  heat_changed_ = false;
  const MemoryMap map = CurrentMemoryMap();
  if (live_blocks_ != 0) {
    for (std::size_t n = 0; n < blocks_.size(); ++n) {
      if (!alive_[n]) continue;
      const MemoryRegion* region = map.RegionOf(blocks_[n].start);
      if (region && region->HasEntry(blocks_[n].start)) Unlink(*region, n);
    }
  }
  if (!blocks_.empty()) {
    if (marks_) {
      for (Marks::Array* array : {&marks_->eprom, &marks_->ram}) {
        std::fill(array->blocks_in_page.begin(), array->blocks_in_page.end(), 0u);
      }
    }
    for (const MemoryRegion* region : {&map.eprom, &map.ram}) {
      if (!region->page_flags) continue;
      for (Word page = 0; page < (region->decoded_size + kPageWords - 1) >> kPageShift; ++page) {
        region->page_flags[page] &= static_cast<std::uint8_t>(~kPageCompiled);
      }
    }
  }
  blocks_.clear();
  alive_.clear();
  live_blocks_ = 0;
  area_.Empty();
}

}  // namespace tirrel
