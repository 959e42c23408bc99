// The suites of tools/run-tests (tools/suites.sh), run by a small script:
// a failing suite stops at its first failing command, the suites after it
// still run, and the last line counts them all.
#include <gtest/gtest.h>

#include <string>

#include "run_process.h"

namespace {

testsupport::RunResult RunSuites(const std::string& body) {
  const std::string script = "set -eu\n. " + std::string(SOURCE_ROOT) + "/tools/suites.sh\n" +
                             "two_steps() { false; echo second step; }\n" + body;
  return testsupport::Run({"/bin/sh", "-c", script}, testsupport::RunOptions());
}

std::string LastLine(const std::string& out) {
  std::string text = out;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text.substr(text.rfind('\n') + 1);
}

TEST(RunTestsScript, EverySuiteRunsAndTheLastLineCountsThem) {
  const auto run = RunSuites(
      "run_suite one true\n"
      "run_suite two two_steps\n"
      "run_suite three sh -c 'exit 3'\n"
      "run_suite four echo after the failures\n"
      "finish_suites\n");
  EXPECT_NE(run.exit_code, 0);
  EXPECT_EQ(LastLine(run.out), "2 passed, 2 failed");
  EXPECT_EQ(run.out.find("second step"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("after the failures"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Failed:\n  two (status 1)\n  three (status 3)\n"), std::string::npos)
      << run.out;
}

TEST(RunTestsScript, AllPassedEndsWithStatusZero) {
  const auto run = RunSuites("run_suite one true\nrun_suite two echo fine\nfinish_suites\n");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(LastLine(run.out), "2 passed, 0 failed");
  // The caller's `set -e` is back after each suite.
  const auto after = RunSuites("run_suite one true\nfalse\necho not reached\n");
  EXPECT_NE(after.exit_code, 0);
  EXPECT_EQ(after.out.find("not reached"), std::string::npos);
}

}  // namespace
