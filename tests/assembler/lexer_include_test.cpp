// Includes: the included text stands in place of the include line, for the
// model and for line numbers; statements and definitions may go on across
// the end of an included file; 20 nested includes work, a 21st is error 12.
// File names are relative to the working directory, so each test works in
// the fixture folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "run_end_support.h"
#include "lexer_support.h"

namespace {

// Scans fixture files and compares either the resulting model, as text, or the way the run ends.
// ModelOfFile steps into the fixture's folder, scans the file and returns lexertest::Describe();
// ScanFileShowingErrors takes the same path with messages turned on, for the death test. The
// working directory, `verbose` and the macro list belong to the whole process, so a folder is left
// again after its scan and the model is turned into text before another scan empties it.
const std::string kFixtures = std::string(SOURCE_ROOT) + "/tests/fixtures/lexer/";

// Holds the working directory at a fixture folder for one scope and puts the former one back at
// its end.
class InFolder {
 public:
  explicit InFolder(const std::string& folder) {
    char here[PATH_MAX];
    // If getcwd fails, before_ stays empty and the destructor leaves the directory as it is.
    if (getcwd(here, sizeof here)) before_ = here;
    // A failure here does not stop the caller: the scan then goes on in the old directory.
    EXPECT_EQ(chdir((kFixtures + folder).c_str()), 0) << folder;
  }
  ~InFolder() {
    // Staying in the fixture folder would change what relative names mean for later tests, so a
    // failed return is reported too.
    if (!before_.empty() && chdir(before_.c_str()) != 0) ADD_FAILURE() << "cannot return";
  }

 private:
  std::string before_;
};

std::string ModelOfFile(const std::string& folder, const char* name) {
  // Has to live until the scan is over, since the names of included files are looked up while
  // scanning.
  InFolder in(folder);
  std::FILE* source = std::fopen(name, "r");
  EXPECT_NE(source, nullptr) << name;
  // EXPECT_NE goes on after a failure, and a flex scanner started with a null yyin would read
  // standard input instead.
  if (!source) return "";
  lexertest::ScanStream(source);
  // ScanStream only resets yyin; the stream stays this function's to close.
  std::fclose(source);
  return lexertest::Describe();
}

// For the child process of a death test only: dup2 leaves standard output pointing at standard
// error for the rest of the process. The model is dropped, as the run is expected to end inside
// the scan.
void ScanFileShowingErrors(const std::string& folder, const char* name) {
  verbose = 1;
  dup2(STDERR_FILENO, STDOUT_FILENO);
  ModelOfFile(folder, name);
}

TEST(LexerInclude, TheIncludedStatementsStandInPlaceOfTheIncludeLine) {
  EXPECT_EQ(ModelOfFile("include", "main.s"),
            "MAIN(0) labels: part=1\n"
            " REM@0#2\n"
            "  |* line 1|\n"
            "  |* part, line 1|\n"
            " Prg@0#3\n"
            "  NOP||\n"
            "  NOP||part\n"
            "  ADD R1 R2 R3||\n");
}

TEST(LexerInclude, AStatementLeftUnfinishedGoesOnAfterTheInclude) {
  EXPECT_EQ(ModelOfFile("include", "continues.s"),
            "MAIN(0) labels:\n"
            " Prg@0#2\n"
            "  ADD R1 R2 R3||\n"
            "  NOP||\n");
}

TEST(LexerInclude, AMacroDefinitionMayGoOnAfterTheIncludeWithANotice) {
  // The capture has to begin before the scan, because the notice is printed while the file is
  // read.
  testing::internal::CaptureStdout();
  // The notice is expected even with messages off; setting 0 here makes the result independent of
  // what ran earlier in the process.
  verbose = 0;
  std::string model = ModelOfFile("include", "macro_continues.s");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Line 3: End of file before end of macrodefinition 'm'.\n");
  // Both NOPs belong to m, so its call at address 0 takes two words and the block after the call
  // starts at 2.
  EXPECT_EQ(model,
            "MAIN(0) labels:\n"
            " Prg@0#0\n"
            " Makro: m@0#1\n"
            "  |m|\n"
            " Prg@2#0\n"
            "m(0) labels:\n"
            " Prg@0#2\n"
            "  NOP||\n"
            "  NOP||\n");
}

TEST(LexerInclude, TwentyNestedIncludesWork) {
  EXPECT_EQ(ModelOfFile("depth", "twenty.s"),
            "MAIN(0) labels: deep=0\n"
            " REM@0#21\n"
            "  |* level 02|\n"
            "  |* level 03|\n"
            "  |* level 04|\n"
            "  |* level 05|\n"
            "  |* level 06|\n"
            "  |* level 07|\n"
            "  |* level 08|\n"
            "  |* level 09|\n"
            "  |* level 10|\n"
            "  |* level 11|\n"
            "  |* level 12|\n"
            "  |* level 13|\n"
            "  |* level 14|\n"
            "  |* level 15|\n"
            "  |* level 16|\n"
            "  |* level 17|\n"
            "  |* level 18|\n"
            "  |* level 19|\n"
            "  |* level 20|\n"
            "  |* level 21|\n"
            " Prg@0#2\n"
            "  NOP||deep\n"
            "  ADD R1 R2 R3||\n");
}

struct IncludeError {
  const char* what;
  const char* folder;
  const char* file;
  int number;  // the error's number; its exit status is ErrorExitStatus's
  const char* message;
};

TEST(LexerIncludeDeathTest, ErrorsNameTheLineAsIfTheIncludedLinesStoodThere) {
  // Three included lines in place of one include line move what follows down by two in the count,
  // so an error after them is reported two lines below its place in its own file.
  const IncludeError cases[] = {
      {"an error after an included file of three lines", "include", "after.s", 1,
       "Line 5: String 'XYZ' has not been found, but is requested.\n"},
      {"an error inside an included file", "include", "inside.s", 1,
       "Line 4: String 'FOO' has not been found, but is requested.\n"},
      {"after an included file whose last line has no line end", "include",
       "unfinished_then_error.s", 1, "Line 3: String 'XYZ' has not been found, but is requested.\n"},
      {"after an included file whose last line is an include without line end", "include",
       "nested_tail_then_error.s", 1,
       "Line 5: String 'XYZ' has not been found, but is requested.\n"},
      {"an include that cannot be opened", "include", "missing_include.s", 6,
       "Line 1: Includefile 'missing.s' could not be opened for reading.\n"},
      {"the 21st nested include", "depth", "twentyone.s", 12,
       "Overflow in line 21!\nThere have been too many INCLUDES inside each other.\n"
       "'level21.s' could not be read anymore!\n"},
  };
  for (const IncludeError& c : cases) {
    SCOPED_TRACE(c.what);
    // The number and the message are joined into one text, so they must appear directly after each
    // other in the output.
    std::string report = "\nError number " + std::to_string(c.number) + " occured!\n" + c.message;
    EXPECT_RUN_EXIT(ScanFileShowingErrors(c.folder, c.file),
                testing::ExitedWithCode(ErrorExitStatus(c.number)),
                lexertest::Literally(report));
  }
}

}  // namespace
