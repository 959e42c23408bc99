// The history of a run for step back: snapshots of the deterministic
// machine at step counts since the launch; any earlier state is the
// latest snapshot before it replayed forward. Memory is kept in pages
// shared between snapshots while they are equal, so a snapshot costs
// only the pages that changed since the one before.
//
// A snapshot is taken at most every kFirstSnapshotDistance steps, and
// not before the run since the last one took twenty times as long as
// taking it did, so that snapshots cost a twentieth of a run at most and
// a replay of the steps between two takes about as long as that run.
//
// The history is bounded: beyond kMaxHistoryBytes every other snapshot
// goes (never the first nor one taken after an edit of the state) and
// the distance between snapshots doubles, so the whole run back to the
// launch stays reachable and only the replay gets longer.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "machine/core.h"

namespace dap {

using dlx::Word;

inline constexpr std::size_t kMaxHistoryBytes = std::size_t{256} << 20;
inline constexpr std::uint64_t kFirstSnapshotDistance = std::uint64_t{1} << 20;
inline constexpr unsigned kPageWordsShift = 12;

/// What besides the simulator's state a snapshot must bring back.
struct CallFrame {
  Word return_address;
};

class History {
 public:
  /// `bound`: the bytes the history may hold; `run_per_take`: how many
  /// times as long as a snapshot the run before the next one lasts (tests
  /// lower both).
  explicit History(std::size_t bound = kMaxHistoryBytes, int run_per_take = 20);
  ~History();
  History(const History&) = delete;
  History& operator=(const History&) = delete;

  /// Forgets everything and keeps the state now as the start.
  void Start(const std::vector<CallFrame>& calls);
  /// The state was edited at `time`: what came after no longer follows.
  void Edited(std::uint64_t time, const std::vector<CallFrame>& calls);
  /// Takes a snapshot when the last one before `time` is far enough back.
  void MaybeSnapshot(std::uint64_t time, const std::vector<CallFrame>& calls);
  /// Brings back the latest snapshot at or before `time`; returns its time.
  std::uint64_t RestoreBefore(std::uint64_t time, std::vector<CallFrame>* calls);
  /// The times of the snapshots, oldest first.
  std::vector<std::uint64_t> Times() const;

  std::size_t Bytes() const;
  std::uint64_t Distance() const { return distance_; }

 private:
  struct Page;
  struct Snapshot;
  std::unique_ptr<Snapshot> Take(std::uint64_t time, bool pinned, const std::vector<CallFrame>& calls);
  void Insert(std::unique_ptr<Snapshot> snapshot);
  void Thin();
  const Snapshot* LatestAtOrBefore(std::uint64_t time) const;

  std::vector<std::unique_ptr<Snapshot>> snapshots_;  // by time
  std::size_t bound_;
  int run_per_take_;
  std::uint64_t distance_ = kFirstSnapshotDistance;
  std::chrono::steady_clock::time_point last_taken_{};
  std::chrono::steady_clock::duration take_cost_{};
};

}  // namespace dap
