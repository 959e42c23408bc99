#include "grade_alone.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "grade_messages.h"
#include "machine/output.h"
#include "workers.h"

namespace grader {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kStarts = 'S';
constexpr char kEnded = 'E';

void Send(int fd, const void* bytes, std::size_t size) {
  while (write(fd, bytes, size) < 0 && errno == EINTR) {
  }
}

// What the child sent: whether grading started and when, and whether it
// ended. Read without waiting: the grader wakes only when the child ends
// or the time limit may have passed, never for a mark.
struct Marks {
  bool started = false;
  Clock::time_point at;
  bool ended = false;
};

void ReadMarks(int fd, Marks& marks) {
  char mark = 0;
  while (read(fd, &mark, 1) == 1) {
    if (mark == kEnded) marks.ended = true;
    if (mark != kStarts) continue;
    Clock::rep ticks = 0;
    if (read(fd, &ticks, sizeof ticks) != sizeof ticks) return;
    marks.started = true;
    marks.at = Clock::time_point(Clock::duration(ticks));
  }
}

// The status the child ended with, as the grader's own.
int AsOwnStatus(int status) {
  if (WIFSIGNALED(status)) {
    std::signal(WTERMSIG(status), SIG_DFL);
    raise(WTERMSIG(status));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// Whether the child ended before `deadline` (its status in `status`).
bool EndedBy(pid_t child, const sigset_t& child_ended, Clock::time_point deadline, int& status) {
  for (;;) {
    if (waitpid(child, &status, WNOHANG) == child) return true;
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    const timespec wait{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
    sigtimedwait(&child_ended, nullptr, &wait);
  }
}

// The grader's side: sleeps until the child ends, or until the time limit
// of its grading passes, when it is killed.
int Await(pid_t child, int marks_fd, const sigset_t& child_ended, double timeout_seconds,
          const std::function<int(const std::string&)>& when_lost) {
  const auto limit = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeout_seconds));
  Marks marks;
  int status = 0;
  // Until grading starts the child reads what it is given, with no limit.
  Clock::time_point deadline = Clock::now() + limit;
  while (!EndedBy(child, child_ended, deadline, status)) {
    ReadMarks(marks_fd, marks);
    if (marks.ended || !marks.started) {
      deadline = Clock::now() + limit;
    } else if (marks.at + limit > Clock::now()) {
      deadline = marks.at + limit;
    } else {
      kill(child, SIGKILL);
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      std::string reason;
      tirrel::append_printf(reason, msg::kWorkerTimeout, timeout_seconds);
      return when_lost(reason);
    }
  }
  ReadMarks(marks_fd, marks);
  if (marks.started && !marks.ended) return when_lost(EndedMessage(status));
  return AsOwnStatus(status);
}

}  // namespace

void GradingMarks::Starts() {
  const Clock::rep now = Clock::now().time_since_epoch().count();
  char bytes[1 + sizeof now];
  bytes[0] = kStarts;
  std::memcpy(bytes + 1, &now, sizeof now);
  Send(fd_, bytes, sizeof bytes);
}

void GradingMarks::Ended() { Send(fd_, &kEnded, 1); }

int GradeAlone(double timeout_seconds, const std::function<int(GradingMarks&)>& in_child,
               const std::function<int(const std::string& reason)>& when_lost,
               const std::function<int()>& fork_failed) {
  int marks[2];
  if (pipe2(marks, O_CLOEXEC | O_NONBLOCK) != 0) return fork_failed();
  // The end of the child wakes the grader: a signal held back for
  // sigtimedwait, never ignored (children would vanish unwaited).
  std::signal(SIGCHLD, SIG_DFL);
  sigset_t child_ended, before;
  sigemptyset(&child_ended);
  sigaddset(&child_ended, SIGCHLD);
  sigprocmask(SIG_BLOCK, &child_ended, &before);
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    sigprocmask(SIG_SETMASK, &before, nullptr);
    close(marks[0]);
    GradingMarks to_grader(marks[1]);
    return in_child(to_grader);
  }
  close(marks[1]);
  int status = 0;
  if (child < 0) {
    sigprocmask(SIG_SETMASK, &before, nullptr);
    close(marks[0]);
    return fork_failed();
  }
  status = Await(child, marks[0], child_ended, timeout_seconds, when_lost);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  close(marks[0]);
  return status;
}

}  // namespace grader
