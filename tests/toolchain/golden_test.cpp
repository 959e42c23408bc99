// Golden runs of the assembler: one folder per case under tests/golden,
// each with
//   input/     the source and its includes, copied into a fresh folder
//   args       the command line arguments, one per line
//   expected/  every file the run must leave behind, byte for byte
//   stdout, stderr, status   what the run prints and its exit status
// A case that runs the same input more than once (say with and without -v)
// holds, beside input/, one folder per run with args, expected/, stdout,
// stderr and status each. Every run happens in a fresh folder; a file it
// writes that expected/ does not name is a failure too. Differences are
// shown as a line diff.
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

// The folders that describe one run each: the case itself, or its run
// folders in name order.
std::vector<fs::path> RunFolders(const fs::path& folder) {
  if (fs::exists(folder / "args")) return {folder};
  std::vector<fs::path> runs;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_directory() && entry.path().filename() != "input") runs.push_back(entry.path());
  std::sort(runs.begin(), runs.end());
  return runs;
}

// One run of the case's input as `run` describes it, in a fresh folder.
void CheckRun(const fs::path& input, const fs::path& run) {
  const std::string work = testsupport::MakeTempDir();
  fs::copy(input, work, fs::copy_options::recursive);
  const std::set<std::string> inputs = FilesBelow(input);

  std::vector<std::string> argv = {MORWEN_BIN};
  for (const std::string& arg : Lines(ReadFileBytes((run / "args").string())))
    if (!arg.empty()) argv.push_back(arg);
  testsupport::RunOptions options;
  options.cwd = work;
  options.input_from_null = true;
  const testsupport::RunResult result = testsupport::Run(argv, options);
  EXPECT_FALSE(result.timed_out);

  EXPECT_EQ(result.exit_code, std::stoi(ReadFileBytes((run / "status").string())));
  ExpectSameBytes("standard output", ReadFileBytes((run / "stdout").string()), result.out);
  ExpectSameBytes("standard error", ReadFileBytes((run / "stderr").string()), result.err);

  const std::set<std::string> expected = FilesBelow(run / "expected");
  for (const std::string& name : expected) {
    SCOPED_TRACE(name);
    if (!fs::exists(fs::path(work) / name)) {
      ADD_FAILURE() << name << " was not written";
      continue;
    }
    ExpectSameBytes(name, ReadFileBytes((run / "expected" / name).string()),
                    ReadFileBytes((fs::path(work) / name).string()));
  }
  for (const std::string& name : FilesBelow(work))
    EXPECT_TRUE(inputs.count(name) || expected.count(name)) << "unexpected file " << name;
  testsupport::RemoveTree(work);
}

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, RunMatchesTheExpectedFilesAndStreams) {
  const fs::path folder = kGoldenRoot / GetParam();
  const std::vector<fs::path> runs = RunFolders(folder);
  ASSERT_FALSE(runs.empty()) << folder << " describes no run";
  for (const fs::path& run : runs) {
    SCOPED_TRACE(run == folder ? std::string("the run") : run.filename().string());
    ASSERT_TRUE(fs::exists(run / "args")) << run;
    CheckRun(folder / "input", run);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, ::testing::ValuesIn(CaseNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
