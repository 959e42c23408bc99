// The Vim files of editors/vim as a user meets them: the real Vim, without
// any configuration but the repository's folder in its runtime path, finds
// the type of each source by its content, loads the syntax without an error
// and gives the expected highlight group at chosen places of a fixture.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "editor_places.h"
#include "host_tools.h"
#include "run_process.h"

namespace {

const std::string kSourceRoot = SOURCE_ROOT;

// What Vim made of one file: its type, the syntax it loaded, the last error
// message, and the highlight group with its standard group per place.
struct VimView {
  int exit_code = -1;
  std::string filetype, syntax, error;
  std::map<std::pair<int, int>, std::pair<std::string, std::string>> groups;
};

VimView OpenInVim(const std::string& file) {
  std::string scratch = testsupport::MakeTempDir();
  std::string output = scratch + "/probe.txt";
  auto run = hosttools::RunWithoutInput(
      {hosttools::FindOnPath("vim"), "-N", "-u", "NONE", "-i", "NONE", "-n", "-es",
       "--cmd", "set runtimepath^=" + kSourceRoot + "/editors/vim",
       "--cmd", "filetype on", "--cmd", "syntax on",
       "--cmd", "let g:probe_output = '" + output + "'",
       "-S", kSourceRoot + "/tests/editors/vim_probe.vim", file});
  VimView view;
  view.exit_code = run.exit_code;
  std::istringstream lines(testsupport::ReadFileBytes(output));
  testsupport::RemoveTree(scratch);
  std::string header;
  std::getline(lines, header);
  std::istringstream fields(header);
  std::getline(fields, view.filetype, '\t');
  std::getline(fields, view.syntax, '\t');
  std::getline(fields, view.error);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream row(line);
    int at_line = 0, at_column = 0;
    std::string group, standard;
    row >> at_line >> at_column >> group >> standard;
    view.groups[{at_line, at_column}] = {group, standard};
  }
  return view;
}

class VimSyntax : public ::testing::Test {
 protected:
  void SetUp() override {
    if (hosttools::FindOnPath("vim").empty()) GTEST_SKIP() << "vim is not installed";
  }
};

TEST_F(VimSyntax, EveryExampleAndBenchmarkLoadsAsMorwenWithoutAnError) {
  for (const char* file : {"examples/sum.s", "examples/mul.s", "examples/sort.s",
                           "examples/macros.inc", "examples/table.inc", "bench/countdown.s",
                           "bench/loadstore.s", "tests/fixtures/editors/highlight.s"}) {
    SCOPED_TRACE(file);
    VimView view = OpenInVim(kSourceRoot + "/" + file);
    EXPECT_EQ(view.exit_code, 0);
    EXPECT_EQ(view.filetype, "morwen");
    EXPECT_EQ(view.syntax, "morwen");
    EXPECT_EQ(view.error, "");
    EXPECT_FALSE(view.groups.empty());
  }
}

TEST_F(VimSyntax, OtherAssemblersFilesKeepTheTypeVimGivesThem) {
  struct Case {
    const char* file;
    const char* filetype;
  };
  const Case cases[] = {
      {"foreign/gas.s", "asm"},       // comma-separated operands
      {"foreign/motorola.s", "asm"},  // "*" comments, but no statement of this language
      {"foreign/nasm.inc", "pov"},    // Vim's own choice for an unknown .inc
      {"marked.inc", "morwen"},       // no telling statement, but asmsyntax=morwen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    VimView view = OpenInVim(kSourceRoot + "/tests/fixtures/editors/" + c.file);
    EXPECT_EQ(view.exit_code, 0);
    EXPECT_EQ(view.filetype, c.filetype);
  }
}

TEST_F(VimSyntax, GivesTheExpectedGroupAtEachPlaceOfTheFixture) {
  VimView view = OpenInVim(editorplaces::kFixture);
  ASSERT_EQ(view.filetype, "morwen");
  std::vector<std::string> lines;
  std::istringstream text(testsupport::ReadFileBytes(editorplaces::kFixture));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  for (const auto& place : editorplaces::kPlaces) {
    SCOPED_TRACE(std::to_string(place.line) + ":" + std::to_string(place.column) + " " +
                 place.text);
    ASSERT_LE(static_cast<size_t>(place.line), lines.size());
    EXPECT_EQ(lines[place.line - 1].compare(place.column - 1, std::string(place.text).size(),
                                            place.text),
              0);
    std::pair<int, int> at(place.line, place.column);
    EXPECT_EQ(view.groups[at].first, place.vim);
  }
}

TEST_F(VimSyntax, EveryGroupButTheArgumentWordsIsLinkedToAStandardGroup) {
  // Whole argument words stay plain; the values in them have their colours.
  const std::set<std::string> plain = {"morwenArgument1",   "morwenArgument2",
                                       "morwenArgument3",   "morwenCallArguments",
                                       "morwenValueWord",   "morwenReserveSize",
                                       "morwenMacroCount"};
  VimView view = OpenInVim(editorplaces::kFixture);
  for (const auto& [place, group] : view.groups) {
    if (plain.count(group.first)) continue;
    SCOPED_TRACE(group.first);
    EXPECT_EQ(group.first.compare(0, 6, "morwen"), 0);
    EXPECT_NE(group.second, group.first) << "no colour for this group";
  }
}

}  // namespace
