/*
 * Drives one simulated machine forward and backward and reports where it stops. Prepare comes
 * first, then Launch, which loads a program and starts the history; Begin sets up a motion that
 * repeated calls of Advance carry out in slices. StepOnce takes single steps and RunFast many, and
 * both keep time_ and calls_ in line with the machine. Going back restores a snapshot and replays
 * up to the wanted time_. A change of breakpoints, open calls or JALR words sets marks_dirty_, and
 * RefreshMarks then rebuilds the marks before the next run.
 */
#include "session.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "compiled/code_cache.h"
#include "dap_texts.h"
#include "machine/core.h"
#include "machine/loader.h"
#include "machine/memory.h"
#include "machine/messages.h"
#include "machine/output.h"
#include "run/run_loop.h"
#include "source_program.h"

namespace dap {
namespace {

using tirrel::machine;

// The run loop takes at most this many steps per call.
constexpr std::uint64_t kMaxRunSteps = 0xFFFFFFFFu;

// Formats that take fewer than three numbers ignore the rest; text beyond 127 characters is cut.
std::string Printed(const char* format, unsigned long a, unsigned long b = 0, unsigned long c = 0) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, a, b, c);
  return buffer;
}

std::string WithText(const char* format, const std::string& text) {
  std::string into;
  tirrel::append_printf(into, format, text.c_str());
  return into;
}

bool IsJalr(Word word) { return dlx::opcode(word) == dlx::kOpJalr; }

// The address a store word writes, with the registers as they are.
bool StoreAddress(Word word, Word* address) {
  if (dlx::opcode(word) != dlx::kOpSw) return false;
  *address = machine.reg[dlx::rs1(word)] + static_cast<Word>(dlx::imm16(word));
  return true;
}

// The capture is ended before returning, on failure too, because `output` belongs to the caller
// and may not outlive the call.
bool LoadCaptured(const std::string& path, std::string* output) {
  tirrel::CaptureOutput(output);
  const bool loaded = tirrel::ReadFile(path.c_str()) == 1;
  tirrel::CaptureOutput(nullptr);
  return loaded;
}

// The loader's line without its line end, as an error text.
std::string WithoutLineEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

bool Session::Prepare() {
  if (prepared_) return true;
  std::string messages;
  tirrel::CaptureOutput(&messages);
  prepared_ = tirrel::InitMem();
  tirrel::CaptureOutput(nullptr);
  return prepared_;
}

// launched_ is cleared first and set again only at the very end, so a launch that fails halfway
// leaves the session marked as not launched. Breakpoints are kept; labels, sources, calls and time
// start anew.
bool Session::Launch(const LaunchOptions& options, std::string* output, std::string* error) {
  launched_ = false;
  tirrel::dlx_reset();
  tirrel::dlx_init();
  labels_.Clear();
  sources_.Clear();
  calls_.clear();
  time_ = 0;
  moving_ = false;
  std::string message;
  const bool default_eprom = !options.eprom;
  const std::string eprom = options.eprom.value_or(tirrel::msg::kDefaultCodeFile);
  // The default file is optional and is skipped when it does not exist. A file named in the
  // options must load, or the launch fails; an empty name there loads nothing.
  if (!eprom.empty() && (!default_eprom || access(eprom.c_str(), F_OK) == 0)) {
    const bool loaded = LoadCaptured(eprom, &message);
    *output += message;
    if (!loaded) {
      *error = WithoutLineEnd(message);
      return false;
    }
  }
  message.clear();
  const bool loaded = IsCodeFile(options.program) ? LoadCaptured(options.program, &message)
                                                  : LoadSource(options, &message, error);
  *output += message;
  if (!loaded) {
    // LoadSource sets its own error when the assembly fails; otherwise the loader's captured
    // message gives the reason.
    if (error->empty()) *error = WithoutLineEnd(message);
    return false;
  }
  // A program launched from source already has its labels from the assembly, so the label file is
  // read only when there is no source map.
  if (options.labels && sources_.Empty()) {
    switch (ReadLabelFile(*options.labels, labels_)) {
      case LabelFileStatus::kRead: break;
      case LabelFileStatus::kCannotOpen:
        *error = WithText(texts::kCannotOpenLabels, *options.labels);
        return false;
      case LabelFileStatus::kNotLabelList:
        *error = WithText(texts::kBadLabels, *options.labels);
        return false;
    }
  }
  // These steps need the loaded memory: the scan reads the code, and the history starts from this
  // machine with no open calls at time 0.
  ScanJalrSites();
  marks_dirty_ = true;
  previous_ = machine;
  history_.Start(calls_);
  launched_ = true;
  return true;
}

// Assembles the source in this process and loads its code; the
// assembly's errors, with file and line, are the launch's error.
bool Session::LoadSource(const LaunchOptions& options, std::string* output, std::string* error) {
  AssembledProgram program = AssembleSource(options.program, options.include_folders);
  if (!program.complete) {
    *error = program.error;
    return false;
  }
  tirrel::CaptureOutput(output);
  const bool loaded = tirrel::ReadFileText(options.program.c_str(), program.code) == 1;
  tirrel::CaptureOutput(nullptr);
  ReadLabelText(program.labels, labels_);
  sources_ = std::move(program.places);
  return loaded;
}

// Looks at every word of both memories, data included. A data word that happens to look like a
// JALR costs only a needless stop of the fast run, while a missed one would lose a call.
void Session::ScanJalrSites() {
  jalr_sites_.clear();
  for (Word address = 0; address < tirrel::kEpromWords; ++address) {
    if (IsJalr(tirrel::ValueOf(tirrel::eprom[address]))) jalr_sites_.push_back(address);
  }
  for (Word index = 0; index < tirrel::ramsize; ++index) {
    if (IsJalr(tirrel::ValueOf(tirrel::ram[index]))) jalr_sites_.push_back(tirrel::kRamBase + index);
  }
}

void Session::RefreshMarks() {
  if (!marks_dirty_) return;
  // The replay set holds only what is needed to follow calls; the full set adds the breakpoints,
  // at which a replay must not stop.
  std::vector<Word> replay = jalr_sites_;
  for (const CallFrame& frame : calls_) replay.push_back(frame.return_address);
  std::vector<Word> all = replay;
  const std::vector<Word> breakpoints = breakpoints_.Addresses();
  all.insert(all.end(), breakpoints.begin(), breakpoints.end());
  replay_marks_.Set(std::move(replay));
  marks_.Set(std::move(all));
  marks_dirty_ = false;
}

void Session::Call(Word return_address) {
  // Dropping the outermost frame bounds the stack in a runaway recursion and keeps the inner
  // frames, which the next returns need.
  if (calls_.size() == kMaxCalls) calls_.erase(calls_.begin());
  calls_.push_back({return_address});
  marks_dirty_ = true;
}

// pc arrived at the return address of an open call: that call, and any
// opened inside it, are over.
void Session::Arrive() {
  const Word pc = static_cast<Word>(machine.pc);
  // The search goes from the innermost call outward, so in a recursion through one JALR a return
  // closes one level only. With return addresses 20, 50, 50 open, arriving at 50 leaves 20, 50;
  // arriving at 20 leaves none.
  for (std::size_t k = calls_.size(); k-- > 0;) {
    if (calls_[k].return_address == pc) {
      calls_.resize(k);
      marks_dirty_ = true;
      return;
    }
  }
}

// Executes one instruction and does the bookkeeping the fast loop leaves out: recording a call,
// and noting a store to a watched address. The instruction word is read before the step, since the
// step moves pc and may overwrite the word.
Session::Stepped Session::StepOnce() {
  Stepped stepped;
  const Word pc = static_cast<Word>(machine.pc);
  const Word word = tirrel::mem_read(pc);
  Word store_to = 0;
  // The address must be worked out and the old value read before the step, while the registers and
  // memory are still those the store will use.
  if (!breakpoints_.Data().empty() && StoreAddress(word, &store_to) && breakpoints_.DataAt(store_to)) {
    stepped.wrote_watched = true;
    stepped.address = store_to;
    stepped.old_value = tirrel::mem_read(store_to);
  }
  tirrel::Step();
  ++time_;
  // The call is opened before Arrive looks at pc, so a JALR that jumps to its own return address
  // opens and closes its call in the same step.
  if (IsJalr(word)) Call(pc + 1);
  Arrive();
  stepped.halted = tirrel::LeavesPcInPlace(pc, static_cast<Word>(machine.pc));
  if (stepped.wrote_watched) stepped.new_value = tirrel::mem_read(store_to);
  return stepped;
}

// The fast run loop up to `limit` steps or a mark; true when it ended at a
// halt.
bool Session::RunFast(std::uint64_t limit, const StopMarks& marks) {
  // The step counter of the machine is read on both sides of the run, as the run may end well
  // before `limit`; the difference moves time_ on.
  const Word before = machine.steps;
  bool halted = false;
  const bool at_mark = tirrel::RunUntilMarked(marks, static_cast<std::uint32_t>(std::min(limit, kMaxRunSteps)), &halted);
  time_ += machine.steps - before;
  // The fast loop knows nothing of calls_, so a stop at a mark may be a return that still has to
  // be closed here.
  if (at_mark && !halted) Arrive();
  return halted;
}

void Session::Begin(Motion motion, bool check_first) {
  previous_ = machine;
  motion_ = motion;
  moving_ = true;
  // Without this a continue from a breakpoint would stop at the same breakpoint again before
  // taking a step.
  skip_check_ = !check_first;
  target_depth_ = calls_.size();
  target_return_ = 0;
  const Word pc = static_cast<Word>(machine.pc);
  // A next over a call runs until the call has returned. For a JALR at 100 with two calls open,
  // the target is address 101 at a depth of at most 2; a deeper recursion that passes 101 still
  // has more calls open and runs on.
  if (motion == Motion::kNext && IsJalr(tirrel::mem_read(pc))) {
    target_return_ = pc + 1;
  } else if (motion == Motion::kNext) {
    // An instruction that is no call is stepped over by a single step.
    motion_ = Motion::kStepIn;
  } else if (motion == Motion::kStepOut && !calls_.empty()) {
    // The depth is one less than now, because the current call must itself be closed by the time
    // its return address counts as reached.
    target_return_ = calls_.back().return_address;
    target_depth_ = calls_.size() - 1;
  } else if (motion == Motion::kStepOut) {
    // With no open call there is nothing to step out of, so one step is taken.
    motion_ = Motion::kStepIn;
  }
}

bool Session::MotionDone() const {
  if (motion_ != Motion::kNext && motion_ != Motion::kStepOut) return false;
  // Arrive has to run before this test, since it closes the call that just returned; both places
  // that move the machine forward see to that.
  return static_cast<Word>(machine.pc) == target_return_ && calls_.size() <= target_depth_;
}

// The breakpoints at pc that stop now, counting their hits when asked.
std::optional<Stop> Session::BreakpointStop(bool count_hits) {
  Stop stop;
  bool first = true;
  for (Breakpoint* breakpoint : breakpoints_.At(static_cast<Word>(machine.pc))) {
    if (breakpoint->condition && !breakpoint->condition->Holds()) continue;
    // The backward scan passes false: it visits positions a forward run has already counted, so it
    // leaves the hits alone and does not consult hit conditions.
    if (count_hits) {
      ++breakpoint->hits;
      if (breakpoint->hit_condition && !breakpoint->hit_condition->Stops(breakpoint->hits)) continue;
    }
    // The first breakpoint that stops gives the reason, while the ids of all that stop are
    // reported.
    if (first) {
      stop.reason = breakpoint->kind == BreakpointKind::kFunction      ? StopReason::kFunctionBreakpoint
                    : breakpoint->kind == BreakpointKind::kInstruction ? StopReason::kInstructionBreakpoint
                                                                       : StopReason::kBreakpoint;
      first = false;
    }
    stop.hit_ids.push_back(breakpoint->id);
  }
  if (first) return std::nullopt;
  return stop;
}

Stop Session::DataStop(const Stepped& stepped) const {
  Stop stop{StopReason::kDataBreakpoint, Printed(texts::kDataWritten, stepped.address, stepped.old_value, stepped.new_value), {}};
  if (const DataBreakpoint* breakpoint = breakpoints_.DataAt(stepped.address)) stop.hit_ids.push_back(breakpoint->id);
  return stop;
}

// Each round checks the current position, then moves on by one step or one fast run. An empty
// result means that the slice is used up and the motion goes on with the next call; the position
// reached last is checked then, so its hits are counted once.
std::optional<Stop> Session::Advance(std::uint64_t budget, std::chrono::steady_clock::time_point deadline) {
  const std::uint64_t end = time_ + budget;
  std::optional<Stop> stop;
  // Single steps (with data breakpoints) are far slower than the budget
  // was made for: the clock is read every so many rounds.
  constexpr unsigned kRoundsPerLook = 4096;
  for (unsigned round = 1; !stop && time_ < end; ++round) {
    if (round % kRoundsPerLook == 0 && std::chrono::steady_clock::now() > deadline) break;
    if (!skip_check_) {
      // Breakpoints come before the end of the motion, so a next that lands on a breakpoint
      // reports the breakpoint.
      stop = BreakpointStop(true);
      if (!stop && MotionDone()) stop = Stop{StopReason::kStep, "", {}};
      if (stop) break;
    }
    skip_check_ = false;
    RefreshMarks();
    // Only StepOnce notices watched stores and records calls, so any data breakpoint forces single
    // steps, and a marked pc, which may hold a JALR, is left by one. A step in is a single step by
    // definition.
    const bool one_step = motion_ == Motion::kStepIn || !breakpoints_.Data().empty() ||
                          marks_.Has(static_cast<Word>(machine.pc));
    if (one_step) {
      const Stepped stepped = StepOnce();
      // A watched store is reported ahead of a halt or the end of a step, as it tells the client
      // more.
      if (stepped.wrote_watched) {
        stop = DataStop(stepped);
      } else if (stepped.halted) {
        stop = Stop{StopReason::kFinalLoop, texts::kFinalLoop, {}};
      } else if (motion_ == Motion::kStepIn) {
        stop = Stop{StopReason::kStep, "", {}};
      }
    } else if (RunFast(std::min(end - time_, history_.Distance()), marks_)) {
      stop = Stop{StopReason::kFinalLoop, texts::kFinalLoop, {}};
    }
    history_.MaybeSnapshot(time_, calls_);
  }
  if (stop) moving_ = false;
  return stop;
}

Stop Session::Pause() {
  moving_ = false;
  return Stop{StopReason::kPause, texts::kPaused, {}};
}

void Session::Edited() {
  // The client may have written or removed a JALR word, and a stale list would miss calls.
  ScanJalrSites();
  marks_dirty_ = true;
  history_.Edited(time_, calls_);
}

// Replays from where the machine stands to `time`, taking snapshots on
// the way as a forward run does.
void Session::Replay(std::uint64_t time) {
  constexpr std::uint64_t kSlice = std::uint64_t{1} << 22;
  while (time_ < time) {
    RefreshMarks();
    // A marked word is stepped over singly so that a JALR enters calls_ again; breakpoints are not
    // among these marks and do not slow the replay.
    if (replay_marks_.Has(static_cast<Word>(machine.pc))) {
      StepOnce();
    } else {
      RunFast(std::min({time - time_, kSlice, history_.Distance()}), replay_marks_);
    }
    history_.MaybeSnapshot(time_, calls_);
  }
}

// The history gives back the machine, the open calls and the time of an earlier snapshot, and the
// replay covers the rest. Going to 950 from a snapshot at 900 replays 50 steps.
void Session::RestoreTo(std::uint64_t time) {
  time_ = history_.RestoreBefore(time, &calls_);
  marks_dirty_ = true;
  Replay(time);
}

Stop Session::StepBack() {
  previous_ = machine;
  moving_ = false;
  if (time_ == 0) return Stop{StopReason::kStart, texts::kAtStart, {}};
  RestoreTo(time_ - 1);
  return Stop{StopReason::kStep, "", {}};
}

struct Session::Found {
  bool any = false;
  std::uint64_t time = 0;
  Stop stop;
};

// Walks from `from` to `to` and keeps in `found` the last position before
// `before` where a breakpoint (its condition holding) or a data breakpoint
// would stop a forward run.
void Session::ScanSegment(std::uint64_t from, std::uint64_t to, std::uint64_t before, Found* found) {
  RestoreTo(from);
  while (time_ < to) {
    // Each later hit overwrites the earlier one, which leaves the last of the segment.
    if (std::optional<Stop> stop = BreakpointStop(false)) *found = {true, time_, *stop};
    RefreshMarks();
    if (!breakpoints_.Data().empty() || marks_.Has(static_cast<Word>(machine.pc))) {
      const Stepped stepped = StepOnce();
      // The stop of a store lies after its step. Standing at 100, a store made by the step from 99
      // to 100 is passed over, or going back would end where it began.
      if (stepped.wrote_watched && time_ < before) *found = {true, time_, DataStop(stepped)};
    } else {
      RunFast(to - time_, marks_);
    }
  }
}

Stop Session::ReverseContinue() {
  // Kept before any restore, so that it shows the machine as the client last saw it rather than
  // some position of the scan.
  previous_ = machine;
  moving_ = false;
  const std::uint64_t now = time_;
  const std::vector<std::uint64_t> times = history_.Times();
  // Stretches of the history back from now, each twice as many snapshots
  // long as the one after it: a hit near now is found after a short
  // replay, one far back after few restores.
  std::size_t end = std::lower_bound(times.begin(), times.end(), now) - times.begin();
  std::uint64_t to = now;
  // With snapshots at 0, 100, 200 and 300 and now at 350, the scans cover 300 to 350, then 100 to
  // 300, then 0 to 100. The first segment with a hit is the nearest to now, so the search can end
  // there.
  for (std::size_t width = 1; end > 0; width *= 2) {
    const std::size_t first = end > width ? end - width : 0;
    Found found;
    ScanSegment(times[first], to, now, &found);
    if (found.any) {
      // The scan has run on past the hit to the end of its segment, so the machine must be brought
      // back to it.
      RestoreTo(found.time);
      return found.stop;
    }
    to = times[first];
    end = first;
  }
  RestoreTo(0);
  return Stop{StopReason::kStart, texts::kAtStart, {}};
}

}  // namespace dap
