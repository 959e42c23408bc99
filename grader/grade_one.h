// Grading one submission in this process: one assembly, then each test on
// a fresh machine, as morwen followed by one tirrel --run per test would.
#pragma once

#include <string>

#include "results.h"
#include "tests_file.h"

namespace grader {

/// Needs the simulator's memory (InitMem). The assembly runs in the
/// submission's folder, which is the working folder meanwhile; `keep`
/// also returns the code file and the label list.
SubmissionResult GradeSubmission(const std::string& submission, const TestsFile& tests, bool keep);

}  // namespace grader
