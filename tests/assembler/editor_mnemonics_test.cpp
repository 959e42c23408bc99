// The editor files name the mnemonics of the instruction table, each with
// its number of arguments where the file needs it: an instruction added to
// the table and forgotten in an editor file fails here.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "model/befehl.h"

namespace {

// SOURCE_ROOT comes from the build as a string; the tests read the editor files from the source
// tree, not from copies.
const std::string kEditors = std::string(SOURCE_ROOT) + "/editors/";

// A file that cannot be opened gives an empty string rather than an error; the tests then fail at
// their search for a marker or at the final comparison.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values other
// than EOF, which a plain char may hold.
std::string Lower(std::string word) {
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return word;
}

using Names = std::set<std::string>;

// Builds the expected names from the real instruction table before each test, so no list of
// mnemonics is kept here. Each test cuts the relevant piece out of one editor file and compares
// the mnemonics in it with these sets.
class EditorMnemonics : public ::testing::Test {
 protected:
  void SetUp() override {
    // The table is global to the process, so it is emptied before DefineCommands fills it again.
    befehl_liste.dest();
    ASSERT_EQ(DefineCommands(), 1);
    for (int i = 0; i < befehl_liste.anzahl; ++i) {
      std::string name = Lower(befehl_liste[i].GetName());
      by_count_[befehl_liste[i].GetParaZahl()].insert(name);
      all_.insert(name);
    }
  }

  // The mnemonics among the lower-case words of `text`.
  Names MnemonicsIn(const std::string& text) const {
    Names found;
    // Takes whole runs of letters, so "addi" is never counted as "add". Words that are not in the
    // table are dropped, which lets callers pass text that still contains keywords of the editor's
    // own syntax.
    std::regex word("[a-z]+");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word);
         it != std::sregex_iterator(); ++it) {
      if (all_.count(it->str())) found.insert(it->str());
    }
    return found;
  }

  std::map<int, Names> by_count_;
  Names all_;
};

TEST_F(EditorMnemonics, VimSyntaxGroupsThemByArgumentCount) {
  std::string syntax = ReadText(kEditors + "vim/syntax/morwen.vim");
  for (const auto& [count, names] : by_count_) {
    SCOPED_TRACE(count);
    // The blank at the end keeps the group for 1 from matching a group whose number merely begins
    // with 1.
    std::string group = "syn match morwenInstruction" + std::to_string(count) + " ";
    std::string::size_type at = syntax.find(group);
    ASSERT_NE(at, std::string::npos);
    std::string::size_type end = syntax.find("nextgroup", at);
    // The slice runs from behind the group name up to "nextgroup", so only the pattern between
    // them is searched.
    EXPECT_EQ(MnemonicsIn(syntax.substr(at + group.size(), end - at - group.size())), names);
  }
}

TEST_F(EditorMnemonics, VimDetectionKnowsThoseWithRegisterArguments) {
  std::string detection = ReadText(kEditors + "vim/ftdetect/morwen.vim");
  Names expected;
  // Instructions with fewer than two arguments are left out of the expected set, so one of them in
  // the detection pattern fails the test.
  for (const auto& [count, names] : by_count_)
    if (count >= 2) expected.insert(names.begin(), names.end());
  std::string::size_type at = detection.find("let s:statement");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(MnemonicsIn(detection.substr(at, detection.find("\\)'", at) - at)), expected);
}

TEST_F(EditorMnemonics, TextMateGrammarGroupsThemByArgumentCount) {
  std::string grammar = ReadText(kEditors + "vscode/syntaxes/morwen.tmLanguage.json");
  std::map<int, Names> found;
  // Matches text such as ((?i:add|sub)) and captures the names between the bars.
  std::regex alternatives(R"(\(\(\?i:([a-z|]+)\)\))");
  for (auto it = std::sregex_iterator(grammar.begin(), grammar.end(), alternatives);
       it != std::sregex_iterator(); ++it) {
    std::string::size_type after = static_cast<std::string::size_type>(it->position() + it->length());
    // What follows the names up to the closing quote of the JSON string describes the arguments.
    std::string rest = grammar.substr(after, grammar.find('"', after) - after);
    int count = 0;
    // Each argument starts with a group for blanks, written with a doubled backslash in JSON. Two
    // such groups after the names mean two arguments.
    for (std::string::size_type at = rest.find("(?:[ \\\\t]+"); at != std::string::npos;
         at = rest.find("(?:[ \\\\t]+", at + 1))
      ++count;
    Names names = MnemonicsIn(it->str(1));
    // Several patterns may have the same argument count, so their names are merged before the maps
    // are compared.
    found[count].insert(names.begin(), names.end());
  }
  EXPECT_EQ(found, by_count_);
}

TEST_F(EditorMnemonics, NanoColoursEveryOne) {
  std::string nanorc = ReadText(kEditors + "nano/morwen.nanorc");
  std::string::size_type at = nanorc.find("\nicolor ");
  ASSERT_NE(at, std::string::npos);
  // The search for the line end starts at at + 1 because `at` is itself a line feed. All mnemonics
  // must therefore stand on the first icolor line.
  EXPECT_EQ(MnemonicsIn(nanorc.substr(at, nanorc.find('\n', at + 1) - at)), all_);
}

}  // namespace
