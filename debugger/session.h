// The debugged machine: the simulator's own core, memory and run loop,
// one program at a time. Forward motions run in slices, so that the
// caller can read requests between them (pause); stepping back restores
// a snapshot of the history and replays the deterministic machine.
//
// Every subroutine call is seen: the addresses of JALR words and the
// return addresses of the calls still open stop the fast run, so the
// calls are exact (for code that does not write new JALR words).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "breakpoints.h"
#include "history.h"
#include "program_labels.h"
#include "run/stop_marks.h"
#include "source_map.h"

namespace dap {

using tirrel::StopMarks;

enum class StopReason {
  kEntry, kStep, kBreakpoint, kFunctionBreakpoint, kInstructionBreakpoint, kDataBreakpoint, kPause, kFinalLoop, kStart
};

struct Stop {
  StopReason reason = StopReason::kStep;
  std::string description;
  std::vector<int> hit_ids;
};

struct LaunchOptions {
  std::string program;
  std::optional<std::string> labels;
  /// The code file loaded before the program; without one eprom.cod of
  /// the working folder when there is one.
  std::optional<std::string> eprom;
  /// Where a source's includes are looked for after its own folder.
  std::vector<std::string> include_folders;
};

/// The deepest call stack kept; deeper calls forget the outermost.
inline constexpr std::size_t kMaxCalls = 4096;

class Session {
 public:
  /// Allocates the simulated memory; false when it cannot be had.
  bool Prepare();
  /// Loads the program on a cleared machine; the loader's lines go to
  /// `output`, the reason of a failure to `error`.
  bool Launch(const LaunchOptions& options, std::string* output, std::string* error);
  bool Launched() const { return launched_; }

  const ProgramLabels& Labels() const { return labels_; }
  const SourceMap& Sources() const { return sources_; }
  ProgramLabels& MutableLabels() { return labels_; }
  Breakpoints& GetBreakpoints() { return breakpoints_; }
  /// After any change of the breakpoints.
  void BreakpointsChanged() { marks_dirty_ = true; }

  enum class Motion { kContinue, kStepIn, kNext, kStepOut };
  /// Starts a forward motion; a continue at the start of a session tests
  /// the breakpoints at pc before its first step (`check_first`).
  void Begin(Motion motion, bool check_first = false);
  bool Moving() const { return moving_; }
  /// Runs the motion on for at most `budget` steps and not much past
  /// `deadline`; the stop once it ended.
  std::optional<Stop> Advance(std::uint64_t budget, std::chrono::steady_clock::time_point deadline);
  Stop Pause();

  Stop StepBack();
  Stop ReverseContinue();

  /// Registers or memory were set by the client.
  void Edited();

  std::uint64_t Time() const { return time_; }
  /// The machine as it was before the last motion.
  const tirrel::MachineState& Previous() const { return previous_; }
  const std::vector<CallFrame>& Calls() const { return calls_; }
  const History& GetHistory() const { return history_; }

 private:
  struct Stepped {
    bool halted = false;
    bool wrote_watched = false;
    Word address = 0, old_value = 0, new_value = 0;
  };
  bool LoadSource(const LaunchOptions& options, std::string* output, std::string* error);
  Stepped StepOnce();
  bool RunFast(std::uint64_t limit, const StopMarks& marks);
  void Arrive();
  void Call(Word return_address);
  std::optional<Stop> BreakpointStop(bool count_hits);
  bool MotionDone() const;
  void RefreshMarks();
  void ScanJalrSites();
  void RestoreTo(std::uint64_t time);
  void Replay(std::uint64_t time);
  struct Found;
  void ScanSegment(std::uint64_t from, std::uint64_t to, std::uint64_t before, Found* found);
  Stop DataStop(const Stepped& stepped) const;

  bool prepared_ = false;
  bool launched_ = false;
  ProgramLabels labels_;
  SourceMap sources_;
  Breakpoints breakpoints_;
  History history_;
  std::uint64_t time_ = 0;
  std::vector<CallFrame> calls_;
  std::vector<Word> jalr_sites_;
  StopMarks marks_;         // breakpoints, JALR words and open return addresses
  StopMarks replay_marks_;  // the same without the breakpoints
  bool marks_dirty_ = true;
  tirrel::MachineState previous_{};

  bool moving_ = false;
  Motion motion_ = Motion::kContinue;
  bool skip_check_ = false;
  std::size_t target_depth_ = 0;
  Word target_return_ = 0;
};

}  // namespace dap
