#include "grade_alone.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>

#include "grade_messages.h"
#include "machine/output.h"
#include "workers.h"

namespace grader {
namespace {

constexpr char kStarts = 'S';
constexpr char kEnded = 'E';

void Send(int fd, char mark) {
  while (write(fd, &mark, 1) < 0 && errno == EINTR) {
  }
}

// The next mark, or 0 when the child closed its end (it ended), or -1 when
// `timeout_ms` (when not negative) passed first.
int NextMark(int fd, int timeout_ms) {
  pollfd wait{fd, POLLIN, 0};
  int ready = 0;
  while ((ready = poll(&wait, 1, timeout_ms)) < 0 && errno == EINTR) {
  }
  if (ready == 0) return -1;
  char mark = 0;
  ssize_t got = 0;
  while ((got = read(fd, &mark, 1)) < 0 && errno == EINTR) {
  }
  return got == 1 ? mark : 0;
}

int Reaped(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// The status the child ended with, as the grader's own.
int AsOwnStatus(int status) {
  if (WIFSIGNALED(status)) {
    std::signal(WTERMSIG(status), SIG_DFL);
    raise(WTERMSIG(status));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

int TimeoutMs(double seconds, std::chrono::steady_clock::time_point started) {
  const double left = seconds - std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return left <= 0 ? 0 : static_cast<int>(left * 1000) + 1;
}

// The grader's side: waits for the marks and the end of the child.
int Await(pid_t child, int marks, double timeout_seconds, const std::function<int(const std::string&)>& when_lost) {
  if (NextMark(marks, -1) != kStarts) return AsOwnStatus(Reaped(child));
  const auto started = std::chrono::steady_clock::now();
  int mark = 0;
  while ((mark = NextMark(marks, TimeoutMs(timeout_seconds, started))) == -1) {
    if (TimeoutMs(timeout_seconds, started) > 0) continue;
    kill(child, SIGKILL);
    Reaped(child);
    std::string reason;
    tirrel::append_printf(reason, msg::kWorkerTimeout, timeout_seconds);
    return when_lost(reason);
  }
  const int status = Reaped(child);
  if (mark == kEnded) return AsOwnStatus(status);
  return when_lost(EndedMessage(status));
}

}  // namespace

void GradingMarks::Starts() { Send(fd_, kStarts); }
void GradingMarks::Ended() { Send(fd_, kEnded); }

int GradeAlone(double timeout_seconds, const std::function<int(GradingMarks&)>& in_child,
               const std::function<int(const std::string& reason)>& when_lost,
               const std::function<int()>& fork_failed) {
  int marks[2];
  if (pipe2(marks, O_CLOEXEC) != 0) return fork_failed();
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    close(marks[0]);
    close(marks[1]);
    return fork_failed();
  }
  if (child == 0) {
    close(marks[0]);
    GradingMarks to_grader(marks[1]);
    return in_child(to_grader);
  }
  close(marks[1]);
  const int status = Await(child, marks[0], timeout_seconds, when_lost);
  close(marks[0]);
  return status;
}

}  // namespace grader
