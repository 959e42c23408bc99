/*
 * Keeps two separate maps keyed by main source: when each is due for an assembly, and what its
 * last run found. An event loop can wait for MillisecondsUntilWork, take a main with TakeDue and
 * hand the outcome to Store. Taking a main off the due list leaves its stored run alone, so
 * lookups go on answering from it until Store or Forget.
 */
#include "assembly_schedule.h"

#include <algorithm>

namespace lsp {

int AssemblySchedule::MillisecondsUntilWork() const {
  if (due_.empty()) return -1;
  Clock::time_point first = due_.begin()->second;
  for (const auto& entry : due_) first = std::min(first, entry.second);
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(first - Clock::now()).count();
  // The cast drops the fraction: 2.7 ms left counts as 2, and the added 1 makes it 3, so the wait
  // does not end before the due time.
  return left <= 0 ? 0 : static_cast<int>(left) + 1;
}

std::string AssemblySchedule::TakeDue() {
  const Clock::time_point now = Clock::now();
  auto next = due_.end();
  for (auto entry = due_.begin(); entry != due_.end(); ++entry)
    if (entry->second <= now && (next == due_.end() || entry->second < next->second)) next = entry;
  if (next == due_.end()) return std::string();
  std::string main = next->first;
  due_.erase(next);
  return main;
}

std::set<std::string> AssemblySchedule::Store(const std::string& main, StoredRun run) {
  // Files of the previous run count as touched too: if it had a list for a file and the new run
  // has none, that file is still returned and its old diagnostics can be cleared.
  std::set<std::string> touched = Forget(main);
  run.by_path[main];  // the main source's list is published even when empty
  for (const auto& entry : run.by_path) touched.insert(entry.first);
  runs_[main] = std::move(run);
  return touched;
}

std::set<std::string> AssemblySchedule::Forget(const std::string& main) {
  std::set<std::string> touched;
  auto found = runs_.find(main);
  if (found == runs_.end()) return touched;
  for (const auto& entry : found->second.by_path) touched.insert(entry.first);
  runs_.erase(found);
  return touched;
}

std::vector<std::string> AssemblySchedule::StoredMains() const {
  std::vector<std::string> mains;
  for (const auto& entry : runs_) mains.push_back(entry.first);
  return mains;
}

// The reference points into the stored run, so a later Store or Forget of the same main ends its
// use.
const AddressTable& AssemblySchedule::AddressesOf(const std::string& main) const {
  static const AddressTable kNone;
  auto found = runs_.find(main);
  return found == runs_.end() ? kNone : found->second.addresses;
}

long AssemblySchedule::VersionRead(const std::string& path) const {
  long newest = -1;
  for (const auto& run : runs_) {
    auto found = run.second.versions.find(path);
    if (found != run.second.versions.end()) newest = std::max(newest, found->second);
  }
  return newest;
}

// The pointers lead into the stored runs and last only until the run they came from is replaced or
// forgotten. A file that two main sources include yields the diagnostics of both runs, duplicates
// kept.
std::vector<const AssemblerDiagnostic*> AssemblySchedule::DiagnosticsOf(const std::string& path) const {
  std::vector<const AssemblerDiagnostic*> found;
  for (const auto& run : runs_) {
    auto list = run.second.by_path.find(path);
    if (list == run.second.by_path.end()) continue;
    for (const AssemblerDiagnostic& diagnostic : list->second) found.push_back(&diagnostic);
  }
  return found;
}

}  // namespace lsp
