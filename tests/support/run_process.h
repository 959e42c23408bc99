// Runs a program as a user would: arguments, bytes on standard input, and
// the exact bytes of standard output and standard error with the exit status.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct RunOptions {
  std::string input;           // bytes fed to standard input through a pipe
  bool input_from_null = false;  // standard input is /dev/null instead
  std::string cwd;             // working directory; empty keeps the current one
  double timeout_seconds = 60;
};

struct RunResult {
  int exit_code = -1;  // exit status, or -1 when the process did not exit normally
  int signal = 0;      // the signal that ended the process, or 0
  bool timed_out = false;
  std::string out;
  std::string err;
};

RunResult Run(const std::vector<std::string>& argv, const RunOptions& options = {});

/// A fresh directory below the system's temporary folder, removed by the caller.
std::string MakeTempDir();
void RemoveTree(const std::string& path);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

}  // namespace testsupport
