// The manual pages as a user meets them: they render without a single
// warning, and the texts they quote are the ones the programs print.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host_tools.h"
#include "run_process.h"

namespace {

const std::string kManFolder = std::string(SOURCE_ROOT) + "/man/";

std::string Groff() { return hosttools::FindOnPath("groff"); }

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
  for (const char* page : {"morwen.1", "tirrel.1", "morwen-lsp.1"}) {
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

}  // namespace
