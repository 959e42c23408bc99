// The answer functions on a small program of a main source, an include on
// the disk and a macro: what each feature gives at chosen places.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "answers.h"
#include "lsp_support.h"

namespace {

const char kMain[] =
    "        PC = 0\n"
    "#include defs.inc\n"
    "MA SET (2)\n"
    "again:  ADDI $1 R0 $2\n"
    "        BEQZ R0 again\n"
    "ME\n"
    "start:  LW   R1 R0 table\n"
    "        SET  R2 COUNT\n"
    "        ADDI R3 R0 0x12345\n"
    "        BNEZ R1 start\n";
const char kDefs[] =
    "COUNT: = 5\n"
    "table:  DC 7\n";

// Each test gets its own folder and workspace. A test that wants another main source opens it over
// kMain under the same path, then builds its view.
class Answers : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = folder_.Write("main.s", "");  // the open text is what counts
    // Nothing opens this file in the workspace, so answers that reach into it show that the
    // include is read from the disk.
    defs_ = folder_.Write("defs.inc", kDefs);
    workspace_.SetRoot(folder_.path());
    workspace_.Open(main_, kMain);
  }
  // Called after the Open whose text the test asks about; a test that opens a second text builds a
  // second view.
  lsp::ProgramView View() { return lsp::ProgramView(workspace_, main_); }

  lsptest::Folder folder_;
  lsp::Workspace workspace_;
  std::string main_, defs_;
};

TEST_F(Answers, DefinitionFindsLabelsConstantsMacrosAndIncludes) {
  lsp::ProgramView view = View();
  struct Case {
    const char* word;
    int nth;
    std::string file;
    int line, character;
  };
  const Case cases[] = {
      {"table", 0, defs_, 1, 0},  // in the included file
      {"COUNT", 0, defs_, 0, 0},
      {"SET", 1, main_, 2, 3},  // the call leads to the header's name
      {"again", 1, main_, 3, 0},
      {"start", 1, main_, 6, 0},
      {"defs.inc", 0, defs_, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    // The size is asserted before found[0] is read, so an empty answer ends the test instead of
    // reading past the end.
    auto found = lsp::Definition(view, main_, lsptest::Find(kMain, c.word, c.nth));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path, c.file);
    EXPECT_EQ(found[0].range.start.line, c.line);
    EXPECT_EQ(found[0].range.start.character, c.character);
  }
  // A register has no definition. The next three ask beyond the last line, at negative places and
  // in a file the program does not have: each must give an empty list.
  EXPECT_TRUE(lsp::Definition(view, main_, lsptest::Find(kMain, "R0")).empty());
  EXPECT_TRUE(lsp::Definition(view, main_, {400, 3}).empty());
  EXPECT_TRUE(lsp::Definition(view, main_, {-1, -7}).empty());
  EXPECT_TRUE(lsp::Definition(view, "/nowhere.s", {0, 0}).empty());
}

TEST_F(Answers, ReferencesAndHighlightsCoverEveryUseOnce) {
  lsp::ProgramView view = View();
  // The last argument asks for the definition too: with true there are the DC line of defs.inc and
  // the operand of LW, with false only the operand.
  auto references = lsp::References(view, main_, lsptest::Find(kMain, "table"), true);
  ASSERT_EQ(references.size(), 2u);
  EXPECT_EQ(references[0].path, defs_);
  EXPECT_EQ(references[1].path, main_);
  EXPECT_EQ(lsp::References(view, main_, lsptest::Find(kMain, "table"), false).size(), 1u);
  auto highlights = lsp::DocumentHighlight(view, main_, lsptest::Find(kMain, "start"));
  ASSERT_EQ(highlights.size(), 2u);
  EXPECT_TRUE(highlights[0].write);
  EXPECT_FALSE(highlights[1].write);
  // A label of a macro is its own: "again" inside SET.
  EXPECT_EQ(lsp::References(view, main_, lsptest::Find(kMain, "again"), true).size(), 2u);
}

TEST_F(Answers, HoverShowsTheTableRowTheAddressAndTheNumber) {
  lsp::ProgramView view = View();
  // The table is written by hand, so no assembly runs here. A label of a macro has the macro's
  // name and a slash before its own: "again" is found as "SET/again".
  lsp::AddressTable addresses = {{"start", 0}, {"table", 4}, {"COUNT", 5}, {"SET/again", 0}};
  struct Case {
    const char* word;
    int nth;
    const char* shown;
  };
  // For 0x12345 the immediate keeps the low 16 bits: 74565 - 65536 = 9029, which is 0x2345.
  const Case cases[] = {
      {"LW", 0, "| `LW Rd Rs imm` | Rd := the word at address Rs + imm | I, opcode `$23` | 2 |"},
      {"table", 0, "label `table`: address 0x00000004 in the last assembly\n\ndefined in defs.inc, line 2"},
      {"COUNT", 0, "constant `COUNT` = 0x00000005 in the last assembly"},
      {"again", 1, "label `again`: address 0x00000000"},
      {"SET", 1, "```\nMA SET (2)\n```"},
      {"0x12345", 0, "`0x12345` = 0x00012345 = 74565 (signed 74565); as an immediate it keeps 0x2345 = 9029"},
      {"R3", 0, "register R3"},
      {"$2", 0, "parameter $2 of macro `SET`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    lsp::HoverAnswer hover = lsp::Hover(view, main_, lsptest::Find(kMain, c.word, c.nth), addresses, folder_.path());
    ASSERT_TRUE(hover.found);
    // Only a part of the text is compared, so a hover may say more around it.
    EXPECT_NE(hover.markdown.find(c.shown), std::string::npos) << hover.markdown;
  }
  // With an empty table the label is still found, but the text has to say that it has no address.
  lsp::HoverAnswer before = lsp::Hover(view, main_, lsptest::Find(kMain, "table"), {}, folder_.path());
  EXPECT_NE(before.markdown.find("no address yet"), std::string::npos);
  EXPECT_FALSE(lsp::Hover(view, main_, {0, 0}, addresses, folder_.path()).found);
}

TEST_F(Answers, CompletionOffersWhatIsInScope) {
  lsp::ProgramView view = View();
  // Asked at the start of a word: nothing typed yet narrows the items.
  auto labels_of = [&](lsp::Position at) {
    // The position is a copy, so the step back does not touch the caller's. Letters of the word
    // left before it would count as a typed prefix and hide most labels.
    --at.character;
    std::vector<std::string> labels;
    for (const auto& item : lsp::Completion(view, main_, at).items) labels.push_back(item.label);
    return labels;
  };
  auto has = [](const std::vector<std::string>& all, const char* label) {
    return std::find(all.begin(), all.end(), label) != all.end();
  };
  // BNEZ is outside the macro, so the macro's own label and parameters must be missing, while
  // names of the include are offered.
  auto in_main = labels_of(lsptest::Find(kMain, "BNEZ"));
  for (const char* label : {"ADDI", "NOP", "R31", "start", "table", "COUNT", "SET"}) EXPECT_TRUE(has(in_main, label)) << label;
  for (const char* label : {"again", "$1"}) EXPECT_FALSE(has(in_main, label)) << label;
  // BEQZ is inside SET. Its own names come on top of those of the program, even "start", which is
  // defined further down; "$3" is missing because SET takes two parameters.
  auto in_macro = labels_of(lsptest::Find(kMain, "BEQZ"));
  for (const char* label : {"again", "$1", "$2", "start"}) EXPECT_TRUE(has(in_macro, label)) << label;
  EXPECT_FALSE(has(in_macro, "$3"));
}

TEST_F(Answers, SignatureHelpNamesTheNextOperand) {
  const std::string typing = "  ADDI R1 \n";
  workspace_.Open(main_, typing);
  lsp::ProgramView view = View();
  // Column 10 is behind the space after R1, so the next operand, number 1 (Rs), is active. One
  // column earlier the cursor still touches R1, and operand 0 stays active.
  lsp::SignatureAnswer help = lsp::SignatureHelp(view, main_, {0, 10});
  ASSERT_TRUE(help.found);
  EXPECT_EQ(help.label, "ADDI Rd Rs imm");
  EXPECT_EQ(help.active_parameter, 1);
  EXPECT_EQ(lsp::SignatureHelp(view, main_, {0, 9}).active_parameter, 0);  // at the end of R1
  workspace_.Open(main_, kMain);
  lsp::ProgramView full = View();
  lsp::SignatureAnswer call = lsp::SignatureHelp(full, main_, lsptest::Find(kMain, "COUNT"));
  ASSERT_TRUE(call.found);
  EXPECT_EQ(call.label, "SET $1 $2");
  EXPECT_EQ(call.active_parameter, 1);
  EXPECT_FALSE(lsp::SignatureHelp(full, main_, {0, 0}).found);
}

// A macro's name of letters of two and four bytes: the parameters' places
// in the label are counted in UTF-16 units, as the protocol counts.
TEST_F(Answers, SignatureHelpCountsTheLabelInUtf16Units) {
  const std::string text = "MA Zähler𝄞 (2)\n  ADD $1 $2 R0\nME\n  Zähler𝄞 R1 \n";
  workspace_.Open(main_, text);
  lsp::ProgramView view = View();
  // The name takes 8 units (six letters and a pair for the last sign), so after two blanks it ends
  // at column 10, R1 fills 11 and 12, and column 14 is the end of the line.
  lsp::SignatureAnswer help = lsp::SignatureHelp(view, main_, {3, 14});
  ASSERT_TRUE(help.found);
  EXPECT_EQ(help.label, "Zähler𝄞 $1 $2");
  ASSERT_EQ(help.parameter_spans.size(), 2u);
  EXPECT_EQ(help.parameter_spans[0], (std::pair<int, int>{9, 11}));  // bytes would be 12 to 14
  EXPECT_EQ(help.parameter_spans[1], (std::pair<int, int>{12, 14}));
  EXPECT_EQ(help.active_parameter, 1);
}

// A macro is offered only where the assembler has read its definition;
// its detail counts its parameters in plain English.
TEST_F(Answers, CompletionOffersAMacroAfterItsDefinitionOnly) {
  const std::string text = "  NOP\nMA ONE (1)\n  ADDI $1 $1 1\nME\nMA TWO (2)\n  ADD $1 $2 R0\nME\n  \n";
  workspace_.Open(main_, text);
  lsp::ProgramView view = View();
  // Gives "(none)" when the label is not offered, which keeps a missing macro apart from one with
  // an empty detail.
  auto detail_at = [&](lsp::Position at, const char* label) {
    for (const auto& item : lsp::Completion(view, main_, at).items)
      if (item.label == label) return item.detail;
    return std::string("(none)");
  };
  EXPECT_EQ(detail_at({7, 2}, "ONE"), "macro with 1 parameter");
  EXPECT_EQ(detail_at({7, 2}, "TWO"), "macro with 2 parameters");
  EXPECT_EQ(detail_at({0, 2}, "ONE"), "(none)");
  EXPECT_EQ(detail_at({4, 0}, "TWO"), "(none)");
  EXPECT_EQ(detail_at({4, 0}, "ONE"), "macro with 1 parameter");
}

// Typing narrows the list; a list cut at its bound says so.
TEST_F(Answers, CompletionIsNarrowedByTheTypedPrefixAndCapped) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "w" + std::to_string(i) + ": NOP\n";
  text += "  ADDI R1 R0 w29";
  workspace_.Open(main_, text);
  lsp::ProgramView view = View();
  lsp::CompletionAnswer typed = lsp::Completion(view, main_, {300, 16});
  EXPECT_FALSE(typed.incomplete);
  EXPECT_EQ(typed.items.size(), 11u);  // w29, w290..w299
  for (const auto& item : typed.items) EXPECT_EQ(item.label.compare(0, 3, "w29"), 0) << item.label;
  // At column 13 nothing is typed yet, so all the labels are candidates and the list is cut at the
  // limit.
  lsp::CompletionAnswer all = lsp::Completion(view, main_, {300, 13});
  EXPECT_TRUE(all.incomplete);
  EXPECT_EQ(all.items.size(), lsp::kCompletionLimit);
}

TEST_F(Answers, RenameChangesEveryFileOrSaysWhyNot) {
  lsp::ProgramView view = View();
  // The edits must cover the use in the open text and the definition in defs.inc, which is not
  // open; one without the other would break the program.
  lsp::RenameAnswer renamed = lsp::Rename(view, main_, lsptest::Find(kMain, "table"), "words");
  ASSERT_TRUE(renamed.ok) << renamed.refusal;
  EXPECT_EQ(renamed.edits[main_].size(), 1u);
  EXPECT_EQ(renamed.edits[defs_].size(), 1u);
  EXPECT_EQ(renamed.edits[defs_][0].new_text, "words");
  struct Case {
    const char* word;
    const char* name;
    const char* refusal;
  };
  // In turn: a name in use, a digit in front, a colon inside, too many letters, a start like the
  // keyword MA, a mnemonic whatever its case, and a word that cannot be renamed at all.
  const Case refused[] = {
      {"table", "start", "'start' is already the name of a label or constant."},
      {"table", "9lives", "'9lives' is not a legal name"},
      {"table", "a:b", "'a:b' is not a legal name"},
      {"table", "averyveryverylongname", "is not a legal name"},
      {"table", "MAXIMUM", "begins like a keyword"},
      {"SET", "add", "'add' is a mnemonic"},
      {"LW", "load", "Only a label, a constant or a macro can be renamed."},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    lsp::RenameAnswer answer = lsp::Rename(view, main_, lsptest::Find(kMain, c.word), c.name);
    EXPECT_FALSE(answer.ok);
    EXPECT_NE(answer.refusal.find(c.refusal), std::string::npos) << answer.refusal;
  }
}

TEST_F(Answers, SymbolsPutTheLabelsOfAMacroUnderIt) {
  lsp::ProgramView view = View();
  auto symbols = lsp::DocumentSymbols(view, main_);
  // Only the macro and "start" stand at the top level: the PC line and the include give no symbol,
  // and "again" goes under SET.
  ASSERT_EQ(symbols.size(), 2u);
  EXPECT_EQ(symbols[0].name, "SET");
  EXPECT_EQ(symbols[0].detail, "MA SET (2)");
  EXPECT_EQ(symbols[0].range.end.line, 5);  // to its ME
  ASSERT_EQ(symbols[0].children.size(), 1u);
  EXPECT_EQ(symbols[0].children[0].name, "again");
  EXPECT_EQ(symbols[1].name, "start");
  EXPECT_EQ(lsp::DocumentSymbols(view, defs_).size(), 2u);
}

TEST_F(Answers, SemanticTokensUseTheGrammarsClasses) {
  workspace_.Open(main_, "x: LW R1 R0 x * c\n");
  lsp::ProgramView view = View();
  const auto& types = lsp::SemanticTokenTypes();
  // A type is sent as its index in the server's list, so the test looks the index up and does not
  // depend on the list's order.
  auto type = [&](const char* name) {
    return static_cast<std::uint32_t>(std::find(types.begin(), types.end(), name) - types.begin());
  };
  // Five numbers a token: lines down, columns on from the previous start, length, type, modifiers.
  // The modifier 1 is on the defined x only. The operand x at column 12 gets no token, so the
  // comment at 14 is 5 on from R0 at 9.
  std::vector<std::uint32_t> expected = {0, 0, 1, type("label"), 1,   0, 3, 2, type("mnemonic"), 0,
                                         0, 3, 2, type("register"), 0, 0, 3, 2, type("register"), 0,
                                         0, 5, 3, type("comment"), 0};
  EXPECT_EQ(lsp::SemanticTokens(view, main_), expected);
}

// An include read twice, before and after the macro it calls is defined:
// its words are read once as calls and once as registers. Without the
// client's leave, each place gets one token.
TEST_F(Answers, SemanticTokensOverlapOnlyWhenTheClientTakesThem) {
  const std::string inc = folder_.Write("twice.inc", "  FOO R1 R2\n");
  workspace_.Open(main_, "#include twice.inc\nMA FOO (2)\n  ADD $1 $2 R0\nME\n#include twice.inc\n");
  lsp::ProgramView view = View();
  // Turns the relative numbers back into places. The column adds to the previous one only on the
  // same line; after a step down it counts from the line's start.
  auto starts = [](const std::vector<std::uint32_t>& data) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> places;
    std::uint32_t line = 0, start = 0;
    for (std::size_t i = 0; i + 4 < data.size(); i += 5) {
      line += data[i];
      start = data[i] ? data[i + 1] : start + data[i + 1];
      places.push_back({line, start});
    }
    return places;
  };
  auto once = starts(lsp::SemanticTokens(view, inc));
  auto all = starts(lsp::SemanticTokens(view, inc, true));
  // A set drops repeats, so equal sizes mean that no place has two tokens.
  const std::set<std::pair<std::uint32_t, std::uint32_t>> distinct(once.begin(), once.end());
  EXPECT_EQ(distinct.size(), once.size());
  EXPECT_EQ(once.size(), 3u);  // FOO, R1, R2
  EXPECT_GT(all.size(), once.size());
}

// The line argument counts from 1. 'R44' is found at columns 18 to 21. 'sta' is only a piece of
// "start", not a word of the line, so the range falls back to "start", 0 to 5. A line with neither
// a quoted word nor a statement is covered whole, 0 to 8.
TEST(DiagnosticRange, CoversTheQuotedWordElseTheStatementWord) {
  const std::string text = "start:  ADD R1 R2 R44\n  * note\n";
  lsp::LineIndex lines(text);
  auto range = lsp::DiagnosticRange(lines, 1, "This is not allowed: 'R44' !");
  EXPECT_EQ(range.start.character, 18);
  EXPECT_EQ(range.end.character, 21);
  range = lsp::DiagnosticRange(lines, 1, "Line 1: Redefinition of label 'sta'.");
  EXPECT_EQ(range.start.character, 0);
  EXPECT_EQ(range.end.character, 5);
  range = lsp::DiagnosticRange(lines, 2, "no quote");
  EXPECT_EQ(range.start.character, 0);
  EXPECT_EQ(range.end.character, 8);
}

}  // namespace
