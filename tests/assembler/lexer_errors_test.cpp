// Every error the scanner and the building steps raise, with the source
// line it names. Each row runs in a child process, as the error ends it.
#include <gtest/gtest.h>

#include <string>

#include "run_end_support.h"
#include "lexer_support.h"

namespace {

// Feeds small faulty sources to the scanner and checks the error number, the line and the exact
// text that each one ends with. The tables are grouped by kind of fault, and ExpectErrors runs
// each row, adding the common header to the row's message and deriving the exit status from its
// number. The sources are kept minimal because the line in the message depends on each newline in
// them. The last test does without the table, since it checks that nothing is printed when verbose
// is off.
struct ErrorCase {
  const char* what;
  const char* source;
  int number;  // the error's number; its exit status is ErrorExitStatus's
  const char* message;  // the text after the error header, exactly
};


// Taking the array by reference lets N follow from the table, so rows can be added without keeping
// a count. Each row gets a run of its own, so one failing row does not hide the next.
template <std::size_t N>
void ExpectErrors(const ErrorCase (&cases)[N]) {
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string report =
        "\nError number " + std::to_string(c.number) + " occured!\n" + c.message;
    // The last argument is matched as a pattern, and the messages contain '$', '(' and '.', which
    // have a meaning there; Literally makes them stand for themselves.
    EXPECT_RUN_EXIT(lexertest::ScanShowingErrors(c.source),
                testing::ExitedWithCode(ErrorExitStatus(c.number)),
                lexertest::Literally(report));
  }
}

// The suffix DeathTest makes googletest run this suite ahead of the ordinary ones.
TEST(LexerErrorsDeathTest, UnknownWordsAndCharacters) {
  const ErrorCase cases[] = {
      {"a word that is neither instruction nor macro", " NOP\n\n XYZ R1\n", 1,
       "Line 3: String 'XYZ' has not been found, but is requested.\n"},
      {"a macro called before its definition", " m\nMA m (0)\nME\n", 1,
       "Line 1: String 'm' has not been found, but is requested.\n"},
      {"a character that cannot start a statement", " NOP\n $1\n", 1,
       "Line 2: String '$' has not been found, but is requested.\n"},
      {"a colon where a statement should start", " NOP\n :\n", 1,
       "Line 2: String ':' has not been found, but is requested.\n"},
      {"a reserve without size", " NOP\n DS\n", 1,
       "Line 2: String '\n' has not been found, but is requested.\n"},
      {"a parameter count of two digits", "MA m (12)\n", 1,
       "Line 1: String '1' has not been found, but is requested.\n"},
      {"set PC without blank after the sign is one word", "PC=5\n", 1,
       "Line 1: String 'PC=5' has not been found, but is requested.\n"},
      {"a keyword in mixed case is a word", " Ds 3\n", 1,
       "Line 1: String 'Ds' has not been found, but is requested.\n"},
      {"a keyword at the start of a line, letters following, is a word", "MAX (0)\n", 1,
       "Line 1: String 'MAX' has not been found, but is requested.\n"},
      {"a hash cannot stand in a label", "a#b: NOP\n", 1,
       "Line 1: String 'a#b' has not been found, but is requested.\n"},
      {"a fill value that is no value starts the next statement", " DS 3 x\n", 1,
       "Line 1: String 'x' has not been found, but is requested.\n"},
      {"after an instruction without arguments, blanks before a keyword are already taken",
       " NOP\n  bz=8\n", 1, "Line 2: String 'bz=8' has not been found, but is requested.\n"},
      {"a macro name that only differs in letter case", "MA Inc (0)\nME\n inc\n", 1,
       "Line 3: String 'inc' has not been found, but is requested.\n"},
  };
  ExpectErrors(cases);
}

TEST(LexerErrorsDeathTest, WrongArgumentsAndValues) {
  // Error 3 is about a piece that cannot be an argument, error 4 about a name without a value at
  // that point, such as a label defined further down. Arguments may continue on later lines: in "
  // ADD R1\n R2:\n" R2 counts as the second one and the colon is refused as the third. In the row
  // for 202, "ADD" with two operands of 29 characters takes 3 + 30 + 30 = 63 characters; the third
  // would make 93, over the limit of 80, so the message shows the text without it.
  const ErrorCase cases[] = {
      {"a file name of one character", " NOP\n DX a\n", 3,
       "Line 2: Instruction has the following wrong argument: 'a'.\n"},
      {"an include name of one character", "#include b\n", 3,
       "Line 1: Instruction has the following wrong argument: 'b'.\n"},
      {"a comment where an argument is expected", " ADD R1 * c\n", 3,
       "Line 1: Instruction has the following wrong argument: '*'.\n"},
      {"a colon where an argument is expected", " NOP\n ADD R1\n R2:\n", 3,
       "Line 3: Instruction has the following wrong argument: ':'.\n"},
      {"set PC to an unknown label", " NOP\nPC = nowhere\n", 4,
       "Line 2: Argument of wrong type or undefined constant: 'nowhere'\n"},
      {"set PC to a label defined later", "PC = later\nlater: NOP\n", 4,
       "Line 1: Argument of wrong type or undefined constant: 'later'\n"},
      {"a reserve of an unknown size", " DS size\n", 4,
       "Line 1: Argument of wrong type or undefined constant: 'size'\n"},
      {"a constant from an unknown value", " NOP\n\nK: = undefined\n", 4,
       "Line 3: Argument of wrong type or undefined constant: 'undefined'\n"},
      {"a constant from a label of the macro, not of MAIN", "MA m (0)\nin: NOP\nK: = in\nME\n", 4,
       "Line 3: Argument of wrong type or undefined constant: 'in'\n"},
      {"a code text longer than its field", " ADD R1234567890123456789012345678 "
       "R1234567890123456789012345678 R1234567890123456789012345678\n", 202,
       "INTERNAL ERROR!!  \nInstruction 'ADD R1234567890123456789012345678 "
       "R1234567890123456789012345678'\nis too long. Maximum of length: 80\n"},
  };
  ExpectErrors(cases);
}

TEST(LexerErrorsDeathTest, MacroDefinitionsAndLabels) {
  const ErrorCase cases[] = {
      {"a macro defined twice", "MA m (0)\nME\n NOP\nMA m (1)\nME\n", 5,
       "Line 4: Redefinition of macro 'm'.\n"},
      {"a macro named MAIN", "MA MAIN (0)\nME\n", 5, "Line 1: Redefinition of macro 'MAIN'.\n"},
      {"a call of MAIN", " NOP\n MAIN\n", 8,
       "Line 2: The macro MAIN is called in an invalid recursion.\n"},
      {"a definition inside a definition", "MA a (0)\n NOP\n  MA b (0)\n", 9,
       "Line 3: Definition of a macro inside the macro 'a' !\n"},
      {"a definition end outside a definition", " NOP\n\nME\n", 9,
       "Line 3: Definition of a macro inside the macro '' !\n"},
      {"the source ends inside a definition", "MA a (0)\n NOP\n", 10,
       "Line 3: Expected end of file, but a the definition of macro '\na' is not finished.\n"},
      {"a macro that calls itself", "MA loop (1)\n NOP\n loop $1\nME\n", 13,
       "Line 3: Macro 'loop' calls itself, so it can never be expanded.\n"},
      {"a label defined twice", "a: NOP\nb: NOP\na: NOP\n", 51,
       "Line 3: Redefinition of label 'a'.\n"},
      {"a label after a constant of the same name", "K: = 1\nK: NOP\n", 51,
       "Line 2: Redefinition of label 'K'.\n"},
      {"a label defined twice inside a macro", "MA m (0)\nx: NOP\nx: NOP\nME\n", 51,
       "Line 3: Redefinition of label 'x'.\n"},
  };
  ExpectErrors(cases);
}

// The end of the main source cuts off a statement that still waits for a
// value: error 11 names the statement's word and the source's last line.
TEST(LexerErrorsDeathTest, AStatementCutOffByTheEndOfTheSource) {
  const ErrorCase cases[] = {
      {"an instruction lacking an argument", " NOP\n ADD R1 R2", 11,
       "Line 2: End of line before all arguments of instruction 'ADD' have been read.\n"},
      {"an instruction lacking an argument, then a line end", " add R1 R2\n", 11,
       "Line 1: End of line before all arguments of instruction 'add' have been read.\n"},
      {"empty lines after it count", " ADD R1\n\n\n", 11,
       "Line 3: End of line before all arguments of instruction 'ADD' have been read.\n"},
      {"a macro call lacking a parameter", "MA two (2)\n ADD $1 $2 $2\nME\n two R1\n", 11,
       "Line 4: End of line before all arguments of instruction 'two' have been read.\n"},
      {"a data word without value", " NOP\n DC", 11,
       "Line 2: End of line before all arguments of instruction 'DC' have been read.\n"},
      {"a reserve without size", " NOP\n ds", 11,
       "Line 2: End of line before all arguments of instruction 'DS' have been read.\n"},
      {"set PC without value", " NOP\nbz =\n", 11,
       "Line 2: End of line before all arguments of instruction 'PC' have been read.\n"},
      {"a macro header without name", " MA", 11,
       "Line 1: End of line before all arguments of instruction 'MA' have been read.\n"},
      {"a macro header without count", " MA m\n", 11,
       "Line 1: End of line before all arguments of instruction 'MA' have been read.\n"},
      {"a macro header without closing parenthesis", " MA m (", 11,
       "Line 1: End of line before all arguments of instruction 'MA' have been read.\n"},
      {"an include without file name", " NOP\n#include\n", 11,
       "Line 2: End of line before all arguments of instruction '#include' have been read.\n"},
      {"a file directive without file name", " dx", 11,
       "Line 1: End of line before all arguments of instruction 'DX' have been read.\n"},
      {"a constant without value", "K: =", 11,
       "Line 1: End of line before all arguments of instruction 'K' have been read.\n"},
      {"inside an open macro definition, before error 10", "MA m (0)\n ADD R1\n", 11,
       "Line 2: End of line before all arguments of instruction 'ADD' have been read.\n"},
  };
  ExpectErrors(cases);
}

// XYZ raises error 1, whose status is 14 because 1 is the status of a complete run. The pattern
// "^$" accepts empty output only, so the header must be missing as well as the message.
TEST(LexerErrorsDeathTest, WithoutVerboseOnlyTheExitStatusTells) {
  EXPECT_RUN_EXIT(
      {
        verbose = 0;
        lexertest::Scan(" NOP\n XYZ\n");
      },
      testing::ExitedWithCode(14), "^$");
}

}  // namespace
