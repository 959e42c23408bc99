// What grading one submission gives: one outcome per test, the score, and
// what the student should read.
#pragma once

#include <string>
#include <vector>

#include "batch/batch_report.h"

namespace grader {

enum class Outcome { kPassed, kFailed, kStepLimit, kNotAssembled, kMissing, kUnknownName, kInternalError };

/// The outcome as the reports name it ("passed", "does not assemble", ...).
const char* OutcomeName(Outcome outcome);
/// One character for the summary table.
char OutcomeMark(Outcome outcome);

struct TestResult {
  Outcome outcome = Outcome::kInternalError;
  long points = 0;  ///< what the test is worth
  long score = 0;   ///< the points when it passed, else 0
  std::vector<tirrel::ExpectOutcome> expects;
  std::string message;   ///< why it did not pass, when the expectations do not say
  std::string run_json;  ///< the batch mode's JSON report of the run, when it ran
};

struct SubmissionResult {
  std::string name;      ///< as the command line gave it
  std::string main;      ///< the main source, relative to the submission's folder
  int assembler_status = 0;
  std::string assembler; ///< the assembler's lines (located errors and warnings)
  std::string message;   ///< why nothing ran: missing, a refused include, an internal error
  std::vector<TestResult> tests;
  std::string code, labels;  ///< the code file and label list, for --keep
  long Score() const;
  long MaxScore() const;
};

}  // namespace grader
