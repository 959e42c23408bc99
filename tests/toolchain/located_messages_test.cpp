// Located messages (-e), warnings (-w) and the include search (-I) as users
// meet them: the real assembler on small sources in a folder of their own,
// with exact standard error bytes and exit statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "morwen_run.h"
#include "run_process.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

using Files = std::map<std::string, std::string>;

// Fixture for the tests below. gtest builds a new one for each test, so no test sees another's
// files, but the cases of a table inside one test share the folder. The assembler normally runs
// with that folder as its working directory, so expected messages can say "prog.s:3:" without a
// path that changes from run to run.
class Located : public ::testing::Test {
 protected:
  // Must run before the helpers below, since they build their paths from dir_, which is empty
  // until then.
  void SetUp() override { dir_ = testsupport::MakeTempDir(); }
  // gtest calls this after a failed test too, so a failing run leaves no folder behind.
  void TearDown() override { testsupport::RemoveTree(dir_); }

  // For files that the test process itself opens, and for output names handed to a run in another
  // folder; a bare name would be looked up in the wrong working directory.
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Adds the files to those already there and removes none. A case that follows another in a loop
  // therefore has to write each file it reads, and a case about a missing include needs a name
  // that no case writes, such as nothere.s.
  void Write(const Files& files) const {
    for (const auto& file : files) {
      std::filesystem::path path = Path(file.first);
      // Names may hold folders, as in "src/sub/b.s", and opening a file for writing does not
      // create them. For a folder that already exists the call does nothing.
      std::filesystem::create_directories(path.parent_path());
      WriteFileBytes(path.string(), file.second);
    }
  }

  // Runs the real assembler and returns its exit status and both output streams. An empty `cwd`
  // stands for the test's own folder; relative names in `args` count from the working directory
  // chosen here.
  testsupport::RunResult Morwen(std::vector<std::string> args, const std::string& cwd = "") const {
    return morwenrun::RunMorwenIn(cwd.empty() ? dir_ : cwd, std::move(args));
  }

  // Set by SetUp and removed by TearDown with everything the runs wrote into it.
  std::string dir_;
};

// A macro INNER whose body holds a wrong argument, called from OUTER, which
// the main program calls: the error names INNER's line, then each call.
const char kNestedMacros[] =
    "* nested calls\n"             // 1
    "        PC = 0\n"             // 2
    "MA INNER (1)\n"               // 3
    "        ADDI $1 $1 1\n"       // 4
    "        ADD R1 R2 R99\n"      // 5
    "ME\n"                         // 6
    "MA OUTER (1)\n"               // 7
    "        NOP\n"                // 8
    "        INNER R4\n"           // 9
    "ME\n"                         // 10
    "start:  NOP\n"                // 11
    "        OUTER R3\n";          // 12

TEST_F(Located, EveryErrorNamesTheFileAndLineOfItsStatement) {
  // Each row is a complete small program with the one error it must end in. The array has no name
  // for its type because only the loop below reads it.
  const struct {
    // Names the case in a failure report; the assembler never sees it.
    const char* what;
    // File name to contents. The run always starts from prog.s; other entries are there to be
    // included.
    Files files;
    // The process's exit status. It equals the error number in the message except for error 1,
    // which ends the process with 14. A complete run ends with 1, not 0.
    int status;
    // The whole of standard error, final newline included. For an error inside a macro the notes
    // go from the innermost call outwards: prog.s:9 calls INNER, then prog.s:12 calls OUTER.
    std::string err;
  } cases[] = {
      {"an unknown word in the main source",
       {{"prog.s", " PC = 0\n NOP\n FOO R1\n"}},
       14,
       "prog.s:3: error 1: Line 3: String 'FOO' has not been found, but is requested.\n"},
      {"an unknown word in an included file, counted in that file",
       {{"prog.s", " PC = 0\n#include part.s\n NOP\n"}, {"part.s", " NOP\n FOO\n"}},
       14,
       "part.s:2: error 1: Line 3: String 'FOO' has not been found, but is requested.\n"},
      {"a line after an include, counted in the including file",
       {{"prog.s", " PC = 0\n#include part.s\n FOO\n"}, {"part.s", " NOP\n NOP\n"}},
       14,
       "prog.s:3: error 1: Line 4: String 'FOO' has not been found, but is requested.\n"},
      {"an include that no folder holds",
       {{"prog.s", " PC = 0\n#include nothere.s\n"}},
       6,
       "prog.s:2: error 6: Line 2: Includefile 'nothere.s' could not be opened for reading.\n"},
      {"a value that is not known while reading",
       {{"prog.s", " PC = 0\n NOP\n DS later\n"}},
       4,
       "prog.s:3: error 4: Line 3: Argument of wrong type or undefined constant: 'later'\n"},
      {"a macro that calls itself",
       {{"prog.s", " PC = 0\nMA LOOP (0)\n NOP\n LOOP\nME\n"}},
       13,
       "prog.s:4: error 13: Line 4: Macro 'LOOP' calls itself, so it can never be expanded.\n"},
      {"the main source ends inside a definition: its header is named",
       {{"prog.s", "* x\nMA X (0)\n NOP\n"}},
       10,
       "prog.s:2: error 10: Line 4: Expected end of file, but a the definition of macro ' X' is "
       "not finished.\n"},
      {"a definition left open after an include: the header's own line",
       {{"prog.s", " PC = 0\n#include part.s\nMA\n OPEN (0)\n NOP\n"}, {"part.s", " NOP\n NOP\n"}},
       10,
       "prog.s:3: error 10: Line 7: Expected end of file, but a the definition of macro ' OPEN' "
       "is not finished.\n"},
      {"the main source ends while a statement waits: where it begins (11)",
       {{"prog.s", " PC = 0\n NOP\n ADD R1\n   R2\n"}},
       11,
       "prog.s:3: error 11: Line 4: End of line before all arguments of instruction 'ADD' have "
       "been read.\n"},
      {"a wrong argument in the main program (105)",
       {{"prog.s", " PC = 0\nloop: NOP\n NOP\n BNEZ R1 lopp\n"}},
       105,
       "prog.s:4: error 105: Wrong argument!   In MAIN no instructions with replacable arguments "
       "are allowed. This is not allowed: 'lopp' !\n"},
      {"a wrong argument in an included file, found while translating",
       {{"prog.s", " PC = 0\n NOP\n#include part.s\n"}, {"part.s", " NOP\n ADD R1 R2 R40\n"}},
       105,
       "part.s:2: error 105: Wrong argument!   In MAIN no instructions with replacable arguments "
       "are allowed. This is not allowed: 'R40' !\n"},
      {"a macro called from a macro: one note per call level (104)",
       {{"prog.s", kNestedMacros}},
       104,
       "prog.s:5: error 104: Wrong argument!   During translation of a block the argument 'R99'  "
       "is unknown in line 1!\n"
       "prog.s:9: note: in the expansion of macro 'INNER' called here\n"
       "prog.s:12: note: in the expansion of macro 'OUTER' called here\n"},
      {"a macro of an included file called from the main source",
       {{"prog.s", " PC = 0\n#include lib.s\n NOP\n SET R1\n"},
        {"lib.s", "* library\nMA SET (1)\n ADDI $1 R0 unknown\nME\n"}},
       104,
       "lib.s:3: error 104: Wrong argument!   During translation of a block the argument "
       "'unknown'  is unknown in line 0!\n"
       "prog.s:4: note: in the expansion of macro 'SET' called here\n"},
      {"a data word of the main program (100): its own line, not its place in the block",
       {{"prog.s", "* data\n PC = 0\n NOP\n NOP\n NOP\n NOP\n NOP\n NOP\n DC 1\n DC nolabel\n"}},
       100,
       "prog.s:10: error 100: Line 1: Argument 'nolabel' of DC or DS instruction could not be "
       "evaluated.\n"},
      {"a data word of a called macro (100)",
       {{"prog.s", " PC = 0\nMA TABLE (0)\n DC 7\n DC $1\nME\n NOP\n TABLE\n"}},
       100,
       "prog.s:4: error 100: Line 1: Argument '$1' of DC or DS instruction could not be "
       "evaluated.\n"
       "prog.s:7: note: in the expansion of macro 'TABLE' called here\n"},
      {"a label line that no statement took (201)",
       {{"prog.s", " PC = 0\n NOP\nend:\n"}},
       201,
       "prog.s:3: error 201: INTERNAL ERROR!!   Wrong index (-1) for lists.\n"},
      {"an instruction too long: the line its statement begins on (202)",
       {{"prog.s",
         " PC = 0\n ADD Raaaaaaaaaaaaaaaaaaaaaaaaaaaa Rbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n"
         "     Rcccccccccccccccccccccccccccc\n"}},
       202,
       "prog.s:2: error 202: INTERNAL ERROR!!   Instruction 'ADD Raaaaaaaaaaaaaaaaaaaaaaaaaaaa "
       "Rbbbbbbbbbbbbbbbbbbbbbbbbbbbb' is too long. Maximum of length: 80\n"},
      {"an instruction whose arguments go on over lines: where it begins",
       {{"prog.s", " PC = 0\n ADD R1\n   R2\n   Rx\n"}},
       105,
       "prog.s:2: error 105: Wrong argument!   In MAIN no instructions with replacable arguments "
       "are allowed. This is not allowed: 'Rx' !\n"},
      {"a value of PC continued on the next line (4): where the statement begins",
       {{"prog.s", " NOP\n PC =\n   xyz\n"}},
       4,
       "prog.s:2: error 4: Line 3: Argument of wrong type or undefined constant: 'xyz'\n"},
      {"a constant's value continued on the next line (4)",
       {{"prog.s", " PC = 0\nsize: =\n  unknown\n"}},
       4,
       "prog.s:2: error 4: Line 3: Argument of wrong type or undefined constant: 'unknown'\n"},
      {"a comment among an instruction's arguments (3)",
       {{"prog.s", " PC = 0\n ADD R1 R2\n * the third is missing\n"}},
       3,
       "prog.s:2: error 3: Line 3: Instruction has the following wrong argument: '*'.\n"},
      {"a one-letter include name on the next line (3)",
       {{"prog.s", " PC = 0\n#include\n x\n"}},
       3,
       "prog.s:2: error 3: Line 3: Instruction has the following wrong argument: 'x'.\n"},
      {"a macro header continued on the next line (5)",
       {{"prog.s", "MA TWICE (0)\nME\nMA TWICE\n  (0)\nME\n"}},
       5,
       "prog.s:3: error 5: Line 4: Redefinition of macro 'TWICE'.\n"},
      {"an include name on the next line (6)",
       {{"prog.s", " PC = 0\n#include\n  nothere.s\n"}},
       6,
       "prog.s:2: error 6: Line 3: Includefile 'nothere.s' could not be opened for reading.\n"},
      {"an include name on the next line in an included file (6)",
       {{"prog.s", " PC = 0\n#include part.s\n"}, {"part.s", " NOP\n#include\n  nothere.s\n"}},
       6,
       "part.s:2: error 6: Line 4: Includefile 'nothere.s' could not be opened for reading.\n"},
      {"a label line that the statement took: where the statement stands",
       {{"prog.s", " PC = 0\nhere:\n\n ADDI R1 R0 nowhere\n"}},
       105,
       "prog.s:4: error 105: Wrong argument!   In MAIN no instructions with replacable arguments "
       "are allowed. This is not allowed: 'nowhere' !\n"},
  };
  for (const auto& c : cases) {
    // Without this a mismatch would only show the line of the shared checks, not which row failed.
    SCOPED_TRACE(c.what);
    Write(c.files);
    // With -e and no -v the message goes to standard error alone, which is why standard output
    // must be empty below.
    auto run = Morwen({"-e", "prog.s", "prog.cod"});
    EXPECT_EQ(run.exit_code, c.status);
    EXPECT_EQ(run.out, "");
    // Compared whole, so a missing note, an extra one or a changed blank fails the case.
    EXPECT_EQ(run.err, c.err);
  }
}

// -v puts the message text on standard output. Adding -e must not move or change that text, only
// write the located form to standard error as well.
TEST_F(Located, WithVerboseTheTextStaysOnStandardOutputAndTheLineIsAdded) {
  Write({{"prog.s", kNestedMacros}});
  // Both runs get the same file names, so their standard outputs can be compared byte for byte.
  auto plain = Morwen({"-v", "prog.s", "prog.cod"});
  auto both = Morwen({"-v", "-e", "prog.s", "prog.cod"});
  EXPECT_EQ(plain.exit_code, 104);
  EXPECT_EQ(both.exit_code, 104);
  EXPECT_EQ(both.out, plain.out);
  EXPECT_EQ(plain.err, "");
  // Only the first line is compared, because the notes for the calls of INNER and OUTER follow it;
  // the test above checks those for the same source.
  EXPECT_EQ(both.err.substr(0, both.err.find('\n')),
            "prog.s:5: error 104: Wrong argument!   During translation of a block the argument "
            "'R99'  is unknown in line 1!");
}

// The prefix has to be a path that can be opened from the working directory. lib.s is written
// without a folder in the #include line but found beside the main source, so the message says
// src/lib.s.
TEST_F(Located, TheMainSourceIsNamedAsGivenAndAFoundIncludeAsOpened) {
  // The error sits in the include on purpose, and lib.s is not in the working directory, so the
  // search has to reach the source's folder.
  Write({{"src/prog.s", " PC = 0\n#include lib.s\n"}, {"src/lib.s", " NOP\n BNEZ R1 nowhere\n"}});
  auto run = Morwen({"-e", "src/prog.s", "prog.cod"});
  EXPECT_EQ(run.exit_code, 105);
  EXPECT_EQ(run.err,
            "src/lib.s:2: error 105: Wrong argument!   In MAIN no instructions with replacable "
            "arguments are allowed. This is not allowed: 'nowhere' !\n");
}

// Covers the two ends of the switch: -e adds nothing to a run without an error, and without -e or
// -v an error shows in the exit status alone.
TEST_F(Located, ACompleteRunAndAQuietErrorKeepTheirOutputs) {
  // 70000 is 0x11170, more than 16 bits hold; the low half 0x1170 ends up in the instruction word,
  // which is a warning and not an error.
  Write({{"good.s", " PC = 0\n ADDI R1 R0 70000\n"}, {"bad.s", " PC = 0\n FOO\n"}});
  auto good = Morwen({"-e", "good.s", "good.cod"});
  EXPECT_EQ(good.exit_code, 1);
  EXPECT_EQ(good.err, "");  // no -w: the cut value is not mentioned
  // The code file holds a keyword, the start address, the number of words and then the words: one
  // word at address 0, with 0x1170 as its immediate.
  EXPECT_EQ(ReadFileBytes(Path("good.cod")), ".CODE\n0x00000000\n0x00000001\n0x2C011170\n");
  auto bad = Morwen({"bad.s", "bad.cod"});
  EXPECT_EQ(bad.exit_code, 14);
  // The streams are joined so that one check covers both.
  EXPECT_EQ(bad.out + bad.err, "");
}

// Runs each example twice, once plainly and once with all three options, and compares the three
// files each run writes.
TEST_F(Located, TheNewOptionsLeaveCodeFileDumpAndLabelListAsTheyWere) {
  const std::string examples = std::string(SOURCE_ROOT) + "/examples/";
  for (const char* example : {"sum.s", "mul.s", "sort.s"}) {
    SCOPED_TRACE(example);
    // This run works inside the examples folder with the bare source name, so the outputs need
    // full paths to land in the test's folder and not among the examples.
    auto plain = Morwen(
        {"-d", Path("plain.dump"), "-l", Path("plain.lab"), example, Path("plain.cod")}, examples);
    // Started from the test's folder with the source's longer path, so the comparison also shows
    // that the way the source is named does not reach the output files. The -I folder is merely
    // one more place to search.
    auto with = Morwen({"-e", "-w", "-I", dir_, "-d", Path("with.dump"), "-l", Path("with.lab"),
                        examples + example, Path("with.cod")});
    // Both runs must have completed before comparing their files means anything.
    EXPECT_EQ(plain.exit_code, 1);
    EXPECT_EQ(with.exit_code, 1);
    // The endings match the file names passed to -d, -l and as the code file above; a new kind of
    // output needs its name in both runs and here.
    for (const char* kind : {"cod", "dump", "lab"})
      EXPECT_EQ(ReadFileBytes(Path(std::string("with.") + kind)),
                ReadFileBytes(Path(std::string("plain.") + kind)));
  }
}

// Operands written with commas make one word of "R1,R0,5", and the error
// comes later, often about another word: with -e a note points at the comma.
TEST_F(Located, AnErrorAfterOperandsWithCommasGetsANoteAtTheComma) {
  const std::string kNote = ": note: operands are separated by blanks, not commas\n";
  const struct {
    const char* what;
    // A later case may find part.s of an earlier one in the folder, which does no harm because
    // prog.s is always written anew and decides what is included.
    Files files;
    // Exit status of both the -e run and the -v run, since the note must not change how a run
    // ends.
    int status;
    std::string err;  // with -e
  } cases[] = {
      {"the next line's words complete the instruction",
       {{"prog.s", " PC = 0\n ADDI R1,R0,5\n ADD R1 R2 R3\n"}},
       14,
       "prog.s:3: error 1: Line 3: String 'R2' has not been found, but is requested.\n"
       "prog.s:2" + kNote},
      {"the source ends before the instruction has its words",
       {{"prog.s", " PC = 0\n NOP\n ADDI R1,R0,5\n"}},
       11,
       "prog.s:3: error 11: Line 3: End of line before all arguments of instruction 'ADDI' have "
       "been read.\n"
       "prog.s:3" + kNote},
      {"the comma on a continuation line, found while translating",
       {{"prog.s", " PC = 0\nloop: NOP\n BNEZ R1\n   loop,\n"}},
       105,
       "prog.s:3: error 105: Wrong argument!   In MAIN no instructions with replacable arguments "
       "are allowed. This is not allowed: 'loop,' !\n"
       "prog.s:4" + kNote},
      {"in an included file",
       {{"prog.s", " PC = 0\n#include part.s\n"}, {"part.s", " NOP\n SUB R1,R2,R3\n"}},
       11,
       "part.s:2: error 11: Line 3: End of line before all arguments of instruction 'SUB' have "
       "been read.\n"
       "part.s:2" + kNote},
      {"in a macro: after the notes of the calls",
       {{"prog.s", "MA SET (1)\n ADDI $1,R0,5 R0 1\nME\n PC = 0\n SET R1\n"}},
       104,
       "prog.s:2: error 104: Wrong argument!   During translation of a block the argument "
       "'$1,R0,5'  is unknown in line 0!\n"
       "prog.s:5: note: in the expansion of macro 'SET' called here\n"
       "prog.s:2" + kNote},
      {"in a macro call's parameter",
       {{"prog.s", "MA SETI (2)\n ADDI $1 R0 $2\nME\n PC = 0\n NOP\n SETI R1,40000\n   R2\n"}},
       104,
       "prog.s:2: error 104: Wrong argument!   During translation of a block the argument 'R2'  "
       "is unknown in line 0!\n"
       "prog.s:6: note: in the expansion of macro 'SETI' called here\n"
       "prog.s:6" + kNote},
      {"in the parameter of an outer call",
       {{"prog.s", "MA SETI (2)\n ADDI $1 R0 $2\nME\nMA TWO (2)\n SETI $1 $2\nME\n PC = 0\n"
                   " TWO R1,4 R2\n"}},
       104,
       "prog.s:2: error 104: Wrong argument!   During translation of a block the argument '$1'  "
       "is unknown in line 0!\n"
       "prog.s:5: note: in the expansion of macro 'SETI' called here\n"
       "prog.s:8: note: in the expansion of macro 'TWO' called here\n"
       "prog.s:8" + kNote},
      {"no note for a statement two instructions later",
       {{"prog.s", " PC = 0\n ADD R1,R2 R2 R3\n NOP\n FOO\n"}},
       14,
       "prog.s:4: error 1: Line 4: String 'FOO' has not been found, but is requested.\n"},
      {"no note without a comma",
       {{"prog.s", " PC = 0\n ADDI R1 R0\n"}},
       11,
       "prog.s:2: error 11: Line 2: End of line before all arguments of instruction 'ADDI' have "
       "been read.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write(c.files);
    // The note comes last, after any notes about macro calls, and the exact comparison below holds
    // that order too.
    const auto located = Morwen({"-e", "prog.s", "prog.cod"});
    EXPECT_EQ(located.exit_code, c.status);
    EXPECT_EQ(located.out, "");
    EXPECT_EQ(located.err, c.err);
    // Without -e nothing is added to what -v prints.
    const auto verbose = Morwen({"-v", "prog.s", "prog.cod"});
    EXPECT_EQ(verbose.exit_code, c.status);
    // -v alone writes its text to standard output, so standard error stays empty even though the
    // run fails.
    EXPECT_EQ(verbose.err, "");
    // Searches for one word of the note instead of comparing the whole text, so the case does not
    // depend on what else -v prints.
    EXPECT_EQ(verbose.out.find("commas"), std::string::npos);
  }
}

// ---- Warnings -------------------------------------------------------------

TEST_F(Located, WarningsAppearWithTheirSwitchInTheirTwoForms) {
  // The cases mark the borders between the numbers. 20: a value outside -32768 to 65535. 22: one
  // from 32768 to 65535, which fits but comes back negative, as 40000 - 65536 = -25536. 21: a
  // distance to a label outside the signed range. The distance counts from the next instruction: a
  // branch at 0 to 0x9001 gives 36865 - 1 = 36864, and one at 32768 back to 0 gives -32769. 23: a
  // comma in an operand.
  const struct {
    const char* what;
    // Contents of prog.s. Each source must assemble completely, because the checks below expect
    // status 1 from all four runs.
    std::string source;
    // The two-line form, each warning opening with a newline. Text that starts with "DEBUG" also
    // tells the loop below to expect that notice from the runs without -w.
    std::string plain;    // with -w
    // The one-line form with file and line. Only this form carries the notes about macro calls, so
    // a macro called twice gives two equal plain warnings that differ here.
    std::string located;  // with -w -e
  } cases[] = {
      {"a value too large for 16 bits",
       " PC = 0\n ADDI R1 R0 70000\n",
       "\nWarning number 20 occured:\n"
       "Line 2: Value 70000 of '70000' does not fit into 16 bits; 0x1170 is kept.\n",
       "prog.s:2: warning 20: Line 2: Value 70000 of '70000' does not fit into 16 bits; 0x1170 "
       "is kept.\n"},
      {"an address of RAM given to ADDI",
       "ram: = 0x10000\n PC = 0\n ADDI R1 R0 ram\n",
       "\nWarning number 20 occured:\n"
       "Line 3: Value 65536 of 'ram' does not fit into 16 bits; 0x0000 is kept.\n",
       "prog.s:3: warning 20: Line 3: Value 65536 of 'ram' does not fit into 16 bits; 0x0000 is "
       "kept.\n"},
      {"a negative value below -32768",
       " PC = 0\n LW R1 R2 -32769\n",
       "\nWarning number 20 occured:\n"
       "Line 2: Value -32769 of '-32769' does not fit into 16 bits; 0x7FFF is kept.\n",
       "prog.s:2: warning 20: Line 2: Value -32769 of '-32769' does not fit into 16 bits; 0x7FFF "
       "is kept.\n"},
      {"the edges of both ranges fit, but 65535 reads back as -1",
       " PC = 0\n ADDI R1 R0 -32768\n ADDI R1 R0 32767\n ADDI R1 R0 65535\n ADDI R1 R0 0\n",
       "\nWarning number 22 occured:\n"
       "Line 4: Value 65535 of '65535' is stored as 0xFFFF and reads back as -1.\n",
       "prog.s:4: warning 22: Line 4: Value 65535 of '65535' is stored as 0xFFFF and reads back "
       "as -1.\n"},
      {"a value that the processor sign-extends",
       " PC = 0\n ADDI R1 R0 40000\n",
       "\nWarning number 22 occured:\n"
       "Line 2: Value 40000 of '40000' is stored as 0x9C40 and reads back as -25536.\n",
       "prog.s:2: warning 22: Line 2: Value 40000 of '40000' is stored as 0x9C40 and reads back "
       "as -25536.\n"},
      {"an offset and a compare, a label and the lowest such value",
       "far: = 0x8000\n PC = 0\n LW R1 R2 far\n SLTI R3 R1 0xFFFE\n SW R1 R2 0x7FFF\n",
       "\nWarning number 22 occured:\n"
       "Line 3: Value 32768 of 'far' is stored as 0x8000 and reads back as -32768.\n"
       "\nWarning number 22 occured:\n"
       "Line 4: Value 65534 of '0xFFFE' is stored as 0xFFFE and reads back as -2.\n",
       "prog.s:3: warning 22: Line 3: Value 32768 of 'far' is stored as 0x8000 and reads back as "
       "-32768.\n"
       "prog.s:4: warning 22: Line 4: Value 65534 of '0xFFFE' is stored as 0xFFFE and reads back "
       "as -2.\n"},
      {"values outside the 16 bits are no such value",
       " PC = 0\n ADDI R1 R0 -25536\n ADDI R1 R0 0xFFFF9C40\n BNEZ R1 -25536\n", "", ""},
      {"a distance written as a number that would turn into a backward branch",
       " PC = 0\n BEQZ R1 40000\n BNEZ R1 32767\n BNEZ R1 32768\n",
       "\nWarning number 22 occured:\n"
       "Line 2: Value 40000 of '40000' is stored as 0x9C40 and reads back as -25536.\n"
       "\nWarning number 22 occured:\n"
       "Line 4: Value 32768 of '32768' is stored as 0x8000 and reads back as -32768.\n",
       "prog.s:2: warning 22: Line 2: Value 40000 of '40000' is stored as 0x9C40 and reads back "
       "as -25536.\n"
       "prog.s:4: warning 22: Line 4: Value 32768 of '32768' is stored as 0x8000 and reads back "
       "as -32768.\n"},
      {"operands with commas, with no error after them",
       " PC = 0\n ADD R1,R2 R3 R4\n ADDI R5 R0\n   1,\n NOP\n",
       "\nWarning number 23 occured:\n"
       "Line 2: 'R1,R2': operands are separated by blanks, not commas\n"
       "\nWarning number 23 occured:\n"
       "Line 4: '1,': operands are separated by blanks, not commas\n",
       "prog.s:2: warning 23: Line 2: 'R1,R2': operands are separated by blanks, not commas\n"
       "prog.s:4: warning 23: Line 4: '1,': operands are separated by blanks, not commas\n"},
      {"a macro's value warns for each call, with its call",
       "MA SET (1)\n ADDI $1 R0 50000\nME\n PC = 0\n SET R1\n",
       "\nWarning number 22 occured:\n"
       "Line 2: Value 50000 of '50000' is stored as 0xC350 and reads back as -15536.\n",
       "prog.s:2: warning 22: Line 2: Value 50000 of '50000' is stored as 0xC350 and reads back "
       "as -15536.\n"
       "prog.s:5: note: in the expansion of macro 'SET' called here\n"},
      {"a branch to a label too far ahead",
       " PC = 0\n BEQZ R0 far\n PC = 0x9001\nfar: NOP\n",
       "\nWarning number 21 occured:\n"
       "Line 2: Distance 36864 to label 'far' does not fit into 16 bits; the jump misses the "
       "label.\n",
       "prog.s:2: warning 21: Line 2: Distance 36864 to label 'far' does not fit into 16 bits; "
       "the jump misses the label.\n"},
      {"a branch back by exactly 32768 words fits, one more does not",
       " PC = 0\nback: NOP\n PC = 32767\n BNEZ R1 back\n BNEZ R1 back\n",
       "\nWarning number 21 occured:\n"
       "Line 5: Distance -32769 to label 'back' does not fit into 16 bits; the jump misses the "
       "label.\n",
       "prog.s:5: warning 21: Line 5: Distance -32769 to label 'back' does not fit into 16 bits; "
       "the jump misses the label.\n"},
      {"a distance written as a number is a value",
       " PC = 0\n BEQZ R0 70000\n",
       "\nWarning number 20 occured:\n"
       "Line 2: Value 70000 of '70000' does not fit into 16 bits; 0x1170 is kept.\n",
       "prog.s:2: warning 20: Line 2: Value 70000 of '70000' does not fit into 16 bits; 0x1170 "
       "is kept.\n"},
      {"a macro warns for each call, with its call",
       "MA BIG (1)\n ADDI $1 R0 0x12345\nME\n PC = 0\n BIG R1\n BIG R2\n",
       "\nWarning number 20 occured:\n"
       "Line 2: Value 74565 of '0x12345' does not fit into 16 bits; 0x2345 is kept.\n"
       "\nWarning number 20 occured:\n"
       "Line 2: Value 74565 of '0x12345' does not fit into 16 bits; 0x2345 is kept.\n",
       "prog.s:2: warning 20: Line 2: Value 74565 of '0x12345' does not fit into 16 bits; 0x2345 "
       "is kept.\n"
       "prog.s:5: note: in the expansion of macro 'BIG' called here\n"
       "prog.s:2: warning 20: Line 2: Value 74565 of '0x12345' does not fit into 16 bits; 0x2345 "
       "is kept.\n"
       "prog.s:6: note: in the expansion of macro 'BIG' called here\n"},
      {"a branch from a macro to the main program warns once, with its final distance",
       "MA GO (0)\n BEQZ R0 far\nME\n PC = 0\n GO\n PC = 0x9001\nfar: NOP\n",
       "DEBUG: Internal error on a relative jump!!"
       "\nWarning number 21 occured:\n"
       "Line 2: Distance 36864 to label 'far' does not fit into 16 bits; the jump misses the "
       "label.\n",
       "DEBUG: Internal error on a relative jump!!"
       "prog.s:2: warning 21: Line 2: Distance 36864 to label 'far' does not fit into 16 bits; "
       "the jump misses the label.\n"
       "prog.s:5: note: in the expansion of macro 'GO' called here\n"},
      {"an instruction before the program counter was set",
       " NOP\n",
       "\nWarning number 1 occured:\nLine 1: PC was not set before instruction 'NOP' was read!\n",
       "prog.s:1: warning 1: Line 1: PC was not set before instruction 'NOP' was read!\n"},
      {"a label in an included file before the program counter was set",
       "#include part.s\n PC = 0\n NOP\n",
       "\nWarning number 7 occured:\nLine 2: PC was not set before label 'first' was read!\n",
       "part.s:2: warning 7: Line 2: PC was not set before label 'first' was read!\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write({{"prog.s", c.source}, {"part.s", "\nfirst:\n"}});
    // The four runs cover each combination of -w and -e, so a warning that leaks out without -w
    // shows up with and without -e.
    auto quiet = Morwen({"prog.s", "quiet.cod"});
    // Writes the same quiet.cod as the run before, so the words compared at the end are those this
    // run left.
    auto quiet_located = Morwen({"-e", "prog.s", "quiet.cod"});
    auto plain = Morwen({"-w", "prog.s", "plain.cod"});
    auto located = Morwen({"-w", "-e", "prog.s", "located.cod"});
    // Pointers, because a braced list of the results themselves would copy their texts.
    for (const auto* run : {&quiet, &quiet_located, &plain, &located}) {
      // A warning does not change the exit status: 1 is a complete run here as well.
      EXPECT_EQ(run->exit_code, 1);
      EXPECT_EQ(run->out, "");
    }
    // Without -w the only text is the notice that is always written.
    const std::string notice = c.plain.rfind("DEBUG", 0) == 0
                                   ? "DEBUG: Internal error on a relative jump!!"
                                   : "";
    // The notice is written with or without -w, and it has no newline of its own, so in the texts
    // above the first warning follows it directly.
    EXPECT_EQ(quiet.err, notice);
    EXPECT_EQ(quiet_located.err, notice);
    EXPECT_EQ(plain.err, c.plain);
    EXPECT_EQ(located.err, c.located);
    // The words are those of a run without warnings.
    const std::string words = ReadFileBytes(Path("quiet.cod"));
    // A warning reports a cut or sign-changed value but must leave the stored word as it is.
    EXPECT_EQ(ReadFileBytes(Path("plain.cod")), words);
    EXPECT_EQ(ReadFileBytes(Path("located.cod")), words);
  }
}

// Every copy of a macro's line names the calls that brought that copy in,
// however deep the call stands and from wherever the macro is called.
TEST_F(Located, EachCopyOfANestedMacroNamesItsOwnCallLevels) {
  // In the second case BIG is reached three ways: through TWO and ONE, directly from TWO, and from
  // ONE alone, so one source line needs three different chains. In the third, TWICE puts a NOP
  // before the branch: the first copy branches from address 1, giving 36865 - 2 = 36863, the
  // second from address 3, giving 36861. The DEBUG notice appears once per call level, so twice
  // for each copy.
  const struct {
    const char* what;
    std::string source;
    // 104 for the case that ends in an error, 1 for those that only warn.
    int status;
    std::string err;  // with -w -e
  } cases[] = {
      {"an error three call levels deep",
       "MA L1 (0)\n ADD R1 R0 R99\nME\nMA L2 (0)\n NOP\n L1\nME\nMA L3 (0)\n L2\nME\n"
       " PC = 0\n L3\n",
       104,
       "prog.s:2: error 104: Wrong argument!   During translation of a block the argument 'R99'  "
       "is unknown in line 0!\n"
       "prog.s:6: note: in the expansion of macro 'L1' called here\n"
       "prog.s:9: note: in the expansion of macro 'L2' called here\n"
       "prog.s:12: note: in the expansion of macro 'L3' called here\n"},
      {"one macro called at different depths",
       "MA BIG (1)\n ADDI $1 R0 0x12345\nME\nMA ONE (0)\n BIG R1\nME\n"
       "MA TWO (0)\n NOP\n ONE\n BIG R2\nME\n PC = 0\n TWO\n ONE\n",
       1,
       "prog.s:2: warning 20: Line 2: Value 74565 of '0x12345' does not fit into 16 bits; 0x2345 "
       "is kept.\n"
       "prog.s:5: note: in the expansion of macro 'BIG' called here\n"
       "prog.s:9: note: in the expansion of macro 'ONE' called here\n"
       "prog.s:13: note: in the expansion of macro 'TWO' called here\n"
       "prog.s:2: warning 20: Line 2: Value 74565 of '0x12345' does not fit into 16 bits; 0x2345 "
       "is kept.\n"
       "prog.s:10: note: in the expansion of macro 'BIG' called here\n"
       "prog.s:13: note: in the expansion of macro 'TWO' called here\n"
       "prog.s:2: warning 20: Line 2: Value 74565 of '0x12345' does not fit into 16 bits; 0x2345 "
       "is kept.\n"
       "prog.s:5: note: in the expansion of macro 'BIG' called here\n"
       "prog.s:14: note: in the expansion of macro 'ONE' called here\n"},
      {"a branch to the main program from a macro of a macro, for each call",
       "MA GO (0)\n BEQZ R0 far\nME\nMA TWICE (0)\n NOP\n GO\nME\n PC = 0\n TWICE\n TWICE\n"
       " PC = 0x9001\nfar: NOP\n",
       1,
       "DEBUG: Internal error on a relative jump!!DEBUG: Internal error on a relative jump!!"
       "prog.s:2: warning 21: Line 2: Distance 36863 to label 'far' does not fit into 16 bits; "
       "the jump misses the label.\n"
       "prog.s:6: note: in the expansion of macro 'GO' called here\n"
       "prog.s:9: note: in the expansion of macro 'TWICE' called here\n"
       "DEBUG: Internal error on a relative jump!!DEBUG: Internal error on a relative jump!!"
       "prog.s:2: warning 21: Line 2: Distance 36861 to label 'far' does not fit into 16 bits; "
       "the jump misses the label.\n"
       "prog.s:6: note: in the expansion of macro 'GO' called here\n"
       "prog.s:10: note: in the expansion of macro 'TWICE' called here\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write({{"prog.s", c.source}});
    // The reference run, without switches, for both the exit status and the words.
    auto quiet = Morwen({"prog.s", "quiet.cod"});
    auto located = Morwen({"-w", "-e", "prog.s", "located.cod"});
    EXPECT_EQ(quiet.exit_code, c.status);
    EXPECT_EQ(located.exit_code, c.status);
    EXPECT_EQ(located.out, "");
    EXPECT_EQ(located.err, c.err);
    // For the cases that complete, this shows that tracking the calls for the notes leaves the
    // assembled words alone.
    EXPECT_EQ(ReadFileBytes(Path("located.cod")), ReadFileBytes(Path("quiet.cod")));
  }
}

// The distance 36864 is 0x9000 and goes into the low half of the word unchanged. Read back as a
// signed number it is 36864 - 65536 = -28672, a backward branch, which is what warning 21 is
// about.
TEST_F(Located, ABranchThatMissesItsLabelKeepsTheWordItAlwaysHad) {
  Write({{"prog.s", " PC = 0\n BEQZ R0 far\n PC = 0x9001\nfar: NOP\n"}});
  auto run = Morwen({"-w", "prog.s", "prog.cod"});
  EXPECT_EQ(run.exit_code, 1);
  // The second PC line opens a second section, so the file has two blocks, each with its own start
  // address and count. The word at 0x9001 is the NOP.
  EXPECT_EQ(ReadFileBytes(Path("prog.cod")),
            ".CODE\n0x00000000\n0x00000001\n0x10009000\n"
            ".CODE\n0x00009001\n0x00000001\n0x2C000000\n");
}

// ---- Include search -------------------------------------------------------

// src/prog.s includes lib.s, which four folders may hold, each with its own
// data word; the first folder in the search order that holds it wins.
TEST_F(Located, IncludesAreSearchedInTheWorkingDirectoryThenBesideTheSourceThenInEachI) {
  // Listed in search order. The position also sets the contents: the file at index i holds the
  // data word i + 1, so the word in the code file tells which copy was read.
  const std::vector<std::string> places = {"lib.s", "src/lib.s", "one/lib.s", "two/lib.s"};
  const struct {
    const char* what;
    // Runs parallel to `places`, so it needs one entry for each of them. Each case removes the
    // winner of the case before, leaving the next place to win.
    std::vector<bool> present;  // per place
    int status;
    // Null where no code file is expected, which skips the comparison below.
    const char* word;  // the data word in the code file
  } cases[] = {
      {"the working directory first", {true, true, true, true}, 1, "0x00000001"},
      {"then the including file's folder", {false, true, true, true}, 1, "0x00000002"},
      {"then the first -I folder", {false, false, true, true}, 1, "0x00000003"},
      {"then the second -I folder", {false, false, false, true}, 1, "0x00000004"},
      {"error 6 only when all fail", {false, false, false, false}, 6, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one folder, and a copy left by the case before would win the search: without
    // this, the second case would still find lib.s in the working directory and give 0x00000001.
    // Removing a path that does not exist is no error, so the first case passes through too.
    for (const char* old : {"src", "one", "two", "lib.s"}) std::filesystem::remove_all(Path(old));
    // Written again for each case, since src has just been removed with everything in it.
    Write({{"src/prog.s", " PC = 0\n#include lib.s\n"}});
    for (std::size_t i = 0; i < places.size(); ++i)
      if (c.present[i]) Write({{places[i], " DC " + std::to_string(i + 1) + "\n"}});
    // Both -I folders exist even when they hold no lib.s, so these cases test passing over a
    // folder without the file, not a folder that is missing.
    std::filesystem::create_directories(Path("one"));
    std::filesystem::create_directories(Path("two"));
    // Gives the option in both spellings, with the folder as a separate word and joined to -I, the
    // second with a slash at its end. Their order on the command line is the order of the search.
    auto run = Morwen({"-I", "one", "-Itwo/", "src/prog.s", "prog.cod"});
    EXPECT_EQ(run.exit_code, c.status);
    if (c.word) {
      // One data word at address 0. Only its value differs between the cases, so a mismatch shows
      // directly which folder was used.
      EXPECT_EQ(ReadFileBytes(Path("prog.cod")),
                std::string(".DATA\n0x00000000\n0x00000001\n") + c.word + "\n");
    }
  }
}

TEST_F(Located, AnIncludedFileLooksBesideItselfForItsOwnIncludes) {
  // The wrong argument is in the innermost file, so the message also shows the path under which
  // b.s was opened.
  Write({{"src/prog.s", " PC = 0\n#include sub/a.s\n"},
         {"src/sub/a.s", " DC 1\n#include b.s\n"},
         {"src/sub/b.s", " DC 2\n DC bad\n"}});
  auto run = Morwen({"-e", "src/prog.s", "prog.cod"});
  EXPECT_EQ(run.exit_code, 100);
  EXPECT_EQ(run.err,
            "src/sub/b.s:2: error 100: Line 2: Argument 'bad' of DC or DS instruction could not "
            "be evaluated.\n");
}

// Assembles an example by its path from the top folder and compares the result with the code file
// kept beside it, so a change to either sum.s or the words it gives needs sum.cod to match.
TEST_F(Located, TheExamplesAssembleFromTheTopOfTheRepository) {
  // The source name counts from SOURCE_ROOT, while the output gets a full path so that the run
  // does not write into the source tree.
  auto run = Morwen({"examples/sum.s", Path("sum.cod")}, SOURCE_ROOT);
  EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
  EXPECT_EQ(ReadFileBytes(Path("sum.cod")),
            ReadFileBytes(std::string(SOURCE_ROOT) + "/examples/sum.cod"));
}

}  // namespace
