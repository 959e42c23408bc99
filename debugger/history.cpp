/*
 * Saves whole states of the simulator and brings them back. Take copies the machine, the call
 * frames and the memory pages, sharing pages that equal those of the snapshot before; Insert files
 * the result by time and lets Thin drop snapshots when Bytes passes the bound. RestoreBefore
 * writes a state back and returns its time, from which the caller has to replay. The simulator's
 * state is global and so is live_pages, so all History objects work on the same machine and page
 * count. Start has to come before RestoreBefore, which needs a snapshot to go back to.
 */
#include "history.h"

#include <algorithm>
#include <cstring>

#include "compiled/code_cache.h"
#include "machine/memory.h"

namespace dap {
namespace {

constexpr std::size_t kPageWords = std::size_t{1} << kPageWordsShift;
constexpr std::size_t kPageBytes = kPageWords * sizeof(Word);

// Pages alive in all snapshots, for the bound.
std::size_t live_pages = 0;

// The stored words of memory in pages: the EPROM, then the RAM.
struct MemoryPages {
  // Rounds up, so a RAM that ends within a page still gets a last, shorter page.
  std::size_t count() const { return (tirrel::kEpromWords + tirrel::ramsize + kPageWords - 1) / kPageWords; }
  // The page's first word and its length.
  static Word* Words(std::size_t page, std::size_t* length) {
    // The numbering relies on the EPROM filling whole pages: page numbers from eprom_pages on
    // count from the start of the RAM.
    const std::size_t eprom_pages = tirrel::kEpromWords / kPageWords;
    if (page < eprom_pages) {
      *length = kPageWords;
      return tirrel::eprom + page * kPageWords;
    }
    const std::size_t first = (page - eprom_pages) * kPageWords;
    *length = std::min(kPageWords, std::size_t{tirrel::ramsize} - first);
    return tirrel::ram + first;
  }
  // The simulator's address of the page's first word, as the code cache needs it. With two EPROM
  // pages, page 3 is kRamBase + 4096.
  static Word Address(std::size_t page) {
    const std::size_t eprom_pages = tirrel::kEpromWords / kPageWords;
    if (page < eprom_pages) return static_cast<Word>(page * kPageWords);
    return tirrel::kRamBase + static_cast<Word>((page - eprom_pages) * kPageWords);
  }
};

// Untouched memory is all zero bits (every word $ffffffff): such a page is
// kept as no page at all.
bool IsBlank(const Word* words, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (words[i] != 0) return false;
  }
  return true;
}

}  // namespace

struct History::Page {
  std::vector<Word> words;
  // Counting in the constructor and destructor makes a shared page count once, however many
  // snapshots hold it. Pages must be shared by pointer: a copied Page would lower the count at its
  // end without having raised it.
  explicit Page(const Word* from, std::size_t length) : words(from, from + length) { ++live_pages; }
  ~Page() { --live_pages; }
  bool Equals(const Word* other, std::size_t length) const {
    return words.size() == length && std::memcmp(words.data(), other, length * sizeof(Word)) == 0;
  }
};

struct History::Snapshot {
  std::uint64_t time;
  bool pinned;
  tirrel::MachineState machine;
  std::vector<CallFrame> calls;
  std::vector<std::shared_ptr<const Page>> pages;  // null: blank
};

History::History(std::size_t bound, int run_per_take) : bound_(bound), run_per_take_(run_per_take) {}
// Defined here because destroying the snapshots needs the full type of Snapshot, which the header
// only declares.
History::~History() = default;

std::unique_ptr<History::Snapshot> History::Take(std::uint64_t time, bool pinned,
                                                 const std::vector<CallFrame>& calls) {
  // For now this is the moment the taking began; Insert subtracts it to get the cost. So Insert
  // has to follow Take directly.
  last_taken_ = std::chrono::steady_clock::now();
  auto snapshot = std::make_unique<Snapshot>();
  snapshot->time = time;
  snapshot->pinned = pinned;
  snapshot->machine = tirrel::machine;
  snapshot->calls = calls;
  const Snapshot* before = LatestAtOrBefore(time);
  const MemoryPages memory;
  snapshot->pages.resize(memory.count());
  for (std::size_t page = 0; page < snapshot->pages.size(); ++page) {
    std::size_t length = 0;
    const Word* words = MemoryPages::Words(page, &length);
    const std::shared_ptr<const Page>* earlier =
        before && page < before->pages.size() ? &before->pages[page] : nullptr;
    // An equal page is shared, a blank one stays null, and only the rest are copied.
    if (earlier && *earlier && (*earlier)->Equals(words, length)) {
      snapshot->pages[page] = *earlier;
    } else if (!IsBlank(words, length)) {
      snapshot->pages[page] = std::make_shared<const Page>(words, length);
    }
  }
  return snapshot;
}

void History::Insert(std::unique_ptr<Snapshot> snapshot) {
  const auto now = std::chrono::steady_clock::now();
  // Measured before Thin runs, so the cost of dropping snapshots does not count as the cost of
  // taking one.
  take_cost_ = now - last_taken_;
  last_taken_ = now;
  // upper_bound puts a snapshot after those of the same time, and LatestAtOrBefore then finds the
  // newest of them.
  const auto at = std::upper_bound(snapshots_.begin(), snapshots_.end(), snapshot->time,
                                   [](std::uint64_t time, const std::unique_ptr<Snapshot>& s) { return time < s->time; });
  snapshots_.insert(at, std::move(snapshot));
  if (Bytes() > bound_) Thin();
}

// The snapshot at time 0 is pinned, so Thin cannot drop it and every later time has one at or
// before it.
void History::Start(const std::vector<CallFrame>& calls) {
  snapshots_.clear();
  distance_ = kFirstSnapshotDistance;
  Insert(Take(0, true, calls));
}

void History::Edited(std::uint64_t time, const std::vector<CallFrame>& calls) {
  while (!snapshots_.empty() && snapshots_.back()->time >= time) snapshots_.pop_back();
  // Pinned because a replay from an earlier snapshot would not repeat the edit. The loop above
  // also drops a snapshot of the same time, as it holds the state before the edit; at time 0 that
  // replaces the start.
  Insert(Take(time, true, calls));
}

void History::MaybeSnapshot(std::uint64_t time, const std::vector<CallFrame>& calls) {
  const Snapshot* before = LatestAtOrBefore(time);
  if (before && time - before->time < distance_) return;
  // If the last snapshot took 5 ms and run_per_take_ is 20, at least 100 ms must pass before the
  // next one.
  if (std::chrono::steady_clock::now() - last_taken_ < take_cost_ * run_per_take_) return;
  // A later snapshot is still there when this part was replayed.
  const auto later = std::upper_bound(snapshots_.begin(), snapshots_.end(), time,
                                      [](std::uint64_t t, const std::unique_ptr<Snapshot>& s) { return t < s->time; });
  // Replaying must not fill a stretch that is already covered: a snapshot less than distance_
  // ahead will do.
  if (later != snapshots_.end() && (*later)->time - time < distance_) return;
  Insert(Take(time, false, calls));
}

void History::Thin() {
  while (Bytes() > bound_) {
    std::vector<std::unique_ptr<Snapshot>> kept;
    // The first unpinned snapshot stays and the second goes: of 0 (pinned), 1, 2, 3 and 4, the
    // snapshots 0, 1 and 3 remain.
    bool drop = false;  // every other snapshot that is not pinned
    for (auto& snapshot : snapshots_) {
      if (snapshot->pinned) {
        kept.push_back(std::move(snapshot));
        continue;
      }
      if (!drop) kept.push_back(std::move(snapshot));
      drop = !drop;
    }
    // Compared before snapshots_ is replaced, while it still has its old size. If nothing could
    // go, another round would not help, and the loop has to end although the bound is still
    // exceeded.
    const bool dropped_none = kept.size() == snapshots_.size();
    // The dropped snapshots die with the old list, which lowers live_pages for the next test of
    // the bound. Pages that a kept snapshot shares stay alive.
    snapshots_ = std::move(kept);
    distance_ *= 2;
    if (dropped_none) break;
  }
}

// upper_bound finds the first later snapshot; the one before it is the answer, and nullptr means
// that all are later or there are none.
const History::Snapshot* History::LatestAtOrBefore(std::uint64_t time) const {
  const auto after = std::upper_bound(snapshots_.begin(), snapshots_.end(), time,
                                      [](std::uint64_t t, const std::unique_ptr<Snapshot>& s) { return t < s->time; });
  return after == snapshots_.begin() ? nullptr : std::prev(after)->get();
}

std::uint64_t History::RestoreBefore(std::uint64_t time, std::vector<CallFrame>* calls) {
  const Snapshot* snapshot = LatestAtOrBefore(time);
  tirrel::machine = snapshot->machine;
  *calls = snapshot->calls;
  const MemoryPages memory;
  for (std::size_t page = 0; page < memory.count() && page < snapshot->pages.size(); ++page) {
    std::size_t length = 0;
    Word* words = MemoryPages::Words(page, &length);
    const Page* kept = snapshot->pages[page].get();
    // Pages that already match are left alone, which saves the copy and keeps the code cached for
    // them.
    if (kept ? kept->Equals(words, length) : IsBlank(words, length)) continue;
    if (kept) {
      std::memcpy(words, kept->words.data(), length * sizeof(Word));
    } else {
      std::memset(words, 0, length * sizeof(Word));
    }
    // What was decoded or compiled from these words is no longer true.
    tirrel::code_cache.WordsChanged(MemoryPages::Address(page), length);
  }
  return snapshot->time;
}

std::vector<std::uint64_t> History::Times() const {
  std::vector<std::uint64_t> times;
  for (const auto& snapshot : snapshots_) times.push_back(snapshot->time);
  return times;
}

std::size_t History::Bytes() const {
  // Each snapshot has its own table of page pointers, taken to be as long as the first one's;
  // blank pages cost only their null pointer.
  const std::size_t table = snapshots_.empty() ? 0 : snapshots_.front()->pages.size() * sizeof(std::shared_ptr<const Page>);
  // An estimate: a short last page counts as a full one, and the machine state and call frames are
  // left out.
  return live_pages * kPageBytes + snapshots_.size() * table;
}

}  // namespace dap
