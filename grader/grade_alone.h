// One submission from the command line: a child process grades it and
// writes the report, while the grader only waits. Forked before anything
// is read, the child shares few pages with the grader, and no worker is
// started beside it. It keeps the isolation of a worker: when the child
// dies, hangs past the time limit or passes the memory bound while it
// grades, the grader writes the report itself with the lost result.
#pragma once

#include <functional>
#include <string>

namespace grader {

/// What the child tells the grader: grading starts (the time limit runs
/// from here) and grading ended (what follows is the report).
class GradingMarks {
 public:
  explicit GradingMarks(int fd) : fd_(fd) {}
  void Starts();
  void Ended();

 private:
  int fd_;
};

/// Returns in the child what `in_child` returns (its exceptions pass
/// through), and in the grader the status the child ended with, or what
/// `when_lost` returns with the reason when the child was lost while it
/// graded. A child that dies by a signal outside grading ends the grader
/// by the same signal; `fork_failed` is returned when no child starts.
int GradeAlone(double timeout_seconds, const std::function<int(GradingMarks&)>& in_child,
               const std::function<int(const std::string& reason)>& when_lost,
               const std::function<int()>& fork_failed);

}  // namespace grader
