// Hostile inputs that once stalled, crashed or fooled a program, each with
// the behaviour its fix gives, through the real binaries: NUL bytes, macro
// calls that multiply, chains of macros, memory that runs out, binary code
// files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../robustness/code_file_check.h"
#include "../robustness/work_dir.h"
#include "run_process.h"
#include "sanitized.h"

namespace {

using testsupport::RunOptions;
using testsupport::RunResult;

std::string Repeat(const std::string& line, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line;
  return text;
}

// `levels` macros, each calling the one before `width` times, the first
// holding one instruction, and the main program calling the last.
std::string NestedCalls(int levels, int width) {
  std::string source = "MA l0 (0)\n ADD R1 R2 R3\nME\n";
  for (int level = 1; level <= levels; ++level)
    source += "MA l" + std::to_string(level) + " (0)\n" +
              Repeat(" l" + std::to_string(level - 1) + "\n", width) + "ME\n";
  return source + "PC = 0\n l" + std::to_string(levels) + "\n";
}

class HostileInput : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testsupport::MakeTempDir(); }
  void TearDown() override { testsupport::RemoveTree(dir_); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // morwen on `source` as in.s, with `options` before the file names; the
  // memory of the process is limited to `memory_kb` when it is not 0.
  RunResult Assemble(const std::string& source, const std::vector<std::string>& options = {},
                     long memory_kb = 0) {
    testsupport::WriteFileBytes(Path("in.s"), source);
    std::vector<std::string> argv = {"/bin/sh", "-c",
                                     "ulimit -v " + (memory_kb ? std::to_string(memory_kb)
                                                               : std::string("unlimited")) +
                                         "; exec \"$0\" \"$@\"",
                                     MORWEN_BIN};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"in.s", "out.cod"});
    RunOptions run;
    run.cwd = dir_;
    run.timeout_seconds = 120;
    return testsupport::Run(argv, run);
  }

  std::string CodeFile() const { return testsupport::ReadFileBytes(Path("out.cod")); }

  std::string dir_;
};

// The bytes after a NUL once vanished: "ADD<NUL>garbage R1 R2 R3" assembled
// as ADD R1 R2 R3.
TEST_F(HostileInput, ANulByteInAWordIsErrorOneAndLeavesTheCodeFileEmpty) {
  RunResult result = Assemble(std::string("PC = 0\n ADD\0garbage R1 R2 R3\n", 30), {"-v"});
  EXPECT_EQ(result.exit_code, 14);
  EXPECT_NE(result.out.find("\nError number 1 occured!\n"
                            "Line 2: String '' has not been found, but is requested.\n"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(CodeFile(), "");
}

// A 759-byte source once took 437 MB for a million words; one level more
// is stopped at its call, before anything is expanded.
TEST_F(HostileInput, CallsThatMultiplyBeyondTheLimitStopWithError15) {
  RunResult result = Assemble(NestedCalls(7, 10), {"-v"});
  EXPECT_EQ(result.exit_code, 15);
  const std::string tail = "\nError number 15 occured!\nLine 89: The program grows beyond 4194304 words.\n";
  ASSERT_GE(result.out.size(), tail.size());
  EXPECT_EQ(result.out.substr(result.out.size() - tail.size()), tail);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(CodeFile(), "");
  EXPECT_EQ(Assemble(NestedCalls(20, 10)).exit_code, 15);
  // With -e the error names the call in the main source.
  RunResult located = Assemble(NestedCalls(7, 10), {"-e"});
  EXPECT_EQ(located.exit_code, 15);
  EXPECT_EQ(located.out, "");
  EXPECT_EQ(located.err, "in.s:89: error 15: Line 89: The program grows beyond 4194304 words.\n");
}

// Each level of a chain once copied everything below it again, and the
// expansion recursed once per level until the stack overflowed.
TEST_F(HostileInput, AChainOfFiftyThousandMacrosAssembles) {
  constexpr int kLength = 50000;
  std::string source = "MA m0 (0)\n NOP\nME\n";
  for (int i = 1; i < kLength; ++i)
    source += "MA m" + std::to_string(i) + " (0)\n NOP\n m" + std::to_string(i - 1) + "\nME\n";
  RunResult result = Assemble(source + "PC = 0\n m" + std::to_string(kLength - 1) + "\n");
  ASSERT_EQ(robustness::Describe(result), "exit status 1");
  robustness::CodeFileFacts facts = robustness::CheckCodeFile(CodeFile());
  EXPECT_EQ(facts.problem, "");
  EXPECT_EQ(facts.size, static_cast<std::uint32_t>(kLength));
}

// A failed allocation once ended the process with std::bad_alloc and an
// abort (status 134). The sanitizers reserve more address space than any
// such limit allows, so the test only runs without them.
TEST_F(HostileInput, RunningOutOfMemoryEndsWithOneLineAndStatus99) {
  if (testsupport::kSanitized) GTEST_SKIP() << "address space limits do not work under AddressSanitizer";
  const struct {
    const char* what;
    std::string source;
  } cases[] = {
      {"expanding a million words", NestedCalls(6, 10)},
      {"scanning a comment of 64 MB", "*" + std::string(64 << 20, 'c') + "\n NOP\n"},
  };
  // The one line is all, also where errors would be located.
  for (const auto& c : cases) {
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, std::vector<std::string>{"-e", "-w"}}) {
      SCOPED_TRACE(std::string(c.what) + (options.empty() ? "" : " with -e -w"));
      testsupport::WriteFileBytes(Path("out.cod"), ".CODE\n0x00000000\n0x00000001\n0x00000000\n");
      RunResult result = Assemble(c.source, options, 96 * 1024);
      EXPECT_EQ(robustness::Describe(result), "exit status 99");
      EXPECT_EQ(result.err, "Out of memory!\n");
      EXPECT_EQ(CodeFile(), "");
    }
  }
}

RunResult Simulate(const std::string& dir, const std::string& code_file) {
  RunOptions run;
  run.cwd = dir;
  run.input = "\nq\n";
  run.timeout_seconds = 30;
  return testsupport::Run({TIRREL_BIN, code_file}, run);
}

// A line holding a NUL byte once counted as empty when the NUL came first,
// so a binary file passed as a code file and /dev/zero never ended.
TEST_F(HostileInput, TheLoaderTakesNoLineWithANulByteForEmpty) {
  const struct {
    const char* what;
    std::string code;
    const char* line;
  } cases[] = {
      {"a NUL byte alone", std::string("\0\n", 2), "File <x.cod> not a CODE file."},
      {"NUL bytes without line ends", std::string(1000, '\0'), "File <x.cod> not a CODE file."},
      {"a NUL byte line between blocks",
       ".CODE\n0x00000010\n0x00000001\n0x2C01FFFF\n" + std::string("\0\n", 2),
       "File <x.cod> not a CODE file."},
      {"a keyword with a NUL after it",
       std::string(".CODE\0junk\n0x00000010\n0x00000001\n0x2C01FFFF\n", 43),
       "File <x.cod> read. Baseaddress: $00000010, Codesize: 1 longword"},
      {"numbers with a NUL after their digits",
       std::string(".CODE\n0x00000010\0ff\n0x00000002\0\n0x2C01FFFF\n0x2C01FFFF\n", 53),
       "File <x.cod> read. Baseaddress: $00000010, Codesize: 2 longwords"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::WriteFileBytes(Path("x.cod"), c.code);
    RunResult result = Simulate(dir_, "x.cod");
    EXPECT_EQ(robustness::Describe(result), "exit status 0");
    EXPECT_NE(result.out.find(c.line), std::string::npos) << robustness::Tail(result.out);
  }
  RunResult zero = Simulate(dir_, "/dev/zero");
  EXPECT_EQ(robustness::Describe(zero), "exit status 0");
  EXPECT_NE(zero.out.find("File </dev/zero> not a CODE file."), std::string::npos);
}

// The fuzzing target's bound: every run stops soon after 100000 steps (64
// for n), so the campaign's scripts never run for long, and otherwise the
// simulator works as always.
TEST_F(HostileInput, TheBoundedSimulatorStopsEveryRunEarly) {
  testsupport::WriteFileBytes(Path("commands.txt"), "\nr 99999999\nc\nn 99999\nc\ng 3\nc\nn 5\nq\n");
  RunOptions run;
  run.cwd = dir_;
  run.timeout_seconds = 30;
  RunResult result = testsupport::Run(
      {TIRREL_BOUNDED_BIN, "commands.txt", std::string(SOURCE_ROOT) + "/examples/sum.cod"}, run);
  EXPECT_EQ(robustness::Describe(result), "exit status 0");
  for (const char* executed : {"Executed: 131072 ", "Executed: 64 ", "Executed: 5 "})
    EXPECT_NE(result.out.find(executed), std::string::npos) << executed;
  EXPECT_EQ(result.out.find("Executed: 99999999"), std::string::npos);
}

}  // namespace
