// The simulator binary with and without compiled code: every byte of the
// screens the same, through a pipe and on a pseudo-terminal.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dlx.h"
#include "pty_session.h"
#include "run_process.h"

namespace {

const std::string kBench = std::string(SOURCE_ROOT) + "/bench/";

// RAM code that rewrites its next instruction on every pass: R4 toggles
// between ADDI R5 R5 2 and ADDI R5 R5 3 (R7 is their difference) and is
// stored over the word after the store (R6 is the code's address).
std::string RewritingCodeFile() {
  using namespace dlx;
  const Word words[] = {
      register_form(kFnXor, 4, 7, 4),        immediate_form(kOpSw, 6, 4, 2),
      immediate_form(kOpAddi, 5, 5, 100),    immediate_form(kOpAddi, 3, 3, 0xFFFF),
      immediate_form(kOpBnez, 3, 0, 0xFFFB), immediate_form(kOpBeqz, 0, 0, 0xFFFF),
  };
  std::string file = ".CODE\n0x00800000\n0x00000006\n";
  char line[16];
  for (Word w : words) {
    std::snprintf(line, sizeof line, "0x%08X\n", static_cast<unsigned>(w));
    file += line;
  }
  return file;
}
const char* kRewritingScript =
    "\nj $800000\ns 3\n5000\ns 4\n$2CA50002\ns 6\n$800000\ns 7\n1\n"
    "r 8\nc\nr 1000\nr 30000\nq\n";

struct PipeCase {
  const char* name;
  std::string code;
  std::string script;
};

testsupport::RunResult RunTirrel(const std::string& code, const std::string& script, bool compile,
                                 const std::string& dir) {
  const std::string command = std::string(compile ? "" : "TIRREL_NO_COMPILE=1 ") + "exec \"$0\" \"$1\"";
  testsupport::RunOptions options;
  options.input = script;
  options.cwd = dir;
  return testsupport::Run({"/bin/sh", "-c", command, TIRREL_BIN, code}, options);
}

TEST(CompiledRunsTest, ScreensThroughAPipeAreTheSameWithAndWithoutCompiling) {
  const std::string dir = testsupport::MakeTempDir();
  testsupport::WriteFileBytes(dir + "/rewriting.cod", RewritingCodeFile());
  const PipeCase cases[] = {
      {"countdown", kBench + "countdown.cod", "\nr 3000000\nr 1\nr 65535\nj 16\nr 100\nq\n"},
      {"load/store", kBench + "loadstore.cod", "\nr 1000000\nr 77777\ng $26\ng $20\nq\n"},
      {"bubble sort", kBench + "bubblesort.cod", "\nr 200000\ng $17\nr 3000000\ng $1e\nq\n"},
      {"rewriting", dir + "/rewriting.cod", kRewritingScript},
  };
  for (const PipeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const testsupport::RunResult compiled = RunTirrel(c.code, c.script, true, dir);
    const testsupport::RunResult plain = RunTirrel(c.code, c.script, false, dir);
    EXPECT_EQ(compiled.exit_code, 0);
    EXPECT_EQ(plain.exit_code, 0);
    EXPECT_EQ(compiled.err, "");
    EXPECT_EQ(compiled.out, plain.out);
  }
  testsupport::RemoveTree(dir);
}

// The last screen a session drew: from its last clear-screen on.
std::string LastScreen(const std::string& output) {
  const std::size_t clear = output.rfind("\x1b[H");
  return clear == std::string::npos ? output : output.substr(clear);
}

std::string RunOnTerminal(bool compile) {
  if (!compile) setenv("TIRREL_NO_COMPILE", "1", 1);
  testsupport::PtySession session({TIRREL_BIN, kBench + "loadstore.cod"});
  unsetenv("TIRREL_NO_COMPILE");
  EXPECT_TRUE(session.WaitFor("Press Return to continue (h for help)...."));
  session.Send("\r");
  EXPECT_TRUE(session.WaitFor(" Command: "));
  std::size_t from = session.Output().size();
  session.Send("r 20000000\r");
  EXPECT_TRUE(session.WaitFor("Executed: 20000000", 60, from));
  EXPECT_TRUE(session.WaitFor(" Command: ", 10, from));
  const std::string screen = LastScreen(session.Output());
  session.Send("q\r");
  EXPECT_EQ(session.WaitExit(), 0);
  return screen;
}

TEST(CompiledRunsTest, ARunOnATerminalEndsOnTheSameScreen) {
  EXPECT_EQ(RunOnTerminal(true), RunOnTerminal(false));
}

}  // namespace
