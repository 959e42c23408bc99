#include "compiled/code_cache.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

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

BlockSpan SpanOf(const MemoryRegion& region, std::int32_t number, const CompiledBlock& block) {
  const Word first = block.start - region.base;
  return {number, first, first + block.steps};
}

std::string Hex(Word value) {
  char text[12];
  std::snprintf(text, sizeof text, "$%08x", static_cast<unsigned>(value));
  return text;
}

}  // namespace

CodeCache::CodeCache() : enabled_(std::getenv(kNoCompileVariable) == nullptr), area_(kCodeAreaBytes) {
  WatchCode(this);
}

CodeCache::~CodeCache() { WatchCode(nullptr); }

bool CodeCache::Enabled() const { return enabled_ && HostGuestRegisters() > 0 && !area_.Refused(); }

void CodeCache::SetEnabled(bool on) {
  if (!on) ForgetAll();
  enabled_ = on;
}

std::size_t CodeCache::BlocksAt(Word address) const {
  const MemoryMap map = CurrentMemoryMap();
  const MemoryRegion* region = map.RegionOf(address);
  if (!region || !region->HasEntry(address)) return 0;
  return cover_.BlocksAt(*region, address - region->base);
}

bool CodeCache::StoreMeetsCode(const CodeCache* cache, Word address) { return cache->BlocksAt(address) != 0; }

void CodeCache::PrepareFrame(BlockFrame& frame) const {
  frame.cache = this;
  frame.store_meets_code = &StoreMeetsCode;
}

void CodeCache::CompileAt(const MemoryRegion& region, Word index) {
  const Word start = region.base + index;
  heat_changed_ = true;
  // A word inside a block is reached plainly where a run begins inside
  // it (runs are cut into chunks): only a start that stays hot much
  // longer gets a block of its own.
  if (cover_.BlocksAt(region, index) != 0 && deferred_.insert(start).second) {
    heat_[HeatSlot(start)] = kRetryInsideBlock;
    return;
  }
  Word next_start = 0;
  const Made made = MakeBlock(region, index, &next_start);
  heat_[HeatSlot(start)] = made == Made::kBlock        ? 0
                           : made == Made::kNotWorthIt ? kRetryNotWorthIt
                                                       : kRetryRebuilt;
  // The next word runs whenever this block runs to its end: it becomes
  // hot at its next arrival, so that long straight code is compiled in
  // one pass, block after block.
  if (made == Made::kBlock && next_start != start) heat_[HeatSlot(next_start)] = kHotCount - 1;
}

// With a block made, `next_start` is the word after it when control falls
// through its end, else its own start.
CodeCache::Made CodeCache::MakeBlock(const MemoryRegion& region, Word index, Word* next_start) {
  if (!Enabled() || region.entries[index].op == Op::kCompiled) return Made::kNotWorthIt;
  const Word start = region.base + index;
  const auto found = rebuilds_.find(start);
  if (found != rebuilds_.end() && found->second >= kMaxRebuilds) return Made::kRebuiltTooOften;
  const MemoryMap map = CurrentMemoryMap();
  if (live_blocks_ == 0 && !cover_.Fit(map)) return Made::kNotWorthIt;
  // Memory is freed or allocated anew only with every block dropped.
  BlockPlan plan = PlanBlock(region, index, HostGuestRegisters(), map.ram.size);
  plan.tests_bases_on_entry = tested_each_.count(start) == 0;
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
    if (!cover_.Fit(map)) return Made::kNotWorthIt;
    code = area_.Add(scratch_.data(), size);
  }
  if (!code) {
    if (area_.Refused()) ForgetAll();
    return Made::kNotWorthIt;
  }
  const CompiledBlock block{start, plan.steps_count(), reinterpret_cast<BlockCode>(const_cast<std::uint8_t*>(code)),
                            static_cast<std::uint32_t>(size)};
  Link(region, block);
  *next_start = plan.FallsThrough() ? plan.after() : start;
  return Made::kBlock;
}

// Puts the block in: a number, its pages' lists, its start entry.
std::int32_t CodeCache::Link(const MemoryRegion& region, const CompiledBlock& block) {
  std::int32_t number;
  if (free_numbers_.empty()) {
    number = static_cast<std::int32_t>(blocks_.size());
    blocks_.push_back(block);
  } else {
    number = free_numbers_.back();
    free_numbers_.pop_back();
    blocks_[static_cast<std::size_t>(number)] = block;
  }
  ++live_blocks_;
  ++blocks_made_;
  cover_.Add(region, SpanOf(region, number, block));
  region.entries[block.start - region.base] = Decoded{Op::kCompiled, 0, 0, 0, number};
  return number;
}

// Takes the block out: its entry runs as a plain instruction again, its
// code's room and its number are free.
void CodeCache::Unlink(const MemoryRegion& region, std::int32_t number) {
  CompiledBlock& block = blocks_[static_cast<std::size_t>(number)];
  Decoded& entry = region.entries[block.start - region.base];
  if (entry.op == Op::kCompiled && entry.imm == number) entry.op = Op::kUndecoded;
  cover_.Remove(region, SpanOf(region, number, block));
  area_.Release(reinterpret_cast<const std::uint8_t*>(block.code), block.code_bytes);
  block.code = nullptr;
  free_numbers_.push_back(number);
  --live_blocks_;
}

// A base the block tests on entry was outside the RAM or in a page with
// code: the block goes, and its start is compiled at its next arrival into
// one that tests each access.
void CodeCache::CompileAgainTestingEachAccess(Word start) {
  const MemoryMap map = CurrentMemoryMap();
  const MemoryRegion* region = map.RegionOf(start);
  if (!region || !region->HasEntry(start)) return;
  const Decoded& entry = region->entries[start - region->base];
  if (entry.op != Op::kCompiled) return;
  Unlink(*region, entry.imm);
  ++entry_tests_failed_;
  tested_each_.insert(start);
  heat_[HeatSlot(start)] = kHotCount - 1;
  heat_changed_ = true;
}

// Words [from, to) of the region (indices in its decoded part) changed.
void CodeCache::ForgetEntries(const MemoryRegion& region, std::uint64_t from, std::uint64_t to) {
  to = std::min(to, std::uint64_t{region.decoded_size});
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
    if (region.page_flags[page] & kPageCompiled) {
      for (const std::int32_t number :
           cover_.BlocksMeeting(region, static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(page_end))) {
        ++rebuilds_[blocks_[static_cast<std::size_t>(number)].start];
        Unlink(region, number);
      }
    }
    std::memset(static_cast<void*>(region.entries + from), 0, (page_end - from) * sizeof(Decoded));
    // A page changed as a whole holds nothing decoded any more.
    if (from == page << kPageShift && page_end == (page + 1) << kPageShift) {
      region.page_flags[page] &= static_cast<std::uint8_t>(~kPageDecoded);
    }
    from = page_end;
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
  tested_each_.clear();
  // Starts put back for not being compiled may be compiled now.
  if (heat_changed_) std::fill(std::begin(heat_), std::end(heat_), std::int16_t{0});
  heat_changed_ = false;
  const MemoryMap map = CurrentMemoryMap();
  for (std::size_t n = 0; n < blocks_.size() && live_blocks_ != 0; ++n) {
    if (!blocks_[n].code) continue;
    const MemoryRegion* region = map.RegionOf(blocks_[n].start);
    if (region && region->HasEntry(blocks_[n].start)) Unlink(*region, static_cast<std::int32_t>(n));
  }
  if (!blocks_.empty()) cover_.Clear(map);
  blocks_.clear();
  free_numbers_.clear();
  live_blocks_ = 0;
  area_.Empty();
}

// Every compiled entry of a flagged page names a live block that starts there.
std::string CodeCache::CheckEntries(const MemoryMap& map) const {
  for (const MemoryRegion* region : {&map.eprom, &map.ram}) {
    if (!region->page_flags) continue;
    for (std::uint32_t page = 0; page < (region->decoded_size + kPageWords - 1) >> kPageShift; ++page) {
      if (region->page_flags[page] == 0) continue;
      const std::uint32_t end = std::min(region->decoded_size, (page + 1) << kPageShift);
      for (std::uint32_t index = page << kPageShift; index < end; ++index) {
        const Decoded& entry = region->entries[index];
        if (entry.op != Op::kCompiled) continue;
        const auto number = static_cast<std::size_t>(entry.imm);
        if (number >= blocks_.size() || !blocks_[number].code || blocks_[number].start != region->base + index) {
          return "the compiled entry at " + Hex(region->base + index) + " names block " +
                 std::to_string(entry.imm) + ", which does not start there";
        }
      }
    }
  }
  return "";
}

std::string CodeCache::CheckInvariants() const {
  const MemoryMap map = CurrentMemoryMap();
  std::vector<BlockSpan> listed;
  std::string wrong = cover_.Check(map, &listed);
  if (wrong.empty()) wrong = CheckEntries(map);
  if (!wrong.empty()) return wrong;
  std::size_t live = 0;
  for (std::size_t n = 0; n < blocks_.size(); ++n) {
    const CompiledBlock& block = blocks_[n];
    const auto number = static_cast<std::int32_t>(n);
    const auto named = [number](const BlockSpan& span) { return span.number == number; };
    if (!block.code) {
      if (std::any_of(listed.begin(), listed.end(), named)) return "free block number " + std::to_string(n) + " is listed";
      continue;
    }
    ++live;
    const MemoryRegion* region = map.RegionOf(block.start);
    if (!region || block.steps == 0 || block.start - region->base + std::uint64_t{block.steps} > region->decoded_size) {
      return "block " + std::to_string(n) + " at " + Hex(block.start) + " lies outside the decoded words";
    }
    const Decoded& entry = region->entries[block.start - region->base];
    if (entry.op != Op::kCompiled || entry.imm != number) {
      return "block " + std::to_string(n) + " at " + Hex(block.start) + " has no compiled entry at its start";
    }
    const BlockSpan span = SpanOf(*region, number, block);
    const auto pages = static_cast<std::ptrdiff_t>(((span.end - 1) >> kPageShift) - (span.first >> kPageShift) + 1);
    if (std::count(listed.begin(), listed.end(), span) != pages ||
        std::count_if(listed.begin(), listed.end(), named) != pages) {
      return "block " + std::to_string(n) + " at " + Hex(block.start) + " is not listed once in each of its pages";
    }
  }
  if (live != live_blocks_) return "the count of live blocks is " + std::to_string(live_blocks_) + ", not " + std::to_string(live);
  if (area_.used() > area_.limit()) return "the code area's use passed its limit";
  return "";
}

}  // namespace tirrel
