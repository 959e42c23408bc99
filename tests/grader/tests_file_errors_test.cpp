// Every fault of a tests file is located (file, line, column), ends with
// status 64 and grades nothing; the values go through the batch mode's own
// checks, and an unknown name is left to each submission.
#include <gtest/gtest.h>

#include "grade_support.h"

namespace {

struct Case {
  const char* toml;
  const char* line;  // the one line on standard error
};

const Case kCases[] = {
    {"steps = \"ten\"\n[[test]]\nname = \"a\"\n", "t.toml:1:9: error: bad number \"ten\"\n"},
    {"stepz = 1\n", "t.toml:1:1: error: unknown key \"stepz\"\n"},
    {"steps = 1.5\n", "t.toml:1:9: error: \"steps\" wants a number or a text\n"},
    {"steps = -5\n", "t.toml:1:9: error: bad number \"-5\"\n"},
    {"[[test]]\nname = \"a\"\nexpect = { R3 = \"$12g\" }\n", "t.toml:3:17: error: bad number \"$12g\"\n"},
    {"[[test]]\nname = \"a\"\nexpect = { R3 = 4294967296 }\n", "t.toml:3:17: error: bad number \"4294967296\"\n"},
    {"[[test]]\nname = \"a\"\nexpect = { R3 = true }\n", "t.toml:3:17: error: \"R3\" wants a number or a text\n"},
    {"[[test]]\nname = \"a\"\nexpect = [1]\n", "t.toml:3:10: error: \"expect\" wants a table of WHAT = VALUE\n"},
    {"[[test]]\nname = \"a\"\n[[test]]\nname = \"a\"\n", "t.toml:4:8: error: duplicate test name \"a\"\n"},
    {"[[test]]\nname = \"a\"\nset = { R0 = 1 }\n", "t.toml:3:14: error: R0 cannot be set \"R0=1\"\n"},
    {"[[test]]\nname = \"a\"\nset = { \"$400000\" = 1 }\n", "t.toml:3:21: error: no memory at \"$400000\"\n"},
    {"[[test]]\nname = \"a\"\ndump = \"table:0\"\n", "t.toml:3:8: error: bad number \"0\"\n"},
    {"[[test]]\nname = \"a\"\ndump = [\"t:1\", \"$20\"]\n", "t.toml:3:16: error: bad dump \"$20\" (WHERE:COUNT)\n"},
    {"[[test]]\nname = \"a\"\ndump = \"0:2000000\"\n",
     "t.toml:3:8: error: dump longer than 1048576 words \"0:2000000\"\n"},
    {"[[test]]\nname = \"a\"\npoints = -1\n", "t.toml:3:10: error: \"points\" wants a whole number of 0 or more\n"},
    {"[[test]]\nname = \"a\"\ncolour = 1\n", "t.toml:3:1: error: unknown key \"colour\"\n"},
    {"[[test]]\npoints = 1\n", "t.toml:1:1: error: a test wants a \"name\"\n"},
    {"[[test]]\nname = 5\n", "t.toml:2:8: error: \"name\" wants a text\n"},
    {"steps = 5\n", "t.toml:1:1: error: no test ([[test]] with a name)\n"},
    {"test = 5\n", "t.toml:1:8: error: \"test\" wants a list of tables ([[test]])\n"},
    {"main = \"../x.s\"\n[[test]]\nname = \"a\"\n",
     "t.toml:1:8: error: the main source \"../x.s\" must be a plain name inside the submission\n"},
    {"include = [\"nope\"]\n[[test]]\nname = \"a\"\n", "t.toml:1:12: error: the include folder \"nope\" is not a folder\n"},
    {"[[test]]\nname = \"a\"\nexpect = { R3 = 1, R3 = 2 }\n", nullptr},  // the parser's own text
    {"x = \n", nullptr},
};

TEST(TestsFileErrors, EveryFaultIsLocatedAndNothingIsGraded) {
  const gradetest::ClassFolder cls;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.toml);
    testsupport::WriteFileBytes(cls.root() + "/t.toml", c.toml);
    const auto run = gradetest::Grade({"--feedback", "fb", "t.toml", "class/passing"}, cls.root());
    EXPECT_EQ(run.exit_code, 64);
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(testsupport::FileExists(cls.root() + "/fb"));
    if (c.line) {
      EXPECT_EQ(run.err, c.line);
    } else {
      EXPECT_EQ(run.err.rfind("t.toml:", 0), 0u) << run.err;
      EXPECT_NE(run.err.find(": error: "), std::string::npos) << run.err;
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    }
  }
}

TEST(TestsFileErrors, AnUnknownNameFailsOnlyTheSubmissionsWithoutIt) {
  const gradetest::ClassFolder cls;
  testsupport::WriteFileBytes(cls.root() + "/t.toml",
                              "until = \"halt\"\n[[test]]\nname = \"a\"\nexpect = { result = 40 }\n");
  const auto run = gradetest::Grade({"t.toml", "class/nolabel", "class/passing"}, cls.root());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out.substr(0, run.out.find("(+")), "class/nolabel  0/1  n\nclass/passing  1/1  +\n");
}

// A value whose name comes first is no fault of the tests file, whatever
// follows the name: only a submission's labels tell whether the dump is
// too long, the word is in memory or the offset is a number.
TEST(TestsFileErrors, WhatFollowsAnUnknownNameIsLeftToEachSubmission) {
  const gradetest::ClassFolder cls;
  for (const char* value : {"dump = \"table:2000000\"", "set = { \"table+$7FFFFFFF\" = 1 }",
                            "expect = { R3 = \"table+$zz\" }"}) {
    SCOPED_TRACE(value);
    testsupport::WriteFileBytes(cls.root() + "/t.toml", std::string("[[test]]\nname = \"a\"\n") + value + "\n");
    const auto run = gradetest::Grade({"t.toml", "class/passing"}, cls.root());
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
  }
}

}  // namespace

namespace {

// The fuzzing target of the tests file judges its own runs: its seeds
// pass it, so a fault in the target shows here without AFL++.
TEST(TestsFileErrors, TheFuzzingTargetTakesItsSeeds) {
  const std::string seeds = std::string(SOURCE_ROOT) + "/tests/robustness/afl/tests_files";
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
    SCOPED_TRACE(entry.path().string());
    const auto run = testsupport::Run({DLX_GRADE_TESTS_FILE_BIN, entry.path().string()});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    ++seen;
  }
  EXPECT_GE(seen, 3);
}

}  // namespace
