// The editor's scanner follows the assembler's rules: which word is a
// keyword, a label, a statement word or an argument.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source_scan.h"

namespace {

using lsp::TokenKind;

std::string Describe(const std::string& source) {
  lsp::ProgramScan scan;
  scan.AddFile(&source);
  scan.Run([](const lsp::IncludeRequest&) { return -1; });
  static const char* const kNames[] = {"comment", "keyword", "label", "constant", "=", "mnemonic", "call",
                                       "macro", "count", "register", "number", "parameter", "name", "include",
                                       "file", "word", "error"};
  std::string out;
  for (const lsp::Token& token : scan.tokens) {
    if (!out.empty()) out += ' ';
    out += kNames[static_cast<int>(token.kind)];
    out += ":" + scan.TextOf(token);
  }
  return out;
}

TEST(SourceScan, FollowsTheRulesOfTheAssemblersScanner) {
  struct Case {
    const char* source;
    const char* tokens;
  };
  const Case cases[] = {
      {"loop: ADD R1 R2 R3 * sum\n", "label:loop mnemonic:ADD register:R1 register:R2 register:R3 comment:* sum"},
      // Arguments continue on the next line; the statement ends with its count.
      {"ADD r1 r2\nr3 NOP\n", "mnemonic:ADD register:r1 register:r2 register:r3 mnemonic:NOP"},
      // A keyword after blanks is cut off from the letters after it.
      {"  MAX (1)\nME\n", "keyword:MA macro:X count:1 keyword:ME"},
      {"MAX\n", "call:MAX"},
      // After NOP the blanks belong to it, so the word stays whole.
      {"NOP  MAX\n", "mnemonic:NOP call:MAX"},
      // So do the blanks after a statement's last value.
      {"ADD R1 R2 R3  MAX\nDC 5  MAX\n",
       "mnemonic:ADD register:R1 register:R2 register:R3 call:MAX keyword:DC number:5 call:MAX"},
      {"PC=5\n", "call:PC=5"},
      {"PC= 5\nbz =x\n", "keyword:PC= number:5 keyword:bz = name:x"},
      {"x:=1\ny: = z\n", "constant:x =:= number:1 constant:y =:= name:z"},
      {"a#b: NOP\n", "call:a#b error:: mnemonic:NOP"},
      {"DS 3 7\n", "keyword:DS number:3 number:7"},
      // A fill value that is no known value is the next statement.
      {"  DS 3 NOP\n", "keyword:DS number:3 mnemonic:NOP"},
      {"DC table\n", "keyword:DC name:table"},
      {"#include x\n", "keyword:#include error:x"},
      {"MA SET (2)\n ADDI $1 R0 $2\nME\n SET R1 5\n",
       "keyword:MA macro:SET count:2 mnemonic:ADDI parameter:$1 register:R0 parameter:$2 keyword:ME call:SET "
       "register:R1 number:5"},
      {"ADD R1\r\nR2 R3\r\n", "mnemonic:ADD register:R1 register:R2 register:R3"},
      {"LW R1 R0 D1\n", "mnemonic:LW register:R1 register:R0 name:D1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(Describe(c.source), c.tokens);
  }
}

TEST(SourceScan, AnIncludedFileGoesOnInTheStateItLeaves) {
  const std::string main = "#include args.inc\nR3\n";
  const std::string included = "ADD R1 R2\n";
  lsp::ProgramScan scan;
  scan.AddFile(&main);
  scan.Run([&](const lsp::IncludeRequest& request) {
    EXPECT_EQ(request.name, "args.inc");
    scan.AddFile(&included);
    return 1;
  });
  ASSERT_EQ(scan.tokens.size(), 6u);
  EXPECT_EQ(scan.tokens[5].kind, TokenKind::kRegister);
  EXPECT_EQ(scan.tokens[5].file, 0);
  EXPECT_EQ(scan.tokens[5].argument, 2);
  EXPECT_EQ(scan.tokens[5].statement, 2);
}

TEST(SourceScan, IncludesStopAtTheAssemblersDepth) {
  const std::string self = "#include self.s\n";
  lsp::ProgramScan scan;
  scan.AddFile(&self);
  int asked = 0;
  scan.Run([&](const lsp::IncludeRequest&) {
    ++asked;
    return 0;
  });
  EXPECT_EQ(asked, lsp::ProgramScan::kIncludeDepth);
}

}  // namespace
