// Workers: any number of them gives the same bytes; a worker that is
// killed or runs past the time limit costs the result of its submission
// only, and a new worker grades the rest. One submission alone is graded
// by a child that writes the report, with the same isolation.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "generated_class.h"
#include "grade_support.h"
#include "sanitized.h"

extern char** environ;

namespace {

using gradetest::Grade;
using gradetest::Join;

TEST(GradeIsolation, AnyNumberOfWorkersWritesTheSameBytes) {
  const gradetest::ClassFolder cls;
  std::filesystem::create_directory(cls.root() + "/gen");
  const std::vector<std::string> submissions =
      Join(cls.Submissions(), gradetest::WriteGeneratedClass(cls.root() + "/gen", "gen/", 2000, 33));
  for (const char* form : {"text", "json", "csv", "junit", "tap"}) {
    SCOPED_TRACE(form);
    const auto one = Grade(Join({"-j", "1", "--report", form, "sum.toml"}, submissions), cls.root());
    const auto eight = Grade(Join({"-j", "8", "--report", form, "sum.toml"}, submissions), cls.root());
    ASSERT_EQ(one.exit_code, 0) << one.err;
    ASSERT_EQ(eight.exit_code, 0) << eight.err;
    EXPECT_TRUE(one.out == eight.out) << "the reports of -j 1 and -j 8 differ";
    EXPECT_GT(one.out.size(), 2000u);
  }
}

// A submission that runs for seconds: every step interpreted, the most
// steps a run can have, three times.
const char kSlowTests[] =
    "steps = 4294967295\n"
    "[[test]]\nname = \"one\"\n[[test]]\nname = \"two\"\n[[test]]\nname = \"three\"\n";

std::vector<std::string> MessagesOf(const std::string& json_lines) {
  std::vector<std::string> messages;
  std::istringstream lines(json_lines);
  for (std::string line; std::getline(lines, line);) {
    const nlohmann::json record = nlohmann::json::parse(line);
    messages.push_back(record["message"].get<std::string>() + "|" +
                       record["tests"][0]["outcome"].get<std::string>());
  }
  return messages;
}

TEST(GradeIsolation, ATimeLimitEndsOnlyTheSubmissionThatRunsPastIt) {
  const gradetest::ClassFolder cls;
  testsupport::WriteFileBytes(cls.root() + "/slow.toml", kSlowTests);
  const auto run = testsupport::Run(
      {"/bin/sh", "-c", std::string("TIRREL_NO_COMPILE=1 exec ") + DLX_GRADE_BIN +
                       " -j 1 --timeout 2 --report json slow.toml class/passing class/runaway class/single.s"},
      [&] {
        testsupport::RunOptions options;
        options.cwd = cls.root();
        return options;
      }());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(MessagesOf(run.out),
            (std::vector<std::string>{"|passed", "internal error: took longer than 2 seconds|internal error",
                                      "|passed"}));
}

// One submission alone is graded by a child that also writes the report:
// past the time limit the grader writes the report itself.
TEST(GradeIsolation, ATimeLimitEndsASubmissionGradedAlone) {
  const gradetest::ClassFolder cls;
  testsupport::WriteFileBytes(cls.root() + "/slow.toml", kSlowTests);
  const auto run = testsupport::Run(
      {"/bin/sh", "-c", std::string("TIRREL_NO_COMPILE=1 exec ") + DLX_GRADE_BIN +
                       " --timeout 1 --report json slow.toml class/runaway"},
      [&] {
        testsupport::RunOptions options;
        options.cwd = cls.root();
        return options;
      }());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(MessagesOf(run.out),
            (std::vector<std::string>{"internal error: took longer than 1 seconds|internal error"}));
}

// The largest program the assembler allows needs more memory than a
// worker has: that submission alone ends as an internal error.
TEST(GradeIsolation, TheMemoryBoundEndsOnlyTheSubmissionThatPassesIt) {
  if (testsupport::kSanitized) GTEST_SKIP() << "the sanitizer's shadow memory defeats the bound";
  const gradetest::ClassFolder cls;
  std::filesystem::copy_file(std::string(SOURCE_ROOT) + "/tests/robustness/afl/sources/largest_program.s",
                             cls.root() + "/largest.s");
  const auto run = Grade({"-j", "1", "--report", "json", "sum.toml", "largest.s", "class/passing"}, cls.root());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(MessagesOf(run.out), (std::vector<std::string>{"internal error: out of memory|internal error", "|passed"}));
  const auto alone = Grade({"--report", "json", "sum.toml", "largest.s"}, cls.root());
  ASSERT_EQ(alone.exit_code, 0) << alone.err;
  EXPECT_EQ(MessagesOf(alone.out), (std::vector<std::string>{"internal error: out of memory|internal error"}));
}

// The processes whose parent is `parent`.
std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const std::string::size_type close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(line.substr(close + 2));
    char state = 0;
    pid_t ppid = 0;
    fields >> state >> ppid;
    if (ppid == parent) children.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return children;
}

// Runs dlx-grade on `submissions` with the slow tests, kills its one child
// at work and returns the report.
std::string ReportWithTheChildKilled(const gradetest::ClassFolder& cls, const std::string& submissions) {
  testsupport::WriteFileBytes(cls.root() + "/slow.toml", kSlowTests);
  const std::string report = cls.root() + "/report.json";
  const std::string command = "cd '" + cls.root() + "' && TIRREL_NO_COMPILE=1 exec " + DLX_GRADE_BIN +
                              " -j 1 --timeout 60 --report json -o report.json slow.toml " + submissions;
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  pid_t grader = 0;
  EXPECT_EQ(posix_spawnp(&grader, "sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  // The one worker takes the slow submission first; kill it at work.
  std::vector<pid_t> workers;
  for (int k = 0; k < 500 && workers.empty(); ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    workers = ChildrenOf(grader);
  }
  EXPECT_EQ(workers.size(), 1u);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  if (!workers.empty()) kill(workers[0], SIGKILL);
  int status = 0;
  EXPECT_EQ(waitpid(grader, &status, 0), grader);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  return testsupport::ReadFileBytes(report);
}

TEST(GradeIsolation, AKilledWorkerCostsOnlyItsOwnResult) {
  const gradetest::ClassFolder cls;
  EXPECT_EQ(MessagesOf(ReportWithTheChildKilled(cls, "class/runaway class/passing class/single.s")),
            (std::vector<std::string>{"internal error: the worker ended by signal 9|internal error", "|passed",
                                      "|passed"}));
}

TEST(GradeIsolation, AKilledChildOfASubmissionGradedAloneCostsItsResultOnly) {
  const gradetest::ClassFolder cls;
  EXPECT_EQ(MessagesOf(ReportWithTheChildKilled(cls, "class/runaway")),
            (std::vector<std::string>{"internal error: the worker ended by signal 9|internal error"}));
}

}  // namespace
