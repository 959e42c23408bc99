// The assembler's command line as users meet it: usage texts and exit
// statuses, progress messages, and which files exist when a run stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morwen_run.h"
#include "run_process.h"

namespace {

using testsupport::FileExists;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

// Standard output is compared with this text in full, so a changed word or space in the program's
// help has to be repeated here. It stands before the two constants built from it because constants
// of one source file are initialized in the order they are written.
const std::string kUsage =
    "MORWEN V2.0\n"
    "\n"
    "Call: morwen [options] <input file> <output file>\n"
    "\n"
    "Valid options are:\n"
    "   [-h]          This help page\n"
    "   [-l <file>]   Output labels to <file>\n"
    "   [-d <file>]   Dump output to <file>\n"
    "   [-v]          Verbose mode\n"
    "   [-e]          Messages with <file>:<line>: on standard error\n"
    "   [-w]          Show warnings\n"
    "   [-I <dir>]    Look for includes in <dir> too\n"
    "   [-z]          Exit status 0 when the run is complete, 64 with this text\n"
    "\n";
const std::string kMissing = "\nError: Missing arguments!\n\n" + kUsage;
const std::string kUnknown = "\nError: Unknown option!\n\n" + kUsage;

// Only translated here, not run. Two parts of it are looked up in the listings: the label "loop",
// and the first instruction, whose word 2C010005 ends in 0005, the immediate 5. Changing either
// means changing the listing test too.
const std::string kProgram =
    "start:  ADDI R1 R0 5\n"
    "loop:   ADDI R1 R1 -1\n"
    "        BNEZ R1 loop\n"
    "stop:   BEQZ R0 stop\n";

// Each test gets its own fixture object, so a directory holding just prog.s is set up for every
// test, and files left by one test are not seen by the next. Within one test the directory is
// shared by all runs, which is why some loops delete files between cases.
class Driver : public ::testing::Test {
 protected:
  // The directory has to be stored first, since Path builds on it.
  void SetUp() override {
    dir_ = testsupport::MakeTempDir();
    WriteFileBytes(Path("prog.s"), kProgram);
  }
  // GoogleTest calls this after a failed ASSERT as well, so the directory goes away when a test
  // stops early.
  void TearDown() override { testsupport::RemoveTree(dir_); }

  // For the test's own look at a file. The command lines carry bare names instead, which the
  // program repeats unchanged in its messages.
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  testsupport::RunResult Morwen(const std::vector<std::string>& args) const {
    return morwenrun::RunMorwenIn(dir_, args);
  }

  std::string dir_;
};

// Options are read up to the first word that is not one. So "-d" alone lacks its argument and gets
// a diagnostic, while "-d" after the two file names is just a third leftover word and gives the
// unknown option text. Without -z all of these exit with 0.
TEST_F(Driver, UsageCasesPrintTheUsageTextAndExitWithZero) {
  const struct {
    std::vector<std::string> args;
    std::string out;
    std::string err;  // the option diagnostic, named by the file name of the program
  } cases[] = {
      {{}, kMissing, ""},
      {{"prog.s"}, kMissing, ""},
      {{"-v", "prog.s"}, kMissing, ""},
      {{"-h"}, kUsage, ""},
      {{"-h", "prog.s", "out.cod"}, kUsage, ""},
      {{"-vh"}, kUsage, ""},
      {{"prog.s", "out.cod", "-v"}, kUnknown, ""},
      {{"prog.s", "out.cod", "extra"}, kUnknown, ""},
      {{"-x", "prog.s", "out.cod"}, kUsage, "morwen: illegal option -- x\n"},
      {{"prog.s", "out.cod", "-d"}, kUnknown, ""},
      {{"-d"}, kUsage, "morwen: option requires an argument -- d\n"},
      {{"-v", "-l"}, kUsage, "morwen: option requires an argument -- l\n"},
      {{"-I"}, kUsage, "morwen: option requires an argument -- I\n"},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += " " + arg;
    SCOPED_TRACE("morwen" + line);
    auto result = Morwen(c.args);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_FALSE(FileExists(Path("out.cod")));
    // EXPECT lets the loop go on after a failure, so a code file created by mistake is removed
    // here and cannot make the following cases fail too.
    testsupport::RemoveTree(Path("out.cod"));
  }
}

// Without -z, 1 is the status of success, the reverse of the shell's convention; the usage cases
// are the ones that exit with 0.
TEST_F(Driver, ACompleteRunExitsWithOneAndPrintsNothingWithoutVerbose) {
  auto result = Morwen({"prog.s", "out.cod"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_NE(ReadFileBytes(Path("out.cod")), "");
}

// -z changes the status of a complete run only, so that a shell's && and
// make take the run for a success; every other status stays.
TEST_F(Driver, WithZAcompleteRunExitsWithZeroAndEveryOtherStatusStays) {
  // FOO is the statement that makes this source fail, giving the case that must keep status 14
  // despite -z.
  WriteFileBytes(Path("typo.s"), " PC = 0\n FOO\n");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
  } cases[] = {
      {{"-z", "prog.s", "out.cod"}, 0, ""},
      {{"-vz", "prog.s", "out.cod"}, 0,
       "Defining instructions...\nLexer is working...\nLexer done.\nTranslation running...\n"
       "Outputting the code...\nFinished!\n"},
      {{"-z", "-e", "-d", "dump.txt", "prog.s", "out.cod"}, 0, ""},
      {{"-z", "typo.s", "out.cod"}, 14, ""},
      {{"-z", "missing.s", "out.cod"}, 10, ""},
      {{"-z", "-h"}, 64, kUsage},
      {{"-z", "prog.s"}, 64, kMissing},
  };
  // Standard error is not compared here: the case with missing.s writes its message there, and the
  // test of files that cannot be opened checks that text.
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += " " + arg;
    SCOPED_TRACE("morwen" + line);
    auto result = Morwen(c.args);
    EXPECT_EQ(result.exit_code, c.status);
    EXPECT_EQ(result.out, c.out);
  }
  // The same source is translated with and without -z; the statuses differ, 0 against 1, but the
  // code must be equal byte for byte. ASSERT stops before comparing the files of a run that
  // failed.
  ASSERT_EQ(Morwen({"-z", "prog.s", "z.cod"}).exit_code, 0);
  ASSERT_EQ(Morwen({"prog.s", "plain.cod"}).exit_code, 1);
  EXPECT_EQ(ReadFileBytes(Path("z.cod")), ReadFileBytes(Path("plain.cod")));
}

// Each listing is announced twice, once between the lexer and the translation and once after the
// code is output. The cases also cover option spellings: letters joined as in "-vl", and a file
// name attached as in "-ddump.txt".
TEST_F(Driver, VerboseRunsReportTheirPhasesInOrder) {
  const std::string start = "Defining instructions...\nLexer is working...\nLexer done.\n";
  const std::string translate = "Translation running...\nOutputting the code...\n";
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"-v", "prog.s", "out.cod"}, start + translate + "Finished!\n"},
      {{"-v", "-d", "dump.txt", "prog.s", "out.cod"},
       start + "Outputting the dump before translation starts.\n" + translate +
           "Outputting the dump...\nFinished!\n"},
      {{"-vl", "labels.txt", "prog.s", "out.cod"},
       start + "Outputting the labels before translation starts.\n" + translate +
           "Outputting the labels...\nFinished!\n"},
      {{"-v", "-ddump.txt", "-l", "labels.txt", "prog.s", "out.cod"},
       start + "Outputting the dump before translation starts.\n" +
           "Outputting the labels before translation starts.\n" + translate +
           "Outputting the dump...\nOutputting the labels...\nFinished!\n"},
  };
  for (const auto& c : cases) {
    // The second argument differs in every case and so names it; a new case needs at least two
    // arguments.
    SCOPED_TRACE(c.args[1]);
    auto result = Morwen(c.args);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
    EXPECT_NE(ReadFileBytes(Path("out.cod")), "");
  }
}

// A listing is written before the translation and again after it, and the second must overwrite
// the first, not follow it.
TEST_F(Driver, ListingsOfATranslatedProgramReplaceTheFirstOnes) {
  auto result = Morwen({"-d", "dump.txt", "-l", "labels.txt", "prog.s", "out.cod"});
  ASSERT_EQ(result.exit_code, 1);
  std::string dump = ReadFileBytes(Path("dump.txt"));
  std::string labels = ReadFileBytes(Path("labels.txt"));
  EXPECT_NE(dump, "");
  EXPECT_NE(labels, "");
  // The translated dump carries the word of the first instruction once.
  EXPECT_NE(dump.find("2C010005"), std::string::npos) << dump;
  // The first and last occurrence share one offset only if the word stands there once. Both
  // searches would also agree if it were absent, hence the check before this one.
  EXPECT_EQ(dump.find("2C010005"), dump.rfind("2C010005")) << dump;
  EXPECT_NE(labels.find("loop"), std::string::npos) << labels;
}

// The first name must leave no file behind, so a listing may not be opened as soon as its option
// is read.
TEST_F(Driver, ARepeatedListingOptionUsesTheLastFile) {
  auto result = Morwen({"-d", "first.txt", "-d", "second.txt", "prog.s", "out.cod"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_FALSE(FileExists(Path("first.txt")));
  EXPECT_NE(ReadFileBytes(Path("second.txt")), "");
}

// The folder nodir is never made, so any path through it fails to open. The files left behind show
// the order: with "-d dump.txt -l nodir/labels.txt" the dump is already created when the labels
// fail, with the two options swapped it is not.
TEST_F(Driver, FilesThatCannotBeOpenedStopWithTen) {
  const struct {
    std::vector<std::string> args;
    std::string err;
    std::vector<std::string> created;  // files that exist afterwards, empty
  } cases[] = {
      {{"missing.s", "out.cod"}, "Cannot open missing.s !\n", {}},
      {{"-v", "missing.s", "out.cod"}, "Cannot open missing.s !\n", {}},
      // Nothing is created before the input is open.
      {{"-d", "dump.txt", "missing.s", "out.cod"}, "Cannot open missing.s !\n", {}},
      {{"-l", "labels.txt", "-d", "dump.txt", "missing.s", "out.cod"},
       "Cannot open missing.s !\n",
       {}},
      {{"-d", "nodir/dump.txt", "missing.s", "out.cod"}, "Cannot open missing.s !\n", {}},
      // Then the listings in the order of their options, then the code file.
      {{"-l", "nodir/labels.txt", "-d", "dump.txt", "prog.s", "out.cod"},
       "Cannot open nodir/labels.txt !\n",
       {}},
      {{"-d", "dump.txt", "-l", "nodir/labels.txt", "prog.s", "out.cod"},
       "Cannot open nodir/labels.txt !\n",
       {"dump.txt"}},
      {{"-d", "dump.txt", "prog.s", "nodir/out.cod"}, "Cannot open nodir/out.cod !\n", {"dump.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    // Files of the case before would otherwise pass for files created by this one.
    testsupport::RemoveTree(Path("dump.txt"));
    testsupport::RemoveTree(Path("labels.txt"));
    testsupport::RemoveTree(Path("out.cod"));
    auto result = Morwen(c.args);
    EXPECT_EQ(result.exit_code, 10);
    // Holds for the case with -v too: the files are opened before the first progress message is
    // printed.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    for (const std::string& name : c.created) {
      EXPECT_TRUE(FileExists(Path(name))) << name;
      EXPECT_EQ(ReadFileBytes(Path(name)), "") << name;
    }
    // dump.txt is the only name the table lists as created, so its absence is checked just when
    // the list is empty. The labels and the code file must be absent in every case; a case that
    // creates either needs these checks changed.
    if (c.created.empty()) {
      EXPECT_FALSE(FileExists(Path("dump.txt")));
    }
    EXPECT_FALSE(FileExists(Path("labels.txt")));
    EXPECT_FALSE(FileExists(Path("out.cod")));
  }
}

// The code file is opened before the source is read, so it exists, but empty, when the lexer
// stops. Without -v the status 4 is the only sign of the error.
TEST_F(Driver, AnErrorInTheSourceEndsWithItsNumberAndLeavesAnEmptyCodeFile) {
  WriteFileBytes(Path("bad.s"), "* the address is not known\n        PC = xyz\n");
  auto quiet = Morwen({"-d", "dump.txt", "bad.s", "out.cod"});
  EXPECT_EQ(quiet.exit_code, 4);
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "");
  EXPECT_TRUE(FileExists(Path("out.cod")));
  EXPECT_EQ(ReadFileBytes(Path("out.cod")), "");
  EXPECT_TRUE(FileExists(Path("dump.txt")));

  auto loud = Morwen({"-v", "bad.s", "out.cod"});
  EXPECT_EQ(loud.exit_code, 4);
  EXPECT_EQ(loud.out,
            "Defining instructions...\nLexer is working...\n"
            "\nError number 4 occured!\n"
            "Line 2: Argument of wrong type or undefined constant: 'xyz'\n");
  EXPECT_EQ(loud.err, "");
}

TEST_F(Driver, AMacroThatCallsItselfIsRefusedWithError13) {
  WriteFileBytes(Path("self.s"), "MA SELF (0)\n ADD R1 R1 R1\n SELF\nME\n SELF\n");
  auto result = Morwen({"-v", "self.s", "out.cod"});
  EXPECT_EQ(result.exit_code, 13);
  EXPECT_EQ(result.out,
            "Defining instructions...\nLexer is working...\n"
            "\nError number 13 occured!\n"
            "Line 3: Macro 'SELF' calls itself, so it can never be expanded.\n");
  EXPECT_EQ(ReadFileBytes(Path("out.cod")), "");
}

}  // namespace
