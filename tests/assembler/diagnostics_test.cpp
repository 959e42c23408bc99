// The numbered errors, warnings and progress messages, byte for byte, with
// and without their switches, and the exit status of every error.
#include <gtest/gtest.h>

#include <string>

#include "child_capture.h"
#include "diagnostics/global.h"
#include "diagnostics/messages.h"

namespace {

// Pins the exact text of the diagnostics functions, and for errors the exit status too. An error
// ends its process, so each error row is run in a forked child and judged by the status and the
// two streams brought back from there. Warnings and progress messages return to their caller, so
// they run in the test process with its streams captured. The functions read the global switches
// `verbose` and `warning`: a child's setting dies with it, but a test that sets them in this
// process leaves them set for the tests after it.
struct ErrorCase {
  int number;
  const char* text;
  long line;
  std::string message;  // after the header
};

// The `line` column is whatever number the message prints, not always a source line: row 101
// passes the argument type 42, row 201 the index -1 and row 202 the length limit 80. Row 101 also
// shows that a message may leave out its text.
const ErrorCase kErrors[] = {
    {1, "FOO", 3, "Line 3: String 'FOO' has not been found, but is requested.\n"},
    {2, "INC", 4, "Line 4: Instruction 'INC' requests too many arguments.\nINTERNAL ERROR!!"},
    {3, "a", 5, "Line 5: Instruction has the following wrong argument: 'a'.\n"},
    {4, "xyz", 3, "Line 3: Argument of wrong type or undefined constant: 'xyz'\n"},
    {5, "INC", 6, "Line 6: Redefinition of macro 'INC'.\n"},
    {6, "inc.s", 7, "Line 7: Includefile 'inc.s' could not be opened for reading.\n"},
    {7, "lab", 8, "Line 8: Command 'set PC' at label 'lab' could not be executed.\n"},
    {8, "MAIN", 9, "Line 9: The macro MAIN is called in an invalid recursion.\n"},
    {9, "", 10, "Line 10: Definition of a macro inside the macro '' !\n"},
    {10, "INC", 11,
     "Line 11: Expected end of file, but a the definition of macro '\nINC' is not finished.\n"},
    {11, "ADD", 12,
     "Line 12: End of line before all arguments of instruction 'ADD' have been read.\n"},
    {12, "deep.s", 13,
     "Overflow in line 13!\nThere have been too many INCLUDES inside each other.\n"
     "'deep.s' could not be read anymore!\n"},
    {13, "LOOP", 14, "Line 14: Macro 'LOOP' calls itself, so it can never be expanded.\n"},
    {51, "start", -2, "Line -2: Redefinition of label 'start'.\n"},
    {100, "zz", 0, "Line 0: Argument 'zz' of DC or DS instruction could not be evaluated.\n"},
    {101, "ignored", 42, "INTERNAL ERROR!!  \nUnknown argument type '42'.\n"},
    {102, "Odd", 1, "INTERNAL ERROR!!  \nUnknown block type 'Odd'.\n"},
    {103, "x", 15, "INTERNAL ERROR!!  \nLine 15: Invalid block.\n"},
    {104, "$9", 2,
     "Wrong argument!  \nDuring translation of a block the argument '$9'\n is unknown in line 2!\n"},
    {105, "ADD $1", 1,
     "Wrong argument!  \nIn MAIN no instructions with replacable arguments are allowed.\n"
     "This is not allowed: 'ADD $1' !\n"},
    {200, "Makro: SWAP", 1, "INTERNAL ERROR!!  \nMacro 'Makro: SWAP' has not been translated!\n"},
    {201, "NONE", -1, "INTERNAL ERROR!!  \nWrong index (-1) for lists.\n"},
    {202, "ADD R1", 80, "INTERNAL ERROR!!  \nInstruction 'ADD R1'\nis too long. Maximum of length: 80\n"},
    {77, "unknown", 1, ""},  // not in the table: only the header
};

// Every error ends with its number as exit status, except error 1: status 1
// is a complete run's, so error 1 ends with 14.
int StatusOfError(int number) { return number == 1 ? 14 : number; }

// Statuses travel in eight bits, which the largest number here, 202, still fits. No row expects
// 250, the status of a child whose body returned, so an error that fails to end the process cannot
// pass.
TEST(Diagnostics, ErrorsPrintTheirTextOnlyWithVerboseAndExitWithTheirStatus) {
  for (const ErrorCase& c : kErrors) {
    for (int verbose_on : {1, 0}) {
      SCOPED_TRACE(std::to_string(c.number) + (verbose_on ? " verbose" : " quiet"));
      auto result = childcapture::RunInChild([&] {
        verbose = verbose_on;
        std::printf("before ");  // buffered output written before the error is kept
        verbose_error(c.number, c.text, c.line);
      });
      EXPECT_EQ(result.exit_code, StatusOfError(c.number));
      std::string expected = "before ";
      // Row 77 with verbose on expects "before " and the header alone; with verbose off each row
      // expects just "before ".
      if (verbose_on)
        expected += "\nError number " + std::to_string(c.number) + " occured!\n" + c.message;
      EXPECT_EQ(result.out, expected);
      // Errors report on standard output, unlike the warnings below.
      EXPECT_EQ(result.err, "");
    }
  }
}

TEST(Diagnostics, WarningsGoToStandardErrorOnlyWhenSwitchedOn) {
  // Values are kept modulo 65536: 70000 - 65536 = 4464 = 0x1170, and -40000 + 65536 = 25536 =
  // 0x63C0. Warning 22 concerns values that fit as unsigned but turn negative when read as signed:
  // 40000 - 65536 = -25536. Its smallest case is 32768, the row 'edge'.
  const struct {
    int number;
    const char* text;
    long line;
    std::string message;
    long value = 0;  // the warnings about cut values name one
  } cases[] = {
      {1, "ADD", 3, "Line 3: PC was not set before instruction 'ADD' was read!\n"},
      {7, "loop", 4, "Line 4: PC was not set before label 'loop' was read!\n"},
      {10, "long comment", 85, "Comment 'long comment' is too long (85 characters)\n"},
      {2, "x", 1, ""},
      {20, "70000", 6, "Line 6: Value 70000 of '70000' does not fit into 16 bits; 0x1170 is kept.\n",
       70000},
      {20, "ram", 6, "Line 6: Value -40000 of 'ram' does not fit into 16 bits; 0x63C0 is kept.\n",
       -40000},
      {21, "far", 6,
       "Line 6: Distance 36864 to label 'far' does not fit into 16 bits; the jump misses the "
       "label.\n",
       36864},
      {22, "40000", 6,
       "Line 6: Value 40000 of '40000' is stored as 0x9C40 and reads back as -25536.\n", 40000},
      {22, "top", 7, "Line 7: Value 65535 of 'top' is stored as 0xFFFF and reads back as -1.\n",
       65535},
      {22, "edge", 8,
       "Line 8: Value 32768 of 'edge' is stored as 0x8000 and reads back as -32768.\n", 32768},
      {23, "R1,R2", 9, "Line 9: 'R1,R2': operands are separated by blanks, not commas\n"},
  };
  for (const auto& c : cases) {
    for (int warning_on : {1, 0}) {
      SCOPED_TRACE(std::to_string(c.number) + (warning_on ? " on" : " off"));
      warning = warning_on;
      // Verbose stays on in both passes, so the pass with warnings off shows that verbose alone
      // does not bring them out.
      verbose = 1;
      ::testing::internal::CaptureStdout();
      ::testing::internal::CaptureStderr();
      // Zero marks a row without a value, so a warning about the value 0 could not be listed in
      // this table.
      if (c.value)
        verbose_warn_value(c.number, c.text, c.line, c.value);
      else
        verbose_warn(c.number, c.text, c.line);
      // Both captures end before the first expectation, or the report of a failure would be
      // swallowed by them.
      std::string err = ::testing::internal::GetCapturedStderr();
      std::string out = ::testing::internal::GetCapturedStdout();
      // Both switches are globals of the test process, so they are put back to 0 before later
      // tests run.
      warning = 0;
      verbose = 0;
      std::string expected =
          warning_on ? "\nWarning number " + std::to_string(c.number) + " occured:\n" + c.message : "";
      EXPECT_EQ(err, expected);
      EXPECT_EQ(out, "");
    }
  }
}

TEST(Diagnostics, ProgressMessagesAreOneLineEachWhateverTheSwitch) {
  // Row 9 alone prints the name and line handed to every call. Numbers 10 and 0 have no message
  // and must print nothing at all, not even an empty line.
  const struct {
    int number;
    std::string line;
  } cases[] = {
      {1, "Defining instructions...\n"},
      {2, "Lexer is working...\n"},
      {3, "Lexer done.\n"},
      {4, "Translation running...\n"},
      {5, "Outputting the code...\n"},
      {6, "Outputting the dump...\n"},
      {7, "Outputting the labels...\n"},
      {8, "Finished!\n"},
      {9, "Line 12: End of file before end of macrodefinition 'INC'.\n"},
      {61, "Outputting the dump before translation starts.\n"},
      {71, "Outputting the labels before translation starts.\n"},
      {10, ""},
      {0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    // With verbose off an error would be silent; these lines must appear all the same.
    verbose = 0;
    ::testing::internal::CaptureStdout();
    f_verbose(c.number, "INC", 12);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.line);
  }
}

TEST(Diagnostics, ALongTextIsPrintedInFull) {
  std::string text(1000, 'q');
  // The pointer is dereferenced below, so a missing entry has to stop the test here.
  const msg::Message* message = msg::FindError(1);
  ASSERT_NE(message, nullptr);
  // The 1000 characters would show a fixed buffer that cuts the text, and the line number, beyond
  // 32 bits, a conversion narrower than long. A null text is printed as an empty one.
  EXPECT_EQ(msg::FormatMessage(*message, text.c_str(), 123456789012L),
            "Line 123456789012: String '" + text + "' has not been found, but is requested.\n");
  EXPECT_EQ(msg::FormatMessage(*message, nullptr, 1),
            "Line 1: String '' has not been found, but is requested.\n");
}

}  // namespace
