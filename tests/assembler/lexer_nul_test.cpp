// A NUL byte is a character that no rule of the scanner expects, wherever it
// stands: it is reported as error 1 at its line (exit status 14), and never
// dropped or taken as the end of a word.
#include <gtest/gtest.h>

#include <string>

#include "run_end_support.h"
#include "lexer_support.h"

namespace {

// The source with every '@' made a NUL byte.
std::string WithNul(const char* text) {
  // The cases write '@' because a real NUL would end the C string here and cut the source short.
  std::string source(text);
  for (char& c : source)
    if (c == '@') c = '\0';
  return source;
}

// One source with a NUL byte and the line its report must name. A null `source` stands for the
// very long word, which the loop builds.
struct NulCase {
  const char* where;
  const char* source;  // '@' stands for the NUL byte
  long line;
};

TEST(LexerNulDeathTest, ANulByteIsAnUnknownCharacterInEveryState) {
  // Most sources begin with a good line, so the report must say 2 and a count stuck at 1 would be
  // noticed. The macro argument case has its NUL after four line ends, hence 5.
  const NulCase cases[] = {
      {"at the start of a line", " NOP\n@ ADD R1 R2 R3\n", 2},
      {"after blanks", " NOP\n   @\n", 2},
      {"inside a mnemonic", " NOP\n ADD@garbage R1 R2 R3\n", 2},
      {"at the end of a mnemonic", " NOP\n ADD@ R1 R2 R3\n", 2},
      {"inside an argument", " NOP\n ADD R1 R2@x R3\n", 2},
      {"between arguments", " NOP\n ADD R1 @R2 R3\n", 2},
      {"after the last argument", " NOP\n ADD R1 R2 R3@\n", 2},
      {"after an instruction without arguments", " NOP\n NOP@\n", 2},
      {"inside a label", " NOP\nla@bel: NOP\n", 2},
      {"inside an unknown word", " NOP\n XY@Z R1\n", 2},
      {"in a set PC value", " NOP\nPC = 1@6\n", 2},
      {"after a set PC value", " NOP\nPC = 16@\n", 2},
      {"in a reserve's size", " NOP\n DS 4@\n", 2},
      {"in a reserve's fill value", " NOP\n DS 4 7@\n", 2},
      {"in a data word", " NOP\n DC 5@5\n", 2},
      {"before a data word", " NOP\n DC @5\n", 2},
      {"before a macro's count", "MA mac @(1)\n", 1},
      {"in a macro's count", "MA mac (@1)\n", 1},
      {"in a comment", " NOP\n* a comment@ with more\n", 2},
      {"in a comment after a statement", " NOP\n NOP * remark@\n", 2},
      {"in a file name", " NOP\n DX na@me\n", 2},
      {"in an include name", " NOP\n#include na@me\n", 2},
      {"in a constant's value", " NOP\nc: = 1@2\n", 2},
      {"after a constant's value", " NOP\nc: = 12@\n", 2},
      {"in a macro's argument", "MA m (1)\n NOP\nME\n NOP\n m R@1\n", 5},
      {"in a macro name, before any line end", "MA m@ac (1)\n", 1},
      {"in a value whose label is unknown", " NOP\nPC = nolabel@\n", 2},
      {"after a one-character file name", " NOP\n DX n@\n", 2},
      {"in the 1000000th byte of a word", nullptr, 2},
  };
  for (const NulCase& c : cases) {
    SCOPED_TRACE(c.where);
    // "ADD" and 999996 x's make 999999 bytes, so the NUL is the 1000000th byte of the word. It is
    // added as a char, since a string literal would end at it.
    const std::string source =
        c.source ? WithNul(c.source) : " NOP\n ADD" + std::string(999996, 'x') + '\0' + " R1 R2 R3\n";
    // The quotes are empty in every case: the report must not name the text before the NUL, such
    // as the ADD of "ADD@garbage".
    const std::string report = "\nError number 1 occured!\nLine " + std::to_string(c.line) +
                               ": String '' has not been found, but is requested.\n";
    std::string pattern;
    for (char ch : report) {
      // Escapes the pattern's special characters; in this report that is the full stop, which
      // would otherwise match any character.
      if (std::string("\\^$.|?*+()[]{}").find(ch) != std::string::npos) pattern += '\\';
      pattern += ch;
    }
    // The source goes in as a std::string, and Scan writes it by its size, so the NUL bytes reach
    // the scanner.
    EXPECT_RUN_EXIT(lexertest::ScanShowingErrors(source), testing::ExitedWithCode(kExitUnknownWord), pattern);
  }
}

}  // namespace
