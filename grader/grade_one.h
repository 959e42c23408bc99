// Grading one submission in this process: one assembly, then each test on
// a fresh machine, as morwen followed by one tirrel --run per test would.
#pragma once

#include <string>

#include "results.h"
#include "tests_file.h"

namespace grader {

/// What a result carries beside the outcomes, messages and expectations:
/// only what the outputs asked for will use.
struct ResultParts {
  bool code = false;         ///< the code file and the label list (--keep)
  bool run_reports = false;  ///< each run's JSON report (the JSON lines)
};

/// Needs the simulator's memory (InitMem). The assembly runs in the
/// submission's folder, which is the working folder meanwhile.
SubmissionResult GradeSubmission(const std::string& submission, const TestsFile& tests, const ResultParts& parts);

}  // namespace grader
