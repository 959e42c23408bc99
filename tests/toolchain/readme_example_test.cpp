// The first program of both READMEs (the repository's and the one
// installed with the programs), as a reader types it: the source as it
// stands, the error line of its slip with the line it names, and the
// graded run.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "run_process.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

constexpr char kIndent[] = "    ";

// The indented block that begins with `first_line`, without its indent.
std::string IndentedBlock(const std::string& readme, const std::string& first_line) {
  std::istringstream lines(readme);
  std::string block;
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    if (!inside && line == kIndent + first_line) inside = true;
    if (!inside) continue;
    if (line.rfind(kIndent, 0) != 0) break;
    block += line.substr(sizeof kIndent - 1) + "\n";
  }
  return block;
}

// The first indented line that holds `text`, without its indent.
std::string IndentedLineWith(const std::string& readme, const std::string& text) {
  std::istringstream lines(readme);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(kIndent, 0) == 0 && line.find(text) != std::string::npos)
      return line.substr(sizeof kIndent - 1);
  return "";
}

class ReadmeExample : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { dir_ = testsupport::MakeTempDir(); }
  void TearDown() override { testsupport::RemoveTree(dir_); }

  testsupport::RunResult Run(std::vector<std::string> args) const {
    testsupport::RunOptions options;
    options.cwd = dir_;
    options.input_from_null = true;
    return testsupport::Run(args, options);
  }

  std::string dir_;
};

TEST_P(ReadmeExample, TheFirstProgramAssemblesItsSlipIsNamedAtItsLineAndItGrades) {
  const std::string readme = ReadFileBytes(std::string(SOURCE_ROOT) + "/" + GetParam());
  const std::string source = IndentedBlock(readme, "* first.s - adds 2 and 3 into R3");
  ASSERT_NE(source, "");
  WriteFileBytes(dir_ + "/first.s", source);
  auto assembled = Run({MORWEN_BIN, "-e", "-l", "first.lab", "first.s", "first.cod"});
  EXPECT_EQ(assembled.exit_code, 1) << assembled.err;

  // The slip's line names its file: the source with ADD misspelt there.
  const std::string slip = IndentedLineWith(readme, ": error 1: ");
  ASSERT_NE(slip, "");
  const std::string file = slip.substr(0, slip.find(':'));
  std::string typo = source;
  const std::string::size_type add = typo.find("ADD  R3");
  ASSERT_NE(add, std::string::npos);
  typo.replace(add, 7, "ADDD R3");
  WriteFileBytes(dir_ + "/" + file, typo);
  auto wrong = Run({MORWEN_BIN, "-e", file, "typo.cod"});
  EXPECT_EQ(wrong.exit_code, 14);
  EXPECT_EQ(wrong.err, slip + "\n");

  auto graded = Run({TIRREL_BIN, "--run", "--labels", "first.lab", "--until", "halt", "--expect",
                     "R3=5", "first.cod"});
  EXPECT_EQ(graded.exit_code, 0);
  EXPECT_NE(graded.out.find("Expect R3: want $00000005 (5), got $00000005 (5), ok\n"),
            std::string::npos)
      << graded.out;
}

INSTANTIATE_TEST_SUITE_P(BothReadmes, ReadmeExample,
                         ::testing::Values("README.md", "packaging/README.installed.md"));

}  // namespace
