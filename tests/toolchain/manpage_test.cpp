// The manual pages as a user meets them: every page renders without a
// single warning, the texts they quote are the ones the programs print,
// and their example, examples/sum.s, gives the figures they show.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host_tools.h"
#include "run_process.h"

namespace {

const std::string kManFolder = std::string(SOURCE_ROOT) + "/man/";

std::string Groff() { return hosttools::FindOnPath("groff"); }

// Every page of the folder, named NAME.SECTION.
std::vector<std::string> AllPages() {
  std::vector<std::string> pages;
  for (const auto& entry : std::filesystem::directory_iterator(kManFolder)) {
    const std::string name = entry.path().filename().string();
    if (std::regex_match(name, std::regex(R"([a-z0-9-]+\.[1-8])"))) pages.push_back(name);
  }
  std::sort(pages.begin(), pages.end());
  return pages;
}

// The page as plain text, as man shows it on a terminal without highlighting.
std::string RenderAsText(const std::string& page) {
  auto result = testsupport::Run({Groff(), "-man", "-Tascii", "-P-cbou", kManFolder + page});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  return result.out;
}

// The lines of `text` as the page shows them in an example block: each
// non-empty line indented by `indent` blanks.
std::string Indented(const std::string& text, int indent) {
  std::istringstream lines(text);
  std::string block;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) block += std::string(static_cast<size_t>(indent), ' ') + line;
    block += '\n';
  }
  return block;
}

TEST(ManualPages, RenderWithoutWarnings) {
  if (Groff().empty()) GTEST_SKIP() << "groff is not installed";
  const std::vector<std::string> pages = AllPages();
  for (const char* page : {"morwen.1", "tirrel.1", "dlx-files.5"}) {
    EXPECT_NE(std::find(pages.begin(), pages.end(), page), pages.end()) << page;
  }
  for (const std::string& page : pages) {
    SCOPED_TRACE(page);
    auto result = testsupport::Run({Groff(), "-man", "-ww", "-z", kManFolder + page});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
  }
}

TEST(ManualPages, AssemblerPageQuotesTheUsageTextAsPrinted) {
  if (Groff().empty()) GTEST_SKIP() << "groff is not installed";
  auto usage = testsupport::Run({MORWEN_BIN, "-h"});
  ASSERT_EQ(usage.exit_code, 0);
  ASSERT_FALSE(usage.out.empty());
  // The page shows the text in an example block, seven columns in.
  EXPECT_NE(RenderAsText("morwen.1").find(Indented(usage.out, 7)), std::string::npos)
      << "the page does not show this usage text:\n"
      << usage.out;
}

TEST(ManualPages, AssemblerPageListsTheProgressLinesOfAVerboseRun) {
  if (Groff().empty()) GTEST_SKIP() << "groff is not installed";
  std::string folder = testsupport::MakeTempDir();
  testsupport::WriteFileBytes(folder + "/one.s", "* one instruction\n PC = 0\n ADD R1 R2 R3\n");
  auto run = testsupport::Run({MORWEN_BIN, "-v", "-d", folder + "/one.dump", "-l",
                               folder + "/one.lab", folder + "/one.s", folder + "/one.cod"});
  testsupport::RemoveTree(folder);
  ASSERT_EQ(run.exit_code, 1) << run.out;
  std::string page = RenderAsText("morwen.1");
  std::istringstream lines(run.out);
  int progress_lines = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    SCOPED_TRACE(line);
    EXPECT_NE(page.find("       " + line + "\n"), std::string::npos);
    ++progress_lines;
  }
  EXPECT_EQ(progress_lines, 10) << run.out;
}

TEST(ManualPages, SimulatorPageQuotesTheBannerAndUsageLine) {
  if (Groff().empty()) GTEST_SKIP() << "groff is not installed";
  auto usage = hosttools::RunWithoutInput({TIRREL_BIN, "-h"});
  ASSERT_EQ(usage.exit_code, 0);
  std::string page = RenderAsText("tirrel.1");
  std::istringstream lines(usage.out);
  int quoted = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    SCOPED_TRACE(line);
    EXPECT_NE(page.find(" " + line + "\n"), std::string::npos);
    ++quoted;
  }
  EXPECT_EQ(quoted, 3) << "expected the banner and the two usage lines:\n" << usage.out;
}

// The lines of `text` without their trailing blanks, empty ones left out.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    line.erase(line.find_last_not_of(' ') + 1);
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// The rendered page with the trailing blanks of its lines removed.
std::string Trimmed(const std::string& page) {
  std::string joined;
  for (const std::string& line : Lines(page)) joined += line + "\n";
  return joined;
}

// examples/sum.s assembled in a fresh folder, as the pages tell a user to.
class ExampleOfThePages : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Groff().empty()) GTEST_SKIP() << "groff is not installed";
    dir_ = testsupport::MakeTempDir();
    for (const char* file : {"sum.s", "table.inc"}) {
      testsupport::WriteFileBytes(dir_ + "/" + file, testsupport::ReadFileBytes(
                                                         std::string(SOURCE_ROOT) + "/examples/" + file));
    }
    const auto assemble = Run({MORWEN_BIN, "-d", "sum.dump", "-l", "sum.lab", "sum.s", "sum.cod"});
    ASSERT_EQ(assemble.exit_code, 1) << assemble.out << assemble.err;
  }
  void TearDown() override {
    if (!dir_.empty()) testsupport::RemoveTree(dir_);
  }

  testsupport::RunResult Run(const std::vector<std::string>& argv, const std::string& input = "") {
    testsupport::RunOptions options;
    options.cwd = dir_;
    options.input = input;
    options.input_from_null = input.empty();
    return testsupport::Run(argv, options);
  }
  std::string File(const char* name) { return testsupport::ReadFileBytes(dir_ + "/" + name); }

  std::string dir_;
};

// Each line must stand on a line of its own in the page, `indent` blanks in.
void ExpectLinesShown(const std::string& page, const std::vector<std::string>& lines, int indent) {
  for (const std::string& line : lines) {
    EXPECT_NE(page.find("\n" + std::string(static_cast<size_t>(indent), ' ') + line + "\n"),
              std::string::npos)
        << "not shown: " << line;
  }
}

TEST_F(ExampleOfThePages, SimulatorPageShowsTheStartAndTheFirstScreenOfSum) {
  const auto session = Run({TIRREL_BIN, "sum.cod"}, "\nq\n");
  ASSERT_EQ(session.exit_code, 0);
  const std::string clear = "\x1b[H\x1b[2J";
  const std::string::size_type first = session.out.find(clear);
  ASSERT_NE(first, std::string::npos);
  const std::string page = Trimmed(RenderAsText("tirrel.1"));
  const std::string start = session.out.substr(0, first);
  const std::string::size_type screen_end = session.out.find(clear, first + clear.size());
  const std::string screen = session.out.substr(first + clear.size(), screen_end - first - clear.size());
  SCOPED_TRACE(start + screen);
  ExpectLinesShown(page, Lines(start), 7);
  ExpectLinesShown(page, Lines(screen), 0);
}

TEST_F(ExampleOfThePages, SimulatorPageShowsTheReportAndTraceOfSum) {
  const auto report = Run({TIRREL_BIN, "--run", "--labels", "sum.lab", "--until", "halt", "--expect",
                           "R3=40", "--expect", "result=40", "--dump", "table:5", "sum.cod"});
  EXPECT_EQ(report.exit_code, 0) << report.err;
  const std::string page = Trimmed(RenderAsText("tirrel.1"));
  ExpectLinesShown(page, Lines(report.out), 7);

  const auto traced = Run({TIRREL_BIN, "--run", "--steps", "5", "--trace", "-", "sum.cod"});
  std::vector<std::string> trace = Lines(traced.err);
  ASSERT_GE(trace.size(), 6u) << traced.err;  // the loader's line, then the steps
  ExpectLinesShown(page, std::vector<std::string>(trace.begin() + 1, trace.begin() + 6), 0);
}

TEST_F(ExampleOfThePages, FilesPageShowsTheFilesAndTheReportOfSum) {
  const std::string page = Trimmed(RenderAsText("dlx-files.5"));
  const std::vector<std::string> code = Lines(File("sum.cod"));
  ASSERT_GE(code.size(), 4u);
  ExpectLinesShown(page, std::vector<std::string>(code.begin(), code.begin() + 4), 7);
  ExpectLinesShown(page, Lines(File("sum.lab")), 7);

  // The dump excerpt: every line the page shows is a line of the real dump.
  // Its lines stand at the left margin, or far in for a comment line, where
  // the prose of the page is indented by seven blanks.
  const std::vector<std::string> dump = Lines(File("sum.dump"));
  const std::string::size_type from = page.find("\nTHE DUMP\n");
  const std::string::size_type to = page.find("The columns:", from);
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  int shown = 0;
  for (const std::string& line : Lines(page.substr(from, to - from))) {
    if (line.compare(0, 2, "0x") != 0 && line.find_first_not_of(' ') < 20) continue;
    EXPECT_NE(std::find(dump.begin(), dump.end(), line), dump.end()) << "not in the dump: " << line;
    ++shown;
  }
  EXPECT_EQ(shown, 8);

  const auto json = Run({TIRREL_BIN, "--run", "--labels", "sum.lab", "--until", "halt", "--expect",
                         "R3=40", "--expect", "result=40", "--dump", "table:5", "--report", "json",
                         "sum.cod"});
  EXPECT_EQ(json.exit_code, 0);
  ExpectLinesShown(page, Lines(json.out), 0);
}

TEST_F(ExampleOfThePages, AssemblerPageShowsTheCodeFileAndLabelsOfSum) {
  const std::string page = Trimmed(RenderAsText("morwen.1"));
  const std::vector<std::string> code = Lines(File("sum.cod"));
  ASSERT_GE(code.size(), 4u);
  ExpectLinesShown(page, std::vector<std::string>(code.begin(), code.begin() + 4), 7);
  const std::string labels = File("sum.lab");
  for (const char* label : {"0x00000009 halt\n", "0x00000022 result\n"}) {
    EXPECT_NE(labels.find(label), std::string::npos) << label;
  }
  const auto load = Run({TIRREL_BIN, "--run", "--steps", "1", "sum.cod"});
  EXPECT_NE(load.err.find("Codesize: 18 longwords"), std::string::npos) << load.err;
}

}  // namespace
