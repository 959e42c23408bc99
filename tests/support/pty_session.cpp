/*
 * Drives a child program through the master side of a pseudo-terminal and gathers what it prints.
 * Output is read only while WaitFor or WaitExit runs; both poll in slices of 20 ms and append to
 * output_, so the text is as fresh as the last wait. Both also reap the child: status_ stays -1
 * until waitpid delivers a status, and after that the pid is not waited for again.
 */
#include "pty_session.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace testsupport {
namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point Deadline(double seconds) {
  return Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
}

}  // namespace

PtySession::PtySession(const std::vector<std::string>& argv, const std::string& cwd) {
  winsize size{25, 80, 0, 0};
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
}

PtySession::~PtySession() {
  if (status_ < 0 && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

void PtySession::Send(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    // EINTR and EAGAIN lead to another try; after any other error the remaining bytes are dropped
    // and the caller is not told.
    if (n < 0 && errno != EINTR && errno != EAGAIN) return;
    if (n > 0) done += static_cast<size_t>(n);
  }
}

void PtySession::ReadAvailable(int timeout_ms) {
  pollfd fd{master_, POLLIN, 0};
  if (poll(&fd, 1, timeout_ms) <= 0) return;
  char buffer[65536];
  ssize_t n = read(master_, buffer, sizeof buffer);
  if (n > 0) output_.append(buffer, static_cast<size_t>(n));
}

bool PtySession::WaitFor(const std::string& text, double timeout_seconds, size_t from) {
  auto deadline = Deadline(timeout_seconds);
  while (Clock::now() < deadline) {
    if (output_.find(text, from) != std::string::npos) return true;
    ReadAvailable(20);
    // A return of 0 means the child still runs, so status_ goes back to -1.
    if (status_ < 0 && waitpid(pid_, &status_, WNOHANG) == 0) status_ = -1;
    if (status_ >= 0) {
      // The child may have printed between the last read and its end, hence one more read before
      // the final search.
      ReadAvailable(0);
      return output_.find(text, from) != std::string::npos;
    }
  }
  return false;
}

int PtySession::WaitExit(double timeout_seconds) {
  auto deadline = Deadline(timeout_seconds);
  while (status_ < 0 && Clock::now() < deadline) {
    ReadAvailable(20);
    if (waitpid(pid_, &status_, WNOHANG) == 0) status_ = -1;
  }
  if (status_ < 0) return -1;
  ReadAvailable(0);
  if (WIFEXITED(status_)) return WEXITSTATUS(status_);
  // An end by SIGINT, signal 2, gives 130.
  if (WIFSIGNALED(status_)) return 128 + WTERMSIG(status_);
  return -1;
}

void PtySession::Signal(int signal_number) { kill(pid_, signal_number); }

unsigned PtySession::LocalModeFlags() const {
  termios settings{};
  tcgetattr(master_, &settings);
  return static_cast<unsigned>(settings.c_lflag);
}

}  // namespace testsupport
