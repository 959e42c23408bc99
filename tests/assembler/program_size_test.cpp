// The bound on the program's growth: every word of the main program and
// every line that a macro call brings in counts, a call at least one, and
// the line that passes 4194304 ends the run with error 15 while the source
// is read, before any call is expanded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "run_end_support.h"
#include "lexer_support.h"

namespace {

std::string Repeat(const std::string& line, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line;
  return text;
}

// A macro of `body`, and the main program calling it `calls` times.
std::string Calls(const std::string& name, const std::string& body, int calls) {
  return "MA " + name + " (0)\n" + body + "ME\nPC = 0\n" + Repeat(" " + name + "\n", calls);
}

struct SizeCase {
  const char* what;
  std::string at_limit;  // grows to exactly 4194304
};

TEST(ProgramSizeDeathTest, TheLineThatPassesTheLimitEndsTheRun) {
  const std::string nop = " NOP\n";
  const SizeCase cases[] = {
      {"a macro of 2048 words called 2048 times", Calls("w", Repeat(nop, 2048), 2048)},
      {"comment lines of a macro count",
       "MA a (0)\n NOP\n* remark\nME\n" + Calls("b", Repeat(" a\n", 1024), 2048)},
      {"a call of a macro without words counts one",
       "MA e (0)\nME\n" + Calls("f", Repeat(" e\n", 2048), 2048)},
      {"data words and file names of the main program count",
       Calls("w", Repeat(nop, 2048), 2047) + Repeat(" DC 1\n", 2047) + " DX name\n"},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_RUN_EXIT((lexertest::Scan(c.at_limit), std::exit(0)), testing::ExitedWithCode(0), "");
    long line = 1;
    for (char ch : c.at_limit) line += ch == '\n';
    const std::string report = "\nError number 15 occured!\nLine " + std::to_string(line) +
                               ": The program grows beyond 4194304 words\\.\n";
    EXPECT_RUN_EXIT(lexertest::ScanShowingErrors(c.at_limit + nop), testing::ExitedWithCode(15),
                report);
  }
}

// Six nested levels of ten calls give a million words; a seventh level
// stops at the call of the main program, however few its lines.
TEST(ProgramSizeDeathTest, NestedCallsStopAtTheCallThatMultipliesTooFar) {
  std::string source = "MA l0 (0)\n ADD R1 R2 R3\nME\n";
  for (int level = 1; level <= 20; ++level)
    source += "MA l" + std::to_string(level) + " (0)\n" +
              Repeat(" l" + std::to_string(level - 1) + "\n", 10) + "ME\n";
  long line = 3 + 20 * 12 + 2;
  source += "PC = 0\n l7\n";
  const std::string report = "\nError number 15 occured!\nLine " + std::to_string(line) +
                             ": The program grows beyond 4194304 words\\.\n";
  EXPECT_RUN_EXIT(lexertest::ScanShowingErrors(source), testing::ExitedWithCode(15), report);
  EXPECT_RUN_EXIT((lexertest::Scan(source.substr(0, source.size() - 4) + " l6\n"), std::exit(0)),
              testing::ExitedWithCode(0), "");
}

// Reserves take no memory of the assembler: they do not count.
TEST(ProgramSize, ReservesDoNotCount) {
  lexertest::Scan("PC = 0\n DS 0xFFFFFFFF\n DS 0xFFFFFFFF 7\n NOP\n");
  EXPECT_EQ(makros.anzahl, 1);
}

}  // namespace
