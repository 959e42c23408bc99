// Runs a program on a pseudo-terminal, for what only a terminal shows: raw
// key reads, the Return wait, runs stopped by a key press.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

class PtySession {
 public:
  PtySession(const std::vector<std::string>& argv, const std::string& cwd = "");
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  void Send(const std::string& bytes);
  /// Reads until `text` has appeared in the output after `from` (an offset
  /// into Output()); returns false on timeout or when the program ended.
  bool WaitFor(const std::string& text, double timeout_seconds = 10, size_t from = 0);
  /// Waits for the program to end; returns its exit status, 128 + signal
  /// when a signal ended it, or -1 on timeout.
  int WaitExit(double timeout_seconds = 10);
  void Signal(int signal_number);
  const std::string& Output() const { return output_; }
  /// The terminal's settings as the program left them (for checks that it
  /// restored them): the local-mode flags of the pseudo-terminal.
  unsigned LocalModeFlags() const;

 private:
  void ReadAvailable(int timeout_ms);
  pid_t pid_ = -1;
  int master_ = -1;
  int status_ = -1;
  std::string output_;
};

}  // namespace testsupport
