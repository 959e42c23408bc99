/*
 * Runs a plan to its first stop and tells why it stopped, through the fast loops or step by step
 * with a trace.
 */
#include "batch/batch_run.h"

#include "batch/batch_trace.h"
#include "machine/core.h"
#include "machine/messages.h"
#include "run/run_loop.h"

namespace tirrel {

const char* StopReasonName(StopReason reason) {
  switch (reason) {
    case StopReason::kHalt: return msg::kStopHalt;
    case StopReason::kUntil: return msg::kStopUntil;
    case StopReason::kSteps: break;
  }
  return msg::kStopSteps;
}

StopReason RunBatch(const BatchPlan& plan) {
  bool halted = false;
  if (plan.until) {
    if (RunUntil(static_cast<std::int32_t>(*plan.until), plan.steps, &halted)) {
      return StopReason::kUntil;
    }
  } else {
    RunSteps(plan.steps, &halted);
  }
  return halted ? StopReason::kHalt : StopReason::kSteps;
}

StopReason RunBatchTraced(const BatchPlan& plan, std::FILE* trace) {
  for (Word done = 0;; ++done) {
    // Tested before the limit, so a last allowed step that lands on the address counts as until;
    // with 0 steps nothing is executed.
    if (plan.until && static_cast<Word>(machine.pc) == *plan.until) return StopReason::kUntil;
    if (done == plan.steps) return StopReason::kSteps;
    const auto before = static_cast<Word>(machine.pc);
    TracedStep(trace);
    // Tested before the next round looks at the limit, so a halt on the last step stays a halt.
    if (LeavesPcInPlace(before, static_cast<Word>(machine.pc))) return StopReason::kHalt;
  }
}

}  // namespace tirrel
