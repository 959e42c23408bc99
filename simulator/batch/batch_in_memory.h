// One batch run on a fresh machine from a code file and a label list held
// in memory: what tirrel --run does with those options, for a program that
// runs many of them in one process (the grader).
#pragma once

#include <string>
#include <string_view>

#include "batch/batch_command_line.h"
#include "batch/batch_report.h"
#include "batch/batch_values.h"

namespace tirrel {

struct InMemoryRun {
  int status = 0;      ///< the exit status of tirrel --run
  BatchReport report;  ///< the report, when the status is 0, 1 or 2
  std::string message; ///< otherwise the line tirrel --run writes on standard error
};

/// Resolves `request` against `labels`, starts the machine as at start-up
/// (registers 0, every word $FFFFFFFF, pc and counters 0), loads `code`
/// (named `code_name` in a message) and nothing else, applies the settings
/// and runs at full speed. The memory must be allocated (InitMem); the
/// request's trace, report form and quiet switch are not used. A reset
/// costs the pages that the last run touched, not the whole memory.
InMemoryRun RunInMemory(const BatchRequest& request, const LabelList& labels,
                        const std::string& code_name, std::string_view code);

}  // namespace tirrel
