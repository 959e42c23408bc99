// Golden runs of the assembler: one folder per case under tests/golden,
// each with
//   input/     the source and its includes, copied into a fresh folder
//   args       the command line arguments, one per line
//   expected/  every file the run must leave behind, byte for byte
//   stdout, stderr, status   what the run prints and its exit status
// The run happens in the fresh folder; a file it writes that expected/ does
// not name is a failure too. Differences are shown as a line diff.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run_process.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;

const fs::path kGoldenRoot = fs::path(SOURCE_ROOT) / "tests" / "golden";

std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  if (fs::is_directory(kGoldenRoot))
    for (const auto& entry : fs::directory_iterator(kGoldenRoot))
      if (entry.is_directory()) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A unified-style line diff ("-" expected, "+" actual) from the longest
// common subsequence; the files here are small.
std::string LineDiff(const std::string& expected, const std::string& actual) {
  const std::vector<std::string> a = Lines(expected), b = Lines(actual);
  const std::size_t n = a.size(), m = b.size();
  if (n * m > 4000000) return "(too long for a diff)\n";
  std::vector<std::vector<int>> common(n + 1, std::vector<int>(m + 1, 0));
  for (std::size_t i = n; i-- > 0;)
    for (std::size_t j = m; j-- > 0;)
      common[i][j] = a[i] == b[j] ? common[i + 1][j + 1] + 1
                                  : std::max(common[i + 1][j], common[i][j + 1]);
  std::string diff;
  std::size_t i = 0, j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && a[i] == b[j]) {
      diff += "  " + a[i++] + "\n";
      ++j;
    } else if (j < m && (i == n || common[i][j + 1] >= common[i + 1][j])) {
      diff += "+ " + b[j++] + "\n";
    } else {
      diff += "- " + a[i++] + "\n";
    }
  }
  bool same_lines = a == b;
  if (same_lines) diff += "(the lines agree: the difference is in line ends or the last line end)\n";
  return diff;
}

void ExpectSameBytes(const std::string& what, const std::string& expected,
                     const std::string& actual) {
  EXPECT_TRUE(expected == actual) << what << " differs:\n" << LineDiff(expected, actual);
}

std::set<std::string> FilesBelow(const fs::path& folder) {
  std::set<std::string> files;
  if (fs::is_directory(folder))
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), folder).string());
  return files;
}

class Golden : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { work_ = testsupport::MakeTempDir(); }
  void TearDown() override { testsupport::RemoveTree(work_); }
  std::string work_;
};

TEST_P(Golden, RunMatchesTheExpectedFilesAndStreams) {
  const fs::path folder = kGoldenRoot / GetParam();
  ASSERT_TRUE(fs::exists(folder / "args")) << folder;
  fs::copy(folder / "input", work_, fs::copy_options::recursive);
  const std::set<std::string> inputs = FilesBelow(folder / "input");

  std::vector<std::string> argv = {MORWEN_BIN};
  for (const std::string& arg : Lines(ReadFileBytes((folder / "args").string())))
    if (!arg.empty()) argv.push_back(arg);
  testsupport::RunOptions options;
  options.cwd = work_;
  options.input_from_null = true;
  const testsupport::RunResult run = testsupport::Run(argv, options);
  ASSERT_FALSE(run.timed_out);

  EXPECT_EQ(run.exit_code, std::stoi(ReadFileBytes((folder / "status").string())));
  ExpectSameBytes("standard output", ReadFileBytes((folder / "stdout").string()), run.out);
  ExpectSameBytes("standard error", ReadFileBytes((folder / "stderr").string()), run.err);

  const std::set<std::string> expected = FilesBelow(folder / "expected");
  for (const std::string& name : expected) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs::exists(fs::path(work_) / name)) << name << " was not written";
    ExpectSameBytes(name, ReadFileBytes((folder / "expected" / name).string()),
                    ReadFileBytes((fs::path(work_) / name).string()));
  }
  for (const std::string& name : FilesBelow(work_))
    EXPECT_TRUE(inputs.count(name) || expected.count(name)) << "unexpected file " << name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, ::testing::ValuesIn(CaseNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
