// End-to-end runs of the simulator binary with a script on standard input:
// every byte of the screens and messages, and the exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_process.h"

namespace {

// These strings are built at start-up in the order of their definitions. kSessions uses kFixtures,
// and the default `cwd` in the table below uses kSessions, so the order must stay.
const std::string kFixtures = std::string(SOURCE_ROOT) + "/tests/fixtures/simulator";
const std::string kSessions = kFixtures + "/sessions";

struct SessionCase {
  const char* name;  // sessions/<name>.in is the input, <name>.out the output
  std::vector<std::string> args;
  std::string cwd = kSessions;
  bool input_from_null = false;
};

// Relative to the sessions directory, four levels below the source root. The simulator prints the
// path as given, so a relative one keeps the expected output the same wherever the source tree
// lies.
const char* kSum = "../../../../examples/sum.cod";

const SessionCase kSessionCases[] = {
    {"steps", {kSum}},
    {"dialogues", {kSum}},
    {"crlf_script", {kSum}},
    {"eof_in_dialogue", {kSum}},
    {"eof_in_return_wait", {}},
    {"long_command_line", {}},
    {"window_wrap", {kSum}},
    {"usage_h", {"-h"}},
    {"usage_dash", {"-"}},
    {"usage_option", {"-x", }},
    {"usage_two_files", {kSum, kSum}},
    {"null_input", {kSum}, kSessions, true},
    {"default_code_file", {"../one_word.cod"}, kFixtures + "/with_eprom"},
    {"missing_named_file", {"nothing.cod"}},
};

// Lets a case without an .in file, such as one that only prints the usage, run with empty input.
std::string ReadIfPresent(const std::string& path) {
  return testsupport::FileExists(path) ? testsupport::ReadFileBytes(path) : std::string();
}

TEST(SessionTest, ScreensThroughAPipe) {
  for (const SessionCase& c : kSessionCases) {
    SCOPED_TRACE(c.name);
    testsupport::RunOptions options;
    options.input = ReadIfPresent(kSessions + "/" + c.name + ".in");
    options.input_from_null = c.input_from_null;
    options.cwd = c.cwd;
    options.timeout_seconds = 20;
    std::vector<std::string> argv{TIRREL_BIN};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const testsupport::RunResult result = testsupport::Run(argv, options);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    // The path starts from kSessions and not from c.cwd, so a case that runs in another directory
    // still keeps its expected output with the rest.
    EXPECT_EQ(result.out, testsupport::ReadFileBytes(kSessions + "/" + c.name + ".out"));
  }
}

}  // namespace
