// The TextMate grammar of editors/vscode, tokenized by the tokenizer and the
// regular expression engine that the editors built on such grammars use
// (vscode-textmate and vscode-oniguruma from the npm registry, installed
// into the build folder by tests/editors/npm-setup.sh).
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "editor_places.h"
#include "host_tools.h"
#include "run_process.h"

namespace {

const std::string kSourceRoot = SOURCE_ROOT;
const std::string kGrammar = kSourceRoot + "/editors/vscode/syntaxes/morwen.tmLanguage.json";

// One row of the tokenizer script's output. Columns count from 1 and both ends belong to the
// token, so first 9 and last 11 cover columns 9, 10 and 11.
struct Token {
  int line, first, last;
  std::string scopes;  // outermost first, separated by blanks
};

// SetUp prepares the node modules, Tokenize turns a source into tokens, and InnermostScopeAt then
// looks places up in them. SetUp runs before each test of the fixture, so the setup script must
// cope with a folder it has already filled.
class TextMateGrammar : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip or a failed assertion in SetUp keeps the test body from running, so Tokenize can rely
    // on modules_ being set and the setup having succeeded.
    if (hosttools::FindOnPath("node").empty() || hosttools::FindOnPath("npm").empty())
      GTEST_SKIP() << "node or npm is not installed";
    modules_ = hosttools::BuildFolderOf(TIRREL_BIN) + "/editors-npm";
    auto setup = hosttools::RunWithoutInput(
        {"/bin/sh", kSourceRoot + "/tests/editors/npm-setup.sh", modules_});
    ASSERT_EQ(setup.exit_code, 0) << setup.out << setup.err;
  }

  std::vector<Token> Tokenize(const std::string& file) {
    auto run = hosttools::RunWithoutInput(
        {hosttools::FindOnPath("node"), kSourceRoot + "/tests/editors/textmate_tokens.js",
         modules_, kGrammar, file});
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
    // After a failure the rows printed so far are still parsed.
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::vector<Token> tokens;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream row(line);
      Token token;
      row >> token.line >> token.first >> token.last;
      // Drops the one separator after the last number. The rest of the row is read whole, since
      // the scopes contain blanks themselves.
      row.ignore(1);
      std::getline(row, token.scopes);
      tokens.push_back(token);
    }
    return tokens;
  }

  std::string modules_;
};

// With a single scope rfind gives npos, and npos + 1 wraps to 0, so the whole string is returned.
// "a b c" gives "c".
std::string InnermostScopeAt(const std::vector<Token>& tokens, int line, int column) {
  for (const Token& token : tokens) {
    if (token.line == line && token.first <= column && column <= token.last)
      return token.scopes.substr(token.scopes.rfind(' ') + 1);
  }
  return "(no token)";
}

TEST_F(TextMateGrammar, GivesTheExpectedScopeAtEachPlaceOfTheFixture) {
  std::vector<Token> tokens = Tokenize(editorplaces::kFixture);
  for (const auto& place : editorplaces::kPlaces) {
    SCOPED_TRACE(std::to_string(place.line) + ":" + std::to_string(place.column) + " " +
                 place.text);
    // A place that no token covers yields "(no token)", which fails here and shows up in the
    // message.
    EXPECT_EQ(InnermostScopeAt(tokens, place.line, place.column), place.scope);
  }
}

TEST_F(TextMateGrammar, TokenizesEveryExampleWithItsCommentsAndKeywords) {
  for (const char* file : {"examples/sum.s", "examples/mul.s", "examples/sort.s",
                           "examples/macros.inc", "examples/table.inc", "bench/countdown.s",
                           "bench/loadstore.s"}) {
    SCOPED_TRACE(file);
    std::vector<Token> tokens = Tokenize(kSourceRoot + "/" + file);
    // Line 1 of every file is a comment; every file has a mnemonic or keyword.
    EXPECT_EQ(InnermostScopeAt(tokens, 1, 1), "comment.line.asterisk.morwen");
    bool keyword = false;
    // The leading blank demands a scope that begins with "keyword." and is not the outermost one.
    for (const Token& token : tokens) keyword |= token.scopes.find(" keyword.") != std::string::npos;
    EXPECT_TRUE(keyword);
  }
}

// The rule the editors apply to the first line of a file whose name no other
// language claims: VS Code's "firstLine" of the manifest and nano's "header".
std::string QuotedAfter(const std::string& text, const std::string& key) {
  std::string::size_type at = text.find(key);
  if (at == std::string::npos) return "";
  std::string::size_type open = text.find('"', at + key.size());
  std::string value;
  for (std::string::size_type i = open + 1; i < text.size() && text[i] != '"'; ++i) {
    // Skips the backslash and keeps the character after it, so \\s in the manifest becomes \s and
    // an escaped quote does not end the value. In the nano file backslashes stay, as they belong
    // to the pattern.
    if (text[i] == '\\' && key == "\"firstLine\"") ++i;  // JSON escapes
    value += text[i];
  }
  return value;
}

std::string FirstLine(const std::string& file) {
  std::string text = testsupport::ReadFileBytes(file);
  // Without a line end find gives npos and the whole text is returned.
  return text.substr(0, text.find('\n'));
}

TEST(FirstLineDetection, ManifestAndNanoTakeThisLanguagesFilesOnly) {
  const std::string manifest =
      testsupport::ReadFileBytes(kSourceRoot + "/editors/vscode/package.json");
  const std::string nanorc =
      testsupport::ReadFileBytes(kSourceRoot + "/editors/nano/morwen.nanorc");
  const std::regex first_line(QuotedAfter(manifest, "\"firstLine\""));
  // The newline in the key ties "header" to the start of a line, so the word inside a comment is
  // not taken. The pattern is compiled as a POSIX extended expression, unlike the manifest's.
  const std::regex header(QuotedAfter(nanorc, "\nheader "), std::regex::extended);
  struct Case {
    const char* file;
    bool ours;
  };
  const Case cases[] = {
      {"examples/sum.s", true},       {"examples/macros.inc", true},
      {"bench/countdown.s", true},    {"tests/fixtures/editors/highlight.s", true},
      {"tests/fixtures/editors/foreign/gas.s", false},
      {"tests/fixtures/editors/foreign/nasm.inc", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string line = FirstLine(kSourceRoot + "/" + c.file);
    EXPECT_EQ(std::regex_search(line, first_line), c.ours);
    EXPECT_EQ(std::regex_search(line, header), c.ours);
  }
  for (const char* line : {"        PC = 0", "MA SET (2)", "COUNT: = 5", "pc = 0x800000"}) {
    SCOPED_TRACE(line);
    EXPECT_TRUE(std::regex_search(std::string(line), first_line));
    EXPECT_TRUE(std::regex_search(std::string(line), header));
  }
}

TEST(EditorManifest, VersionIsThePackageVersion) {
  const std::string manifest =
      testsupport::ReadFileBytes(kSourceRoot + "/editors/vscode/package.json");
  std::string version = QuotedAfter(manifest, "\"version\"");
  std::string project = hosttools::CacheValue(hosttools::BuildFolderOf(TIRREL_BIN),
                                              "CMAKE_PROJECT_VERSION");
  // The dot closes the last number: project version 1.2 accepts 1.2.0 but neither 1.20.0 nor a
  // bare 1.2.
  EXPECT_EQ(version.compare(0, project.size() + 1, project + "."), 0) << version;
}

}  // namespace
