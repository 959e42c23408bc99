// The editor's scanner and the assembler's own scanner find the same words
// in the same places, taken for the same things: over the examples, the
// fixtures, the robustness seeds and generated hostile sources. Where the
// assembler stops at an error, the words it read before are the editor's
// first words.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../robustness/corpus.h"
#include "../robustness/random.h"
#include "../robustness/source_generator.h"
#include "../robustness/work_dir.h"
#include "library/assemble.h"
#include "lsp_support.h"
#include "program_view.h"
#include "run_process.h"

namespace {

constexpr std::uint64_t kAgreementStream = 11;
// The test that uses this count also demands more than 10000 compared words, about 17 for each
// source on average. Lowering one number means looking at the other.
constexpr int kGeneratedSources = 600;

// A word as both scanners can say it: the file's absolute path, where it
// stands, and its role in the statement.
struct Word {
  std::string path;
  // Counted from zero; Describe adds one for the reader but prints the column unchanged.
  long line = 0;
  int column = 0;
  int length = 0;
  std::string role;
  // The place of an operand in its statement, from zero, or -1 for a word that is no operand.
  int argument = -1;
  // Every field counts, so two words that start at the same place but differ in length or role are
  // a disagreement.
  bool operator==(const Word& other) const {
    return path == other.path && line == other.line && column == other.column && length == other.length &&
           role == other.role && argument == other.argument;
  }
  std::string Describe() const {
    return role + (argument >= 0 ? "#" + std::to_string(argument) : "") + " at " + path + ":" +
           std::to_string(line + 1) + ":" + std::to_string(column) + "+" + std::to_string(length);
  }
};

// The strings here and in the overload for editor tokens are the common language of the two
// scanners. They are compared as text, so a role renamed in one function must be renamed in the
// other.
const char* RoleOf(WordKind kind) {
  switch (kind) {
    case WordKind::kKeyword: return "keyword";
    case WordKind::kLabelDefinition: return "label";
    case WordKind::kConstantDefinition: return "constant";
    case WordKind::kAssignment: return "=";
    case WordKind::kComment: return "comment";
    case WordKind::kMnemonic: return "mnemonic";
    case WordKind::kMacroCall: return "call";
    case WordKind::kMacroDefinition: return "macro";
    case WordKind::kParameterCount: return "count";
    case WordKind::kValue: return "value";
    case WordKind::kOperand: return "operand";
    case WordKind::kIncludeName: return "include";
    case WordKind::kFileName: return "file";
  }
  return "?";
}

// The editor tells apart what an argument names; the assembler's scanner
// only where it stands: an argument of a statement, or a directive's value.
const char* RoleOf(const lsp::Token& token) {
  switch (token.kind) {
    case lsp::TokenKind::kComment: return "comment";
    case lsp::TokenKind::kKeyword: return "keyword";
    case lsp::TokenKind::kLabelDefinition: return "label";
    case lsp::TokenKind::kConstantDefinition: return "constant";
    case lsp::TokenKind::kAssignment: return "=";
    case lsp::TokenKind::kMnemonic: return "mnemonic";
    case lsp::TokenKind::kMacroCall: return "call";
    case lsp::TokenKind::kMacroDefinition: return "macro";
    case lsp::TokenKind::kParameterCount: return "count";
    case lsp::TokenKind::kIncludeName: return "include";
    case lsp::TokenKind::kFileName: return "file";
    // Null tells ScanWithEditor that this token is no word: it sets saw_error and leaves the token
    // out of the list.
    case lsp::TokenKind::kError: return nullptr;
    case lsp::TokenKind::kRegister: case lsp::TokenKind::kNumber: case lsp::TokenKind::kParameter:
    case lsp::TokenKind::kNameUse: case lsp::TokenKind::kOtherWord:
      // A register, number, parameter or name counts by its place alone: with argument 0 or more
      // it is an operand, otherwise a value.
      return token.argument >= 0 ? "operand" : "value";
  }
  return "?";
}

struct AssemblerScan {
  std::vector<Word> words;
  // False when the assembler did not get through the whole program; Disagreement then lets the
  // editor have more words.
  bool complete = false;
};

// The main source is assembled in its own folder, as the server does.
AssemblerScan ScanWithAssembler(const std::string& main) {
  const std::string folder = lsp::FolderOf(main);
  // The current folder belongs to the whole process, so it is kept here and put back after the
  // run, before the next source or test depends on it.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  morwen::AssemblyOptions options;
  options.print_diagnostics = false;
  // The loop below reads result.words, so the recording has to be switched on for the comparison
  // to have anything to work with.
  options.record_words = true;
  const morwen::AssemblyResult result = morwen::Assemble(main, options);
  std::filesystem::current_path(before);
  AssemblerScan scan;
  scan.complete = result.Complete();
  for (const RecordedWord& word : result.words) {
    const std::string& path = result.files[static_cast<std::size_t>(word.file)];
    // The current folder is already back to the old one, so relative paths must be resolved
    // against the source's folder explicitly. Only operands keep their argument number; the
    // editor's tokens are taken with theirs unchanged and so must carry -1 elsewhere.
    scan.words.push_back(Word{lsp::AbsolutePath(folder, path), word.line, word.column, word.length,
                              RoleOf(word.kind), word.kind == WordKind::kOperand ? word.argument : -1});
  }
  return scan;
}

struct EditorScan {
  std::vector<Word> words;
  bool saw_error = false;
};

EditorScan ScanWithEditor(const std::string& main) {
  // Nothing is opened in this workspace, so no unsaved text can stand in for the files that the
  // assembler reads from the disk.
  lsp::Workspace workspace;
  workspace.SetRoot(lsp::FolderOf(main));
  const lsp::ProgramView view(workspace, main);
  EditorScan scan;
  for (const lsp::Token& token : view.Scan().tokens) {
    const char* role = RoleOf(token);
    if (!role) {
      scan.saw_error = true;
      continue;
    }
    scan.words.push_back(Word{view.PathOf(token.file), token.line, token.column,
                              static_cast<int>(token.length), role, token.argument});
  }
  return scan;
}

// Empty when they agree; else the first difference. Adds the words both
// scanners read to `compared`.
std::string Disagreement(const std::string& main, std::size_t* compared) {
  // The shared words are compared first, then the lengths. The assembler may never have more words
  // than the editor. The editor may have more only when the assembler stopped early: with 5 words
  // against 9 and an incomplete run, 5 are compared and the rest is accepted.
  const AssemblerScan assembler = ScanWithAssembler(main);
  const EditorScan editor = ScanWithEditor(main);
  const std::size_t common = std::min(assembler.words.size(), editor.words.size());
  *compared += common;
  for (std::size_t i = 0; i < common; ++i)
    if (!(assembler.words[i] == editor.words[i]))
      return "word " + std::to_string(i) + ": the assembler's " + assembler.words[i].Describe() +
             ", the editor's " + editor.words[i].Describe();
  if (assembler.words.size() > common)
    return "the assembler goes on with " + assembler.words[common].Describe();
  if (assembler.complete && editor.words.size() > common)
    return "the editor goes on with " + editor.words[common].Describe();
  // An error token has no counterpart in the assembler's words, so it is judged apart, and only
  // against a complete run.
  if (assembler.complete && editor.saw_error) return "the editor sees an error in a program that assembles";
  return "";
}

// The comparison respects case, and .inc is left out: such files are scanned only through the
// sources that include them.
bool IsSource(const std::filesystem::path& path) {
  const std::string extension = path.extension().string();
  return extension == ".s" || extension == ".S" || extension == ".asm";
}

std::vector<std::string> SourcesBelow(const std::vector<std::string>& folders) {
  std::vector<std::string> found;
  for (const std::string& folder : folders)
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(SOURCE_ROOT) + "/" + folder))
      if (entry.is_regular_file() && IsSource(entry.path())) found.push_back(entry.path().string());
  // A directory iterator gives its entries in no fixed order; sorting makes the order of the
  // reports repeatable.
  std::sort(found.begin(), found.end());
  return found;
}

TEST(ScannerAgreement, TheRepositorysSourcesScanAlikeInBothScanners) {
  const std::vector<std::string> sources = SourcesBelow({"examples", "tests/fixtures", "tests/robustness/corpus"});
  // This floor and the one on compared words keep the test from passing when the folders are
  // nearly empty or the scanners read next to nothing.
  ASSERT_GT(sources.size(), 20u);
  std::size_t compared = 0;
  for (const std::string& source : sources) EXPECT_EQ(Disagreement(source, &compared), "") << source;
  EXPECT_GT(compared, 2000u);
}

// Each rule of the scanner, the states an include goes on in, and the
// include depth at which the assembler stops.
TEST(ScannerAgreement, EachRuleScansAlikeInBothScanners) {
  struct Case {
    const char* source;
    const char* include;  // written as part.inc, or null
  };
  const Case cases[] = {
      {"loop: ADD R1 R2 R3 * sum\nNOP\n  J loop\n", nullptr},
      {"ADD r1 r2\nr3 NOP\n", nullptr},
      {"  MAX (1)\n NOP\nME\nX R1\n", nullptr},
      {"MA TWO ( 2 )\n ADDI $1 R0 $2\nME\n TWO R1 5\n", nullptr},
      {"MA MAX (0)\n NOP\nME\nADD R1 R2 R3  MAX\nDC 5  MAX\nNOP\n  MAX\n", nullptr},
      {"PC= 5\nbz =x\nx: = 3\ny:=x\n", nullptr},
      {"v: = 2\nDS 3 v\n  DS 3 NOP\nds 2\nDS 1*c\n", nullptr},
      {"DC 7\ndc table\ntable: NOP\n", nullptr},
      {"DX out.x\nNOP\n", nullptr},
      {"DX x\n", nullptr},
      {"a#b: NOP\n", nullptr},
      {"ADD R1\r\nR2 R3\r\n* end\r\n", nullptr},
      {"NOP\n\xc3\xa4: NOP\n", nullptr},
      {"NOP\tAD\0D R1\n", nullptr},
      {"#include part.inc\nR3\nJ there\n", "ADD R1 R2\nthere: NOP\n"},
      {"#INCLUDE part.inc\n NOP\n", "MA M (1)\n ADDI $1 $1 1\n"},
      {"NOP\n#include part.inc\n", "#include part.inc\nNOP\n"},
      {"#include nosuch.inc\n", nullptr},
  };
  std::size_t compared = 0;
  for (const Case& c : cases) {
    // Each case gets its own folder, removed at the end of the round, so a part.inc from one case
    // cannot be found by the next.
    const lsptest::Folder folder;
    const std::string main = folder.Write("main.s", c.source);
    if (c.include) folder.Write("part.inc", c.include);
    EXPECT_EQ(Disagreement(main, &compared), "") << c.source;
  }
  EXPECT_GT(compared, 100u);
}

TEST(ScannerAgreement, GeneratedHostileSourcesScanAlikeInBothScanners) {
  const std::vector<robustness::CorpusFile> corpus =
      robustness::LoadCorpus(SOURCE_ROOT, {"tests/robustness/corpus"});
  const std::vector<robustness::CorpusFile> sources =
      robustness::FilesEndingIn(corpus, {".s", ".S", ".asm", ".inc"});
  const std::string dir = testsupport::MakeTempDir();
  // The work folder is prepared once from the whole corpus, while sources, the narrower list by
  // file ending, goes to the generator beside it. Only the main source is rewritten in each round.
  robustness::PrepareWorkDir(dir, corpus);
  const std::string main = robustness::JoinPath(dir, robustness::kSourceName);
  std::size_t compared = 0;
  for (int index = 0; index < kGeneratedSources; ++index) {
    // The arguments depend on nothing but the index, which is why the failure message names it.
    robustness::Rng rng = robustness::Rng::ForCase(1, kAgreementStream, static_cast<std::uint64_t>(index));
    const robustness::SourceCase made = robustness::MakeSourceCase(rng, sources, corpus);
    testsupport::WriteFileBytes(main, made.source);
    const std::string problem = Disagreement(main, &compared);
    EXPECT_EQ(problem, "") << "case " << index << ", " << made.summary;
    // The first difference ends the loop, but not the test: a plain EXPECT lets control reach
    // RemoveTree below. After an early stop the word count may fall short too, as a consequence of
    // the same problem.
    if (!problem.empty()) break;
  }
  testsupport::RemoveTree(dir);
  EXPECT_GT(compared, 10000u);
}

}  // namespace
