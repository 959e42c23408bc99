// The set-up scripts. The suites of tools/run-tests (tools/suites.sh), run
// by a small script: a failing suite stops at its first failing command,
// the suites after it still run, and the last line counts them all. And
// tools/deps.sh where there is no apt-get: it names the packages for
// Homebrew and dnf instead of failing in sudo.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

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

// A folder of commands for a machine without apt-get: the shell and the
// few tools deps.sh calls, and `present` as stand-ins that do nothing.
class OffDebian : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testsupport::MakeTempDir(); }
  void TearDown() override { testsupport::RemoveTree(dir_); }

  void Provide(const std::vector<std::string>& present) {
    for (const char* tool : {"sh", "id", "grep", "cat"}) {
      for (const char* folder : {"/bin/", "/usr/bin/"}) {
        const std::string path = std::string(folder) + tool;
        if (access(path.c_str(), X_OK) == 0) {
          ASSERT_EQ(symlink(path.c_str(), (dir_ + "/" + tool).c_str()), 0);
          break;
        }
      }
    }
    for (const std::string& name : present) {
      testsupport::WriteFileBytes(dir_ + "/" + name, "#!/bin/sh\nexit 0\n");
      ASSERT_EQ(chmod((dir_ + "/" + name).c_str(), 0755), 0);
    }
  }

  testsupport::RunResult InstallMissing(const std::string& tasks) const {
    const std::string script =
        ". " + std::string(SOURCE_ROOT) + "/tools/deps.sh\ndlx_install_missing " + tasks + "\n";
    return testsupport::Run({"/usr/bin/env", "-i", "PATH=" + dir_, dir_ + "/sh", "-c", script},
                            testsupport::RunOptions());
  }

  std::string dir_;
};

TEST_F(OffDebian, TheMissingCommandsAreNamedWithTheirHomebrewAndDnfPackages) {
  Provide({"make", "c++"});
  const auto run = InstallMissing("build");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "deps.sh: no apt-get here, and these commands are missing: cmake flex\n"
            "  with Homebrew (macOS):  brew install cmake flex nlohmann-json\n"
            "  with dnf (Fedora):      sudo dnf install cmake make gcc-c++ flex json-devel "
            "xbyak-devel\n"
            "  docs/building.md lists them; without installing anything, both programs run in a "
            "web page (docs/web.md)\n");
  EXPECT_EQ(run.err.find("sudo: "), std::string::npos);
}

TEST_F(OffDebian, WithTheCommandsThereTheSetUpGoesOn) {
  Provide({"cmake", "make", "flex", "clang++"});
  const auto run = InstallMissing("build");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err,
            "deps.sh: no apt-get here, so no package is checked; if the build misses one, see "
            "docs/building.md\n");
  // The test tools are asked for with the test task only.
  const auto tests = InstallMissing("build test");
  EXPECT_EQ(tests.exit_code, 1);
  EXPECT_NE(tests.err.find("missing: groff vim node npm nvim\n"), std::string::npos) << tests.err;
  EXPECT_NE(tests.err.find("brew install cmake flex nlohmann-json googletest groff vim node neovim\n"),
            std::string::npos)
      << tests.err;
}

}  // namespace
