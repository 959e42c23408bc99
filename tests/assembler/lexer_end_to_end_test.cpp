// Sources as users write them, through the real assembler: exit status,
// what it prints and the code file it writes.
#include <gtest/gtest.h>

#include <string>

#include "run_process.h"

namespace {

// One source with everything a run of the assembler leaves behind. Status 1 belongs to a complete
// run; the failing rows end with the status of their error.
struct EndToEndCase {
  const char* what;
  const char* source;
  int status;
  const char* out;   // standard output with -v, from the lexer's notice on
  const char* code;  // the code file
};

// All rows share one folder and the same two file names, so their order matters: a run meets the
// code file of the row before it.
TEST(LexerEndToEnd, SourcesAssembleAsTheirStatementsSay) {
  const EndToEndCase cases[] = {
      {"a macro definition first, the last statement without line end",
       "MA two (0)\n NOP\n NOP\nME\n two\n ADD R1 R2 R3", 1,
       "Lexer is working...\nLexer done.\n",
       ".CODE\n0x00000000\n0x00000002\n0x2C000000\n0x2C000000\n"
       ".CODE\n0x00000002\n0x00000001\n0x00430823\n"},
      {"a label on its own line, CR LF line ends",
       " NOP\r\nlab:\r\n BEQZ R0 lab * wait here\r\n DC 7", 1,
       "Lexer is working...\nLexer done.\n",
       ".CODE\n0x00000000\n0x00000002\n0x2C000000\n0x1000FFFF\n"
       ".DATA\n0x00000002\n0x00000001\n0x00000007\n"},
      {"a comment line between a label and its instruction leaves the label line empty",
       " NOP\r\nlab:\r\n* wait here\r\n BEQZ R0 lab\r\n DC 7", 201,
       "Lexer is working...\nLexer done.\nTranslation running...\n\nError number 201 occured!\n",
       ""},
      {"a macro that calls itself", "MA loop (1)\n NOP\n loop $1\nME\n", 13,
       "Lexer is working...\n\nError number 13 occured!\n"
       "Line 3: Macro 'loop' calls itself, so it can never be expanded.\n",
       ""},
  };
  std::string folder = testsupport::MakeTempDir();
  for (const EndToEndCase& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::WriteFileBytes(folder + "/in.s", c.source);
    testsupport::RunResult run =
        testsupport::Run({MORWEN_BIN, "-v", folder + "/in.s", folder + "/out.cod"});
    EXPECT_EQ(run.exit_code, c.status);
    std::string::size_type lexer = run.out.find("Lexer is working...");
    // Output is compared only over the length of the expected text, so what follows it is not
    // checked. Without the lexer's notice the whole output is compared, which shows it in the
    // failure message.
    EXPECT_EQ(lexer == std::string::npos ? run.out : run.out.substr(lexer, std::string(c.out).size()),
              c.out);
    EXPECT_EQ(run.err, "");
    // The third row follows two successful runs and expects no bytes, so a failed run must not
    // leave the earlier code readable under this name.
    EXPECT_EQ(testsupport::ReadFileBytes(folder + "/out.cod"), c.code);
  }
  testsupport::RemoveTree(folder);
}

}  // namespace
