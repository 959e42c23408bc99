// Slips a user makes with the simulator binary, run with a script on
// standard input: a code file that cannot be read, and standard output
// that cannot be written (a full disk, a closed pipe). Each row checks the
// exit status, the exact standard error and what reached standard output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "run_process.h"

namespace {

const std::string kSum = std::string(SOURCE_ROOT) + "/examples/sum.cod";
const std::string kFullDisk = "Cannot write standard output: No space left on device\n";
const std::string kBrokenPipe = "Cannot write standard output: Broken pipe\n";

enum class Output {
  kPipe,             // read to the end
  kFullDisk,         // /dev/full
  kClosedPipe,       // a pipe nobody reads, SIGPIPE ignored
  kClosedPipeSignal, // the same with SIGPIPE at its default
  kPipeClosedLater,  // read until `close_at` has arrived, then closed
};

struct SlipCase {
  const char* what;
  std::vector<std::string> args;
  std::string script;
  Output output;
  int status;  // exit status, or -1 when a signal ends the simulator
  std::string err;
  std::vector<std::string> out_has = {};
  std::vector<std::string> out_lacks = {};
  std::string close_at = "";
};

struct Ran {
  int status = -1;
  int signal = 0;
  bool timed_out = false;
  std::string out;
  std::string err;
};

// Opens standard output for the child as the row asks; -1 in `read_end`
// when the test reads nothing.
int OpenChildOutput(Output output, int& read_end) {
  read_end = -1;
  if (output == Output::kFullDisk) return open("/dev/full", O_WRONLY);
  int ends[2];
  if (pipe(ends) != 0) return -1;
  if (output == Output::kClosedPipe || output == Output::kClosedPipeSignal) {
    close(ends[0]);
  } else {
    read_end = ends[0];
  }
  return ends[1];
}

// Reads what is there; false once the pipe is closed.
bool Drain(int fd, std::string& into) {
  char buffer[65536];
  ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) into.append(buffer, static_cast<size_t>(n));
  return n > 0 || (n < 0 && errno == EINTR);
}

Ran RunTirrel(const SlipCase& c, const std::string& dir) {
  const std::string script = dir + "/script.in";
  testsupport::WriteFileBytes(script, c.script);
  int out_read = -1;
  const int out_write = OpenChildOutput(c.output, out_read);
  int err[2];
  if (out_write < 0 || pipe(err) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGPIPE, c.output == Output::kClosedPipeSignal ? SIG_DFL : SIG_IGN);
    const int in = open(script.c_str(), O_RDONLY);
    dup2(in, 0);
    dup2(out_write, 1);
    dup2(err[1], 2);
    if (out_read >= 0) close(out_read);
    close(err[0]);
    if (chdir(dir.c_str()) != 0) _exit(127);
    std::vector<char*> argv{const_cast<char*>(TIRREL_BIN)};
    for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out_write);
  close(err[1]);
  Ran ran;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool err_open = true;
  while ((out_read >= 0 || err_open) && std::chrono::steady_clock::now() < deadline) {
    pollfd fds[2] = {{err[0], POLLIN, 0}, {out_read, POLLIN, 0}};
    poll(fds, out_read >= 0 ? 2 : 1, 50);
    if (err_open && (fds[0].revents & (POLLIN | POLLHUP))) err_open = Drain(err[0], ran.err);
    if (out_read >= 0 && (fds[1].revents & (POLLIN | POLLHUP))) {
      const bool open_still = Drain(out_read, ran.out);
      const bool seen = !c.close_at.empty() && ran.out.find(c.close_at) != std::string::npos;
      if (!open_still || seen) {
        close(out_read);
        out_read = -1;
      }
    }
  }
  if (out_read >= 0) close(out_read);
  close(err[0]);
  ran.timed_out = err_open;
  if (ran.timed_out) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) ran.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ran.signal = WTERMSIG(status);
  return ran;
}

const SlipCase kSlips[] = {
    {"a directory named at start-up", {"adir"}, "\nq\n", Output::kPipe, 0, "",
     {"Cannot open file \"eprom.cod\".\nCannot open file \"adir\".\n\nPress Return"}, {"File <adir>"}},
    {"a directory loaded with l", {kSum}, "\nl adir\n\nq\n", Output::kPipe, 0, "",
     {"\rCannot open file \"adir\".\nPress Return to continue...."}, {"File <adir>"}},
    {"a file whose reading fails", {"/proc/self/mem"}, "\nq\n", Output::kPipe, 0, "",
     {"Cannot open file \"/proc/self/mem\".\n"}, {"File </proc/self/mem>"}},
    {"a session that quits", {kSum}, "\nq\n", Output::kPipe, 0, "",
     {"File <" + kSum + "> read.", " Command: "}},
    {"a full disk from the start", {kSum}, "\nq\n", Output::kFullDisk, 1, kFullDisk},
    {"a full disk for the usage line", {"-h"}, "", Output::kFullDisk, 1, kFullDisk},
    {"a full disk and no script", {kSum}, "", Output::kFullDisk, 1, kFullDisk},
    {"a closed pipe with SIGPIPE ignored", {kSum}, "\nq\n", Output::kClosedPipe, 1, kBrokenPipe},
    {"a closed pipe with SIGPIPE at its default", {kSum}, "\nq\n", Output::kClosedPipeSignal, -1, ""},
    // The script cannot stop this run (the target is never reached); losing
    // the screen does, and the session ends at once.
    {"a pipe closed during a run", {kSum}, "\ng 5000\nq\n", Output::kPipeClosedLater, 1, kBrokenPipe,
     {}, {}, "Running until PC=$00001388"},
};

TEST(SlipsEndToEnd, UnreadableCodeFilesAndLostOutput) {
  const std::string dir = testsupport::MakeTempDir();
  ASSERT_EQ(mkdir((dir + "/adir").c_str(), 0755), 0);
  for (const SlipCase& c : kSlips) {
    SCOPED_TRACE(c.what);
    const Ran ran = RunTirrel(c, dir);
    ASSERT_FALSE(ran.timed_out);
    if (c.status >= 0) {
      EXPECT_EQ(ran.status, c.status);
    } else {
      EXPECT_EQ(ran.signal, SIGPIPE);
    }
    EXPECT_EQ(ran.err, c.err);
    for (const std::string& text : c.out_has) EXPECT_NE(ran.out.find(text), std::string::npos) << text;
    for (const std::string& text : c.out_lacks) EXPECT_EQ(ran.out.find(text), std::string::npos) << text;
  }
  testsupport::RemoveTree(dir);
}

}  // namespace
