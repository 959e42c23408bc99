/*
 * Runs the program in time-limited slices and reports each stop as an event. The requests that
 * move forward queue BeginMotion through Later and return their body at once; BeginMotion starts
 * the Session's motion and runs the first slice, and RunSlice is called again while Running holds.
 * Pause and the backward motions get their Stop from the Session directly and queue just the
 * event.
 */
#include <chrono>

#include "adapter.h"
#include "dap_texts.h"

namespace dap {
namespace {

// A slice runs about this long, so that a pause is read within a few
// slices' time.
constexpr std::chrono::milliseconds kSliceTime{10};
// Both bounds are powers of two, as is the starting value of slice_steps_, so doubling and halving
// land on them exactly.
constexpr std::uint64_t kMinSliceSteps = 1024;
constexpr std::uint64_t kMaxSliceSteps = std::uint64_t{1} << 32;

const char* ReasonText(StopReason reason) {
  switch (reason) {
    case StopReason::kEntry: return texts::kReasonEntry;
    case StopReason::kStep: return texts::kReasonStep;
    case StopReason::kBreakpoint: return texts::kReasonBreakpoint;
    case StopReason::kFunctionBreakpoint: return texts::kReasonFunctionBreakpoint;
    case StopReason::kInstructionBreakpoint: return texts::kReasonInstructionBreakpoint;
    case StopReason::kDataBreakpoint: return texts::kReasonDataBreakpoint;
    case StopReason::kPause: return texts::kReasonPause;
    // The client sees a final loop as a finished step, and a start as an entry.
    case StopReason::kFinalLoop: return texts::kReasonStep;
    case StopReason::kStart: return texts::kReasonEntry;
  }
  return texts::kReasonStep;
}

}  // namespace

void Adapter::SendStopped(const Stop& stop) {
  // The thread id must match the one that Threads reports.
  json body = {{"reason", ReasonText(stop.reason)}, {"threadId", 1}, {"allThreadsStopped", true}};
  if (!stop.description.empty()) {
    body["description"] = stop.description;
    body["text"] = stop.description;
  }
  if (!stop.hit_ids.empty()) body["hitBreakpointIds"] = stop.hit_ids;
  SendEvent("stopped", std::move(body));
}

void Adapter::BeginMotion(Session::Motion motion, bool check_first) {
  session_.Begin(motion, check_first);
  // Single steps end at once; longer motions run in slices.
  RunSlice();
}

void Adapter::RunSlice() {
  const auto start = std::chrono::steady_clock::now();
  const std::optional<Stop> stop = session_.Advance(slice_steps_, start + kSliceTime);
  const auto spent = std::chrono::steady_clock::now() - start;
  // Under 5 ms the budget doubles, over 20 ms it halves, and in between it stays. The wide gap
  // keeps it from swinging: a slice of 4 ms becomes about 8 ms, well inside the band.
  if (spent < kSliceTime / 2 && slice_steps_ < kMaxSliceSteps) {
    slice_steps_ *= 2;
  } else if (spent > kSliceTime * 2 && slice_steps_ > kMinSliceSteps) {
    slice_steps_ /= 2;
  }
  // Without a stop the motion is still under way and nothing is sent.
  if (stop) SendStopped(*stop);
}

json Adapter::Continue(const json&) {
  Later([this] { BeginMotion(Session::Motion::kContinue, false); });
  return {{"allThreadsContinued", true}};
}

json Adapter::Next(const json&) {
  Later([this] { BeginMotion(Session::Motion::kNext, false); });
  return nullptr;
}

json Adapter::StepIn(const json&) {
  Later([this] { BeginMotion(Session::Motion::kStepIn, false); });
  return nullptr;
}

json Adapter::StepOut(const json&) {
  Later([this] { BeginMotion(Session::Motion::kStepOut, false); });
  return nullptr;
}

json Adapter::Pause(const json&) {
  // With no motion under way the request succeeds without a stopped event, as there is no new stop
  // to tell.
  if (session_.Moving()) {
    const Stop stop = session_.Pause();
    Later([this, stop] { SendStopped(stop); });
  }
  return nullptr;
}

json Adapter::StepBack(const json&) {
  // The step back is complete before the handler returns; the lambda holds its own copy of the
  // stop, because the local one ends here.
  const Stop stop = session_.StepBack();
  Later([this, stop] { SendStopped(stop); });
  return nullptr;
}

json Adapter::ReverseContinue(const json&) {
  const Stop stop = session_.ReverseContinue();
  Later([this, stop] { SendStopped(stop); });
  return nullptr;
}

}  // namespace dap
