// The run of a batch: from reset to the first of halt, until and the
// step limit, at full speed or one traced step at a time.
#pragma once

#include <cstdio>

#include "batch/batch_plan.h"

namespace tirrel {

enum class StopReason { kHalt, kUntil, kSteps };

/// The text of a stop reason in both reports: "halt", "until", "steps".
const char* StopReasonName(StopReason reason);

/// Runs the loaded program from the machine's current state with the
/// fast run loop of the r and g commands. A step that leaves pc where it
/// was stops the run (it is counted); pc equal to the plan's until address
/// is tested before every step; when the step limit is used up and pc is
/// at that address, the run counts as stopped there, and a halt on the
/// last step as a halt.
StopReason RunBatch(const BatchPlan& plan);

/// The same run one Step at a time, writing one trace line per step to
/// `trace`.
StopReason RunBatchTraced(const BatchPlan& plan, std::FILE* trace);

}  // namespace tirrel
