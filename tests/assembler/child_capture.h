// Runs a piece of code in a child process and captures what it writes to
// standard output and standard error, byte for byte, with its exit status.
// Used for code that ends the process (the numbered errors).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "run_end_support.h"

namespace childcapture {

constexpr int kReturnedNormally = 250;

struct Captured {
  int exit_code = -1;  // -1 when the child did not exit normally
  std::string out;
  std::string err;
};

inline std::string ReadAll(std::FILE* file) {
  std::string bytes;
  std::fflush(file);
  std::rewind(file);
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
  return bytes;
}

template <class Body>
Captured RunInChild(Body body) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  Captured result;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fileno(out), STDOUT_FILENO);
    dup2(fileno(err), STDERR_FILENO);
    runend::AsCommandLine(body);
    std::exit(kReturnedNormally);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  result.out = ReadAll(out);
  result.err = ReadAll(err);
  std::fclose(out);
  std::fclose(err);
  return result;
}

}  // namespace childcapture
