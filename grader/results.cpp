/*
 * Gives each outcome its name and its mark, and adds up the scores and points of a submission. A
 * new Outcome needs a case in both switches; without one it would show as an internal error.
 */
#include "results.h"

#include "grade_messages.h"

namespace grader {

const char* OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::kPassed: return msg::kPassed;
    case Outcome::kFailed: return msg::kFailed;
    case Outcome::kStepLimit: return msg::kStepLimit;
    case Outcome::kNotAssembled: return msg::kNotAssembled;
    case Outcome::kMissing: return msg::kMissing;
    case Outcome::kUnknownName: return msg::kUnknownName;
    case Outcome::kInternalError: break;
  }
  return msg::kInternalError;
}

char OutcomeMark(Outcome outcome) {
  switch (outcome) {
    case Outcome::kPassed: return '+';
    case Outcome::kFailed: return 'x';
    case Outcome::kStepLimit: return 's';
    case Outcome::kNotAssembled: return 'a';
    case Outcome::kMissing: return 'm';
    case Outcome::kUnknownName: return 'n';
    case Outcome::kInternalError: break;
  }
  return '!';
}

// Added up afresh on each call, with 0 for no tests. Tests worth 2 and 3 points with only the
// first passed give Score 2 and MaxScore 5.
long SubmissionResult::Score() const {
  long sum = 0;
  for (const TestResult& test : tests) sum += test.score;
  return sum;
}

long SubmissionResult::MaxScore() const {
  long sum = 0;
  for (const TestResult& test : tests) sum += test.points;
  return sum;
}

}  // namespace grader
