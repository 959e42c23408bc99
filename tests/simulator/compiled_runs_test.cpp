// The simulator binary with and without compiled code: every byte of the
// screens the same, through a pipe and on a pseudo-terminal, and of the
// reports of batch runs.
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

// A code file of one .CODE section at `base`.
std::string CodeFile(dlx::Word base, const std::vector<dlx::Word>& words) {
  char line[16];
  std::snprintf(line, sizeof line, "0x%08X\n", static_cast<unsigned>(base));
  std::string file = std::string(".CODE\n") + line;
  std::snprintf(line, sizeof line, "0x%08X\n", static_cast<unsigned>(words.size()));
  file += line;
  for (dlx::Word w : words) {
    std::snprintf(line, sizeof line, "0x%08X\n", static_cast<unsigned>(w));
    file += line;
  }
  return file;
}

// RAM code that rewrites its next instruction on every pass: R4 toggles
// between ADDI R5 R5 2 and ADDI R5 R5 3 (R7 is their difference) and is
// stored over the word after the store (R6 is the code's address).
std::string RewritingCodeFile() {
  using namespace dlx;
  return CodeFile(0x00800000, {
                                  register_form(kFnXor, 4, 7, 4),        immediate_form(kOpSw, 6, 4, 2),
                                  immediate_form(kOpAddi, 5, 5, 100),    immediate_form(kOpAddi, 3, 3, 0xFFFF),
                                  immediate_form(kOpBnez, 3, 0, 0xFFFB), immediate_form(kOpBeqz, 0, 0, 0xFFFF),
                              });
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

struct BatchCase {
  const char* name;
  std::vector<std::string> arguments;  // before the code file
  std::string code;
  int status;
  const char* stop;  // the report's first line
};

testsupport::RunResult RunBatch(const BatchCase& c, bool compile, const std::string& dir) {
  std::vector<std::string> argv = {"/bin/sh", "-c",
                                   std::string(compile ? "" : "TIRREL_NO_COMPILE=1 ") + "exec \"$@\"", "sh",
                                   TIRREL_BIN, "--run"};
  argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
  argv.push_back(c.code);
  testsupport::RunOptions options;
  options.input_from_null = true;
  options.cwd = dir;
  return testsupport::Run(argv, options);
}

// Batch runs of the benchmark loops and of hot loops that halt: the same
// report, byte for byte, with compiled code and without.
TEST(CompiledRunsTest, BatchReportsAreTheSameWithAndWithoutCompiling) {
  using namespace dlx;
  const std::string dir = testsupport::MakeTempDir();
  // Hot loops that end in a halt: 20000 passes of a loop that stores, then
  // a jump through R7 to itself; 20000 passes of a loop, then a branch to
  // itself on the spent counter.
  const std::vector<Word> jump = {
      immediate_form(kOpAddi, 0, 1, 20000),  immediate_form(kOpAddi, 2, 2, 3),
      immediate_form(kOpSw, 0, 2, 0x40),     immediate_form(kOpAddi, 1, 1, 0xFFFF),
      immediate_form(kOpBnez, 1, 0, 0xFFFC), immediate_form(kOpAddi, 0, 7, 7),
      immediate_form(kOpAddi, 3, 3, 1),      immediate_form(kOpJr, 7),
  };
  const std::vector<Word> branch = {
      immediate_form(kOpAddi, 0, 1, 20000),  immediate_form(kOpAddi, 2, 2, 5),
      immediate_form(kOpAddi, 1, 1, 0xFFFF), immediate_form(kOpBnez, 1, 0, 0xFFFD),
      immediate_form(kOpBeqz, 1, 0, 0xFFFF),
  };
  testsupport::WriteFileBytes(dir + "/jump.cod", CodeFile(0, jump));
  testsupport::WriteFileBytes(dir + "/branch.cod", CodeFile(0, branch));
  const BatchCase cases[] = {
      {"countdown", {"--steps", "3000000"}, kBench + "countdown.cod", 2, "Stop: steps"},
      {"countdown, json", {"--steps", "3000001", "--report", "json"}, kBench + "countdown.cod", 2,
       "{\"stop\":\"steps\""},
      {"load/store", {"--steps", "3000000", "--dump", "$800000:64"}, kBench + "loadstore.cod", 2, "Stop: steps"},
      {"load/store, until", {"--until", "$26", "--steps", "3000000", "--dump", "$800000:64"},
       kBench + "loadstore.cod", 0, "Stop: until"},
      {"bubble sort", {"--steps", "3000000", "--dump", "$800000:100"}, kBench + "bubblesort.cod", 2,
       "Stop: steps"},
      {"a loop, then a jump to itself", {"--dump", "$40:1", "--expect", "pc=7"}, dir + "/jump.cod", 0,
       "Stop: halt"},
      {"a loop, then a branch to itself", {"--expect", "R2=100000"}, dir + "/branch.cod", 0, "Stop: halt"},
  };
  for (const BatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    const testsupport::RunResult compiled = RunBatch(c, true, dir);
    const testsupport::RunResult plain = RunBatch(c, false, dir);
    EXPECT_EQ(compiled.exit_code, c.status);
    EXPECT_EQ(plain.exit_code, c.status);
    EXPECT_EQ(compiled.out.rfind(c.stop, 0), 0u) << compiled.out;
    EXPECT_EQ(compiled.out, plain.out);
    EXPECT_EQ(compiled.err, plain.err);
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
