// dlx-grade against the shell loop it replaces: for the examples and a few
// hundred generated submissions, morwen -e -w -l followed by one
// tirrel --run --report json per test gives the same statuses, assembler
// lines and reports as the grader's JSON lines.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>

#include "generated_class.h"
#include "grade_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The three tests stand in the same order as the entries of TestArguments(), because CompareOne
// pairs them by index; a key changed here needs the same change there. The 5000 steps at the top
// hold for the first two tests, while the third sets its own "$fff".
std::string TestsFileText() {
  return "include = [\"" + std::string(SOURCE_ROOT) + "/examples\"]\n"
         "steps = 5000\n"
         "[[test]]\nname = \"plain\"\nexpect = { R3 = 40, R1 = -1 }\n"
         "[[test]]\nname = \"by names\"\nuntil = \"halt\"\n"
         "expect = { result = 40, R1 = \"table+5\", \"$22\" = \"$28\" }\ndump = [\"table:5\", \"result:1\"]\n"
         "[[test]]\nname = \"with settings\"\nsteps = \"$fff\"\n"
         "set = { \"table\" = 1, R5 = \"$ffff\", pc = 0, \"table+4\" = -2 }\n"
         "expect = { R3 = 15, pc = 9, \"$20\" = \"pointer\" }\ndump = \"0:16\"\n";
}

// The folder matters because CompareOne passes bare names such as s.cod, which the child resolves
// against its working directory.
testsupport::RunResult RunIn(const std::vector<std::string>& argv, const std::string& cwd) {
  testsupport::RunOptions options;
  options.cwd = cwd;
  return testsupport::Run(argv, options);
}

// The batch options of each test, as the manual says the keys translate.
const std::vector<std::vector<std::string>>& TestArguments() {
  // Settings the tests file states once are spelled out here per test: --steps=5000 appears in the
  // first two entries, and the third has --steps=$fff in its place.
  static const std::vector<std::vector<std::string>> arguments = {
      {"--steps=5000", "--expect=R3=40", "--expect=R1=-1"},
      {"--steps=5000", "--until=halt", "--dump=table:5", "--dump=result:1", "--expect=result=40",
       "--expect=R1=table+5", "--expect=$22=$28"},
      {"--steps=$fff", "--dump=0:16", "--expect=R3=15", "--expect=pc=9", "--expect=$20=pointer",
       "--set=table=1", "--set=R5=$ffff", "--set=pc=0", "--set=table+4=-2"}};
  return arguments;
}

// "?" is no outcome of the grader, so a status outside the table, such as one from a crash, fails
// the comparison. "does not assemble" is absent because CompareOne deals with it before any run
// starts.
const char* OutcomeOfStatus(int status) {
  switch (status) {
    case 0: return "passed";
    case 1: return "failed";
    case 2: return "step limit";
    case 64: return "unknown name";
    default: return "?";
  }
}

// Replays one submission by hand, first the assembler and then one simulator run per test, and
// holds every step against the grader's record. A failed ASSERT leaves this function only, so the
// caller goes on with the next submission.
void CompareOne(const std::string& submission, const json& graded, const std::string& scratch) {
  SCOPED_TRACE(submission);
  const fs::path source = fs::absolute(submission);
  // The assembler runs in the source's own folder and gets the bare file name, while its outputs
  // go to the scratch folder by full path.
  const auto assembled = RunIn({MORWEN_BIN, "-e", "-w", "-l", scratch + "/s.lab", source.filename().string(),
                                scratch + "/s.cod"},
                               source.parent_path().string());
  EXPECT_EQ(graded["assembler"]["status"].get<int>(), assembled.exit_code);
  EXPECT_EQ(graded["assembler"]["message"].get<std::string>(), assembled.err);
  const json& tests = graded["tests"];
  // Must hold before the loop, which uses k to index TestArguments() as well.
  ASSERT_EQ(tests.size(), TestArguments().size());
  for (std::size_t k = 0; k < tests.size(); ++k) {
    SCOPED_TRACE(tests[k]["name"].get<std::string>());
    // Status 1 is the one that leads on to a run. For any other status the loop stops here, so an
    // s.cod left in the shared scratch folder by an earlier submission is not run by mistake.
    if (assembled.exit_code != 1) {
      EXPECT_EQ(tests[k]["outcome"], "does not assemble");
      continue;
    }
    std::vector<std::string> argv = {TIRREL_BIN, "--run", "--report", "json", "--labels", "s.lab"};
    argv.insert(argv.end(), TestArguments()[k].begin(), TestArguments()[k].end());
    argv.push_back("s.cod");
    const auto run = RunIn(argv, scratch);
    EXPECT_EQ(tests[k]["outcome"].get<std::string>(), OutcomeOfStatus(run.exit_code));
    // With status 64 the output is an error object instead of a run report. Its message starts
    // with "tirrel: ", which the grader's message lacks, so the prefix is added before comparing.
    if (run.exit_code == 64) {
      const json error = json::parse(run.out);
      EXPECT_EQ("tirrel: " + tests[k]["message"].get<std::string>(), error["error"]["message"].get<std::string>());
    } else {
      // Both sides are parsed values, so spacing and the order of members make no difference here.
      EXPECT_EQ(tests[k]["run"], json::parse(run.out));
    }
  }
}

TEST(GradeDifferential, SameAsMorwenAndTirrelRunForEveryTest) {
  const std::string root = testsupport::MakeTempDir();
  const std::string scratch = root + "/scratch";  // no eprom.cod here
  fs::create_directory(scratch);
  fs::create_directory(root + "/gen");
  testsupport::WriteFileBytes(root + "/t.toml", TestsFileText());
  std::vector<std::string> submissions;
  for (const char* example : {"sum.s", "mul.s", "sort.s"}) {
    submissions.push_back(std::string(SOURCE_ROOT) + "/examples/" + example);
  }
  // The fixed seed 7 makes the same 300 files, 0000.s to 0299.s, on each run. The prefix is the
  // full folder path because the grader and CompareOne work in different folders.
  for (const std::string& name : gradetest::WriteGeneratedClass(root + "/gen", root + "/gen/", 300, 7)) {
    submissions.push_back(name);
  }
  const auto graded = gradetest::Grade(gradetest::Join({"--report", "json", "t.toml"}, submissions), root);
  ASSERT_EQ(graded.exit_code, 0) << graded.err;
  std::istringstream lines(graded.out);
  std::size_t index = 0;
  std::map<std::string, int> outcomes;
  for (std::string line; std::getline(lines, line); ++index) {
    // Stops before submissions[index] would be read past its end if the grader wrote too many
    // lines; the check after the loop catches too few.
    ASSERT_LT(index, submissions.size());
    const json record = json::parse(line);
    EXPECT_EQ(record["submission"], submissions[index]);
    CompareOne(submissions[index], record, scratch);
    for (const json& test : record["tests"]) ++outcomes[test["outcome"].get<std::string>()];
  }
  EXPECT_EQ(index, submissions.size());
  // The generated class reaches every outcome of a run.
  for (const char* outcome : {"passed", "failed", "step limit", "does not assemble", "unknown name"}) {
    // An outcome that never came up is created as 0 by operator[] and fails, so the comparison
    // cannot quietly lose one of its branches when the generator changes.
    EXPECT_GT(outcomes[outcome], 0) << outcome;
  }
  testsupport::RemoveTree(root);
}

}  // namespace
