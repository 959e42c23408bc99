// When each main source is due for an assembly, and what the last
// assembly of each found: the diagnostics by file and the addresses.
#pragma once

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "answers.h"
#include "assembly.h"

namespace lsp {

using Clock = std::chrono::steady_clock;

struct StoredRun {
  std::map<std::string, std::vector<AssemblerDiagnostic>> by_path;
  AddressTable addresses;
  std::map<std::string, long> versions;  ///< of the open documents' texts the run read
};

class AssemblySchedule {
 public:
  /// The main source is due at `when` (a later call moves it).
  void Due(const std::string& main, Clock::time_point when) { due_[main] = when; }
  void Drop(const std::string& main) { due_.erase(main); }
  /// Milliseconds until an assembly is due (0: now), or -1 for none.
  int MillisecondsUntilWork() const;
  /// Takes the main source due first off the list, if one is due by now;
  /// empty when none is.
  std::string TakeDue();

  /// Keeps what an assembly of `main` found; returns the files whose
  /// diagnostics may have changed (the main source's among them).
  std::set<std::string> Store(const std::string& main, StoredRun run);
  /// Forgets a main source's results; returns the files they were for.
  std::set<std::string> Forget(const std::string& main);
  std::vector<std::string> StoredMains() const;
  /// The addresses of the last assembly of `main` (none when there was none).
  const AddressTable& AddressesOf(const std::string& main) const;
  /// The newest version of `path` that a stored run read, or -1.
  long VersionRead(const std::string& path) const;
  /// Every stored diagnostic of `path`, from the runs of every main source.
  std::vector<const AssemblerDiagnostic*> DiagnosticsOf(const std::string& path) const;

 private:
  std::map<std::string, Clock::time_point> due_;
  std::map<std::string, StoredRun> runs_;
};

}  // namespace lsp
