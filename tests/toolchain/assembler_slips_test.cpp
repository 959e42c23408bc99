// Slips a user makes with the assembler binary: a command line that is not
// complete, an output that names the input or the code file, a source with
// a typo or cut off at its end, a folder as input, and outputs that cannot
// be written. Each row checks the exit status, the exact standard output
// and standard error, and every file before and after the run.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "diagnostics/messages.h"
#include "morwen_run.h"
#include "run_process.h"

namespace {

using testsupport::FileExists;
using testsupport::ReadFileBytes;

const std::string kProgram =
    "start:  ADDI R1 R0 5\n"
    "loop:   ADDI R1 R1 -1\n"
    "        BNEZ R1 loop\n"
    "stop:   BEQZ R0 stop\n";

// The files every row starts from, with their bytes.
const std::map<std::string, std::string> kFiles = {
    {"prog.s", kProgram},
    {"typo.s", "        NOP\n        XYZ R1\n"},
    {"cut.s", "        NOP\n        ADD R1 R2"},
    {"old.cod", ".CODE\n0x00000000\n0x00000001\n0x2C000000\n"},
    {"old.txt", "0x00000000 start\n"},
    {"main.s", " PC = 0\n#include part.s\n#include folder/lib.s\n NOP\n"},
    {"part.s", " ADD R1 R2 R3\n"},
    {"folder/lib.s", "#include deep.s\n"},
    {"folder/deep.s", " DC 7\n"},
    {"late.s", " PC = 0\n#include part.s\n FOO\n"},
    {"blank.s", ""},
    {"cut.cod", ".CO"},
    {"cut.txt", "0x0000"},
    {"old.dump", "0x00000000: 0x2C000000      start: ADDI R1 R0 5\n"},
    {"comment.dump", "                                   * a remark\n"},
    {"lower.txt", "0x0000abcd start\n"},
    {"blank_user.s", " PC = 0\n#include blank.s\n#include folder/lib.s\n NOP\n"},
};

const std::string kUsage = msg::kUsage;
const std::string kMissing = "\nError: Missing arguments!\n\n" + kUsage;
const std::string kUnknown = "\nError: Unknown option!\n\n" + kUsage;
const std::string kStart = "Defining instructions...\nLexer is working...\n";
const std::string kLexed = kStart + "Lexer done.\n";

struct SlipCase {
  const char* what;
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;
  std::vector<std::string> absent = {};   // files the run must not create
  std::vector<std::string> empty = {};    // files the run leaves empty
  std::vector<std::string> written = {};  // files the run fills
};

class AssemblerSlips : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testsupport::MakeTempDir(); }
  void TearDown() override { testsupport::RemoveTree(dir_); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // The starting files, a symbolic and a hard link to prog.s, and a folder.
  void PrepareFiles() {
    testsupport::RemoveTree(dir_);
    ASSERT_EQ(mkdir(dir_.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(Path("folder").c_str(), 0700), 0);
    for (const auto& file : kFiles) testsupport::WriteFileBytes(Path(file.first), file.second);
    ASSERT_EQ(symlink("prog.s", Path("link.s").c_str()), 0);
    ASSERT_EQ(link(Path("prog.s").c_str(), Path("hard.s").c_str()), 0);
    ASSERT_EQ(symlink("part.s", Path("partlink.s").c_str()), 0);
    ASSERT_EQ(symlink("new.cod", Path("dangling").c_str()), 0);
  }

  testsupport::RunResult Morwen(const std::vector<std::string>& args) const {
    return morwenrun::RunMorwenIn(dir_, args);
  }

  // The run with fclose failing for the files whose path holds `name`.
  testsupport::RunResult MorwenWithFailingClose(const std::string& name,
                                                const std::vector<std::string>& args) const {
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::vector<std::string> line = {
        "/usr/bin/env", std::string("LD_PRELOAD=") + FAIL_CLOSE_SHIM, "FAIL_CLOSE_OF=" + name,
        // The sanitizers' runtime does not come first when another library
        // is preloaded; it works all the same.
        std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
            "verify_asan_link_order=0",
        MORWEN_DYNAMIC_BIN};
    line.insert(line.end(), args.begin(), args.end());
    testsupport::RunOptions options;
    options.cwd = dir_;
    options.input_from_null = true;
    return testsupport::Run(line, options);
  }

  void ExpectRun(const SlipCase& c) {
    std::string line = "morwen";
    for (const std::string& arg : c.args) line += " " + arg;
    SCOPED_TRACE(std::string(c.what) + ": " + line);
    PrepareFiles();
    auto result = Morwen(c.args);
    EXPECT_EQ(result.exit_code, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    // Every starting file keeps its bytes unless the row lets the run fill it.
    for (const auto& file : kFiles) {
      bool filled = false;
      for (const std::string& name : c.empty) filled = filled || name == file.first;
      for (const std::string& name : c.written) filled = filled || name == file.first;
      if (!filled) {
        EXPECT_EQ(ReadFileBytes(Path(file.first)), file.second) << file.first;
      }
    }
    for (const std::string& name : c.absent) EXPECT_FALSE(FileExists(Path(name))) << name;
    for (const std::string& name : c.empty) {
      EXPECT_TRUE(FileExists(Path(name))) << name;
      EXPECT_EQ(ReadFileBytes(Path(name)), "") << name;
    }
    for (const std::string& name : c.written) EXPECT_NE(ReadFileBytes(Path(name)), "") << name;
    // Outputs are written under temporary names; none stays behind.
    for (const char* folder : {".", "folder"})
      for (const std::string& name : NamesIn(Path(folder)))
        EXPECT_NE(name[0], '.') << "left behind: " << folder << "/" << name;
  }

  static std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* listing = opendir(folder.c_str())) {
      while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
      }
      closedir(listing);
    }
    return names;
  }

  std::string dir_;
};

TEST_F(AssemblerSlips, EachSlipEndsWithItsStatusAndLosesNoData) {
  const std::string kFromInput = ": it is the input file !\n";
  const std::string kFromCode = ": it is the code file !\n";
  const std::string kNoOutput = ": it is not a file morwen writes !\n";
  const SlipCase cases[] = {
      // A command line that is not complete creates and truncates nothing.
      {"-d taken as a flag", {"-d", "prog.s", "old.cod"}, 0, kMissing, ""},
      {"help after a listing", {"-d", "old.txt", "-h", "prog.s", "out.cod"}, 0, kUsage, "",
       {"out.cod"}},
      {"unknown option after a listing",
       {"-l", "old.txt", "-x", "prog.s", "out.cod"},
       0,
       kUsage,
       "morwen: illegal option -- x\n",
       {"out.cod"}},
      {"three names", {"-d", "old.txt", "prog.s", "old.cod", "extra"}, 0, kUnknown, ""},
      // With -z, wherever it stands, the usage text is a failure.
      {"-z and an unknown option", {"-z", "-x", "prog.s", "old.cod"}, 64, kUsage,
       "morwen: illegal option -- x\n"},
      {"-z and an option after the names", {"-z", "prog.s", "old.cod", "-v"}, 64, kUnknown, ""},
      {"-z after the names", {"prog.s", "old.cod", "-z"}, 64, kUnknown, ""},
      {"-z grouped, and -h", {"-vz", "-h"}, 64, kUsage, ""},
      {"-z and one name", {"-z", "prog.s"}, 64, kMissing, ""},
      {"-z and a listing's missing file", {"-z", "-d"}, 64, kUsage,
       "morwen: option requires an argument -- d\n"},
      {"a dump file named z is no -z", {"-dz", "-x", "prog.s", "out.cod"}, 0, kUsage,
       "morwen: illegal option -- x\n", {"out.cod", "z"}},
      {"the file after -l is no -z", {"-l", "-z", "-x", "prog.s", "out.cod"}, 0, kUsage,
       "morwen: illegal option -- x\n", {"out.cod", "-z"}},
      {"a missing input", {"-d", "old.txt", "-l", "new.txt", "missing.s", "old.cod"}, 10, "",
       "Cannot open missing.s !\n", {"new.txt"}},
      {"a repeated -d", {"-d", "first.txt", "-d", "dump.txt", "prog.s", "out.cod"}, 1, "", "",
       {"first.txt"}, {}, {"dump.txt", "out.cod"}},
      // The input is never an output, whatever path or link names it.
      {"code file is the input", {"prog.s", "prog.s"}, 10, "", "Cannot write prog.s" + kFromInput},
      {"through another path", {"prog.s", "./prog.s"}, 10, "",
       "Cannot write ./prog.s" + kFromInput},
      {"through a symbolic link", {"prog.s", "link.s"}, 10, "",
       "Cannot write link.s" + kFromInput},
      {"through a hard link", {"hard.s", "prog.s"}, 10, "", "Cannot write prog.s" + kFromInput},
      {"dump is the input", {"-d", "link.s", "prog.s", "out.cod"}, 10, "",
       "Cannot write link.s" + kFromInput, {"out.cod"}},
      {"label list is the input", {"-d", "dump.txt", "-l", "hard.s", "prog.s", "out.cod"}, 10, "",
       "Cannot write hard.s" + kFromInput, {"dump.txt", "out.cod"}},
      // No listing is mixed into the code file, existing or new.
      {"dump is the code file", {"-d", "old.cod", "prog.s", "old.cod"}, 10, "",
       "Cannot write old.cod" + kFromCode},
      {"new label list is the new code file", {"-l", "new.cod", "prog.s", "./new.cod"}, 10, "",
       "Cannot write new.cod" + kFromCode, {"new.cod"}},
      {"new dump through a folder and back", {"-d", "folder/../new.cod", "prog.s", "new.cod"}, 10,
       "", "Cannot write folder/../new.cod" + kFromCode, {"new.cod"}},
      {"one file for both listings", {"-d", "both.txt", "-l", "both.txt", "prog.s", "out.cod"}, 1,
       "", "", {}, {}, {"both.txt", "out.cod"}},
      {"devices take several outputs", {"-d", "/dev/null", "-l", "/dev/null", "prog.s", "/dev/null"},
       1, "", ""},
      // Error 1 is told from a complete run by its status.
      {"a typo", {"typo.s", "out.cod"}, 14, "", "", {}, {"out.cod"}},
      {"a typo, verbose", {"-v", "typo.s", "out.cod"}, 14,
       kStart + "\nError number 1 occured!\nLine 2: String 'XYZ' has not been found, but is "
                "requested.\n",
       "", {}, {"out.cod"}},
      // The end of the source drops no statement.
      {"a cut-off instruction", {"cut.s", "out.cod"}, 11, "", "", {}, {"out.cod"}},
      {"a cut-off instruction, verbose", {"-v", "cut.s", "out.cod"}, 11,
       kStart + "\nError number 11 occured!\nLine 2: End of line before all arguments of "
                "instruction 'ADD' have been read.\n",
       "", {}, {"out.cod"}},
      // No file that is read is ever destroyed. A source is no output of
      // morwen, so an output that names one is refused before any file is
      // created; an output that is an included file morwen could have
      // written (here an empty one) is refused when the include is reached,
      // before any output has replaced a file.
      {"dump is an included file", {"-d", "part.s", "main.s", "out.cod"}, 10, "",
       "Cannot write part.s" + kNoOutput, {"out.cod"}},
      {"code file is an included file", {"-l", "new.txt", "main.s", "part.s"}, 10, "",
       "Cannot write part.s" + kNoOutput, {"new.txt"}},
      {"label list is an included file, through a link", {"-l", "partlink.s", "main.s", "old.cod"},
       10, "", "Cannot write partlink.s" + kNoOutput},
      {"an include of an include, found beside its includer",
       {"-d", "folder/deep.s", "main.s", "old.cod"}, 10, "",
       "Cannot write folder/deep.s" + kNoOutput},
      {"dump is an empty included file", {"-d", "blank.s", "blank_user.s", "out.cod"}, 10, "",
       "Cannot write blank.s: it is an included file !\n", {"out.cod"}},
      {"code file is an empty included file", {"-l", "new.txt", "blank_user.s", "blank.s"}, 10, "",
       "Cannot write blank.s: it is an included file !\n", {"new.txt"}},
      {"an included file, verbose", {"-v", "blank_user.s", "./blank.s"}, 10, kStart,
       "Cannot write ./blank.s: it is an included file !\n"},
      {"an error after the include: the included file stays",
       {"-d", "dump.txt", "late.s", "out.cod"},
       14, "", "", {}, {"dump.txt", "out.cod"}},
      {"a listing through a dangling link to the code file",
       {"-l", "dangling", "prog.s", "new.cod"},
       10, "", "Cannot write dangling: it is the code file !\n", {"new.cod"}},
      {"a code file through a dangling link", {"-d", "new.cod", "prog.s", "dangling"}, 10, "",
       "Cannot write new.cod: it is the code file !\n", {"new.cod"}},
      {"a program with includes, complete",
       {"-d", "dump.txt", "-l", "labels.txt", "main.s", "out.cod"},
       1, "", "", {}, {"labels.txt"}, {"dump.txt", "out.cod"}},
      // A folder is no source.
      {"a folder as input", {"-d", "dump.txt", "folder", "out.cod"}, 10, "",
       "Cannot open folder !\n", {"dump.txt", "out.cod"}},
  };
  for (const SlipCase& c : cases) ExpectRun(c);
}

// An existing file that does not begin the way its kind of output begins
// is no output of morwen's: it is never written over, whatever the order
// of the names, the path or the link that leads to it, and a refused run
// creates no file. An empty file, a new one, and an earlier output of the
// same kind, also one cut off early, are written as before.
TEST_F(AssemblerSlips, AnOutputMorwenDidNotWriteIsKept) {
  const std::string kNoOutput = ": it is not a file morwen writes !\n";
  const SlipCase cases[] = {
      {"the names swapped", {"old.cod", "prog.s"}, 10, "", "Cannot write prog.s" + kNoOutput},
      {"the names swapped, with -e and -z", {"-e", "-z", "old.cod", "prog.s"}, 10, "",
       "Cannot write prog.s" + kNoOutput},
      {"a dump over a source", {"-d", "typo.s", "prog.s", "out.cod"}, 10, "",
       "Cannot write typo.s" + kNoOutput, {"out.cod"}},
      {"a label list over a source, after a new dump",
       {"-d", "new.txt", "-l", "cut.s", "prog.s", "out.cod"}, 10, "",
       "Cannot write cut.s" + kNoOutput, {"new.txt", "out.cod"}},
      {"a code file over a source through a link", {"typo.s", "link.s"}, 10, "",
       "Cannot write link.s" + kNoOutput},
      {"a label list in lower-case digits", {"-l", "lower.txt", "prog.s", "out.cod"}, 10, "",
       "Cannot write lower.txt" + kNoOutput, {"out.cod"}},
      {"a code file over a listing", {"-l", "new.txt", "prog.s", "old.txt"}, 10, "",
       "Cannot write old.txt" + kNoOutput, {"new.txt"}},
      {"an empty file", {"prog.s", "blank.s"}, 1, "", "", {}, {}, {"blank.s"}},
      {"earlier outputs", {"-d", "old.dump", "-l", "old.txt", "prog.s", "old.cod"}, 1, "", "", {},
       {}, {"old.dump", "old.txt", "old.cod"}},
      {"a dump that began with a remark, and a label list over a dump",
       {"-d", "comment.dump", "-l", "old.dump", "prog.s", "out.cod"}, 1, "", "", {}, {},
       {"comment.dump", "old.dump", "out.cod"}},
      {"outputs cut off early", {"-l", "cut.txt", "prog.s", "cut.cod"}, 1, "", "", {}, {},
       {"cut.txt", "cut.cod"}},
  };
  for (const SlipCase& c : cases) ExpectRun(c);
}

// An output lands where its name leads. A file that exists is written over
// at the end: it stays the same file, with its permissions and its other
// names, and no temporary file stays behind in the folder.
TEST_F(AssemblerSlips, AnOutputReplacesItsFileWhereItsNameLeads) {
  PrepareFiles();
  ASSERT_EQ(symlink("old.cod", Path("code.lnk").c_str()), 0);
  ASSERT_EQ(chmod(Path("old.cod").c_str(), 0640), 0);
  ASSERT_EQ(link(Path("old.cod").c_str(), Path("folder/kept.cod").c_str()), 0);
  struct stat before;
  ASSERT_EQ(stat(Path("old.cod").c_str(), &before), 0);
  auto run = Morwen({"-l", "folder/../labels.txt", "prog.s", "code.lnk"});
  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_EQ(ReadFileBytes(Path("folder/kept.cod")), ReadFileBytes(Path("old.cod")));
  for (const std::string& name : NamesIn(Path(".")))
    EXPECT_NE(name[0], '.') << "left behind: " << name;
  struct stat status;
  ASSERT_EQ(stat(Path("old.cod").c_str(), &status), 0);
  EXPECT_EQ(status.st_ino, before.st_ino);
  ASSERT_EQ(lstat(Path("code.lnk").c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  ASSERT_EQ(stat(Path("old.cod").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadFileBytes(Path("old.cod")).rfind(".CODE\n", 0), 0u);
  EXPECT_NE(ReadFileBytes(Path("labels.txt")).find("loop"), std::string::npos);
  // A dangling link makes the file it leads to, as writing through it does.
  run = Morwen({"prog.s", "dangling"});
  EXPECT_EQ(run.exit_code, 1) << run.err;
  ASSERT_EQ(lstat(Path("dangling").c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_EQ(ReadFileBytes(Path("new.cod")), ReadFileBytes(Path("old.cod")));
}

// Outputs far bigger than what is held in memory, over files that exist and
// over names that do not: each holds exactly what a run into fresh files
// writes, shorter or longer than the file it replaced, and a file that
// existed stays the same file.
TEST_F(AssemblerSlips, BigOutputsLandWholeOverOldFilesAndNewNames) {
  PrepareFiles();
  std::string big;
  for (int i = 0; i < 120000; ++i)
    big += (i % 7 ? std::string("        ") : "s" + std::to_string(i) + ": ") + "ADD R1 R1 R2\n";
  testsupport::WriteFileBytes(Path("big.s"), big);
  const std::vector<std::string> fresh = {"-d", "folder/d.txt", "-l", "folder/l.txt", "big.s",
                                          "folder/c.cod"};
  ASSERT_EQ(Morwen(fresh).exit_code, 1);
  // Far past the room an output has in memory.
  ASSERT_GT(ReadFileBytes(Path("folder/c.cod")).size(), std::size_t{1} << 20);
  // Over long earlier outputs, and over ones cut off after a byte.
  const std::map<std::string, std::string> starts = {
      {"d.txt", "0x00000000: "}, {"l.txt", "0x00000000 "}, {"c.cod", ".CODE\n"}};
  for (const std::size_t old_size : {std::size_t{9} << 20, std::size_t{1}}) {
    SCOPED_TRACE(old_size);
    std::map<std::string, ino_t> inodes;
    for (const char* name : {"d.txt", "l.txt", "c.cod"}) {
      const std::string& start = starts.at(name);
      testsupport::WriteFileBytes(
          Path(name), old_size <= start.size() ? start.substr(0, old_size)
                                               : start + std::string(old_size - start.size(), 'x'));
      struct stat status;
      ASSERT_EQ(stat(Path(name).c_str(), &status), 0);
      inodes[name] = status.st_ino;
    }
    ASSERT_EQ(Morwen({"-d", "d.txt", "-l", "l.txt", "big.s", "c.cod"}).exit_code, 1);
    for (const char* name : {"d.txt", "l.txt", "c.cod"}) {
      EXPECT_EQ(ReadFileBytes(Path(name)), ReadFileBytes(Path(std::string("folder/") + name))) << name;
      struct stat status;
      ASSERT_EQ(stat(Path(name).c_str(), &status), 0);
      EXPECT_EQ(status.st_ino, inodes[name]) << name;
    }
  }
  for (const std::string& name : NamesIn(Path("."))) EXPECT_NE(name[0], '.') << "left behind: " << name;
}

// Every output that cannot be written ends the run with status 10 and the
// file's name, and the run never says it finished.
TEST_F(AssemblerSlips, AnOutputThatCannotBeWrittenEndsWithTen) {
  if (!FileExists("/dev/full")) GTEST_SKIP() << "this system has no /dev/full";
  const std::string kCode = "Translation running...\nOutputting the code...\n";
  const std::string kFull = "Cannot write /dev/full !\n";
  const SlipCase cases[] = {
      {"code file", {"prog.s", "/dev/full"}, 10, "", kFull},
      {"code file, verbose", {"-v", "prog.s", "/dev/full"}, 10, kLexed + kCode, kFull},
      {"dump", {"-d", "/dev/full", "prog.s", "out.cod"}, 10, "", kFull, {}, {"out.cod"}},
      {"dump, verbose", {"-v", "-d", "/dev/full", "prog.s", "out.cod"}, 10,
       kLexed + "Outputting the dump before translation starts.\n", kFull, {}, {"out.cod"}},
      {"label list", {"-l", "/dev/full", "prog.s", "out.cod"}, 10, "", kFull, {}, {"out.cod"}},
      {"label list, verbose", {"-v", "-l", "/dev/full", "prog.s", "out.cod"}, 10,
       kLexed + "Outputting the labels before translation starts.\n", kFull, {}, {"out.cod"}},
  };
  for (const SlipCase& c : cases) ExpectRun(c);
}

// A file system may take every byte and report the failure only when the
// file is closed: the run must fail then too, and never say it finished,
// whether the output is a new file or one that was there. The shim is
// preloaded into a build of morwen that uses the shared C library, since a
// static one would ignore it.
TEST_F(AssemblerSlips, AnOutputWhoseCloseFailsEndsWithTen) {
  const struct {
    const char* what;
    std::string failing;  // the output whose close fails
    std::vector<std::string> args;
  } cases[] = {
      {"code file", "out.cod", {"-v", "prog.s", "out.cod"}},
      {"dump", "dump.txt", {"-v", "-d", "dump.txt", "-l", "labels.txt", "prog.s", "out.cod"}},
      {"label list", "labels.txt",
       {"-v", "-d", "dump.txt", "-l", "labels.txt", "prog.s", "out.cod"}},
  };
  for (const auto& c : cases) {
    for (bool existing : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (existing ? ", existing file" : ", new file"));
      PrepareFiles();
      const auto control = MorwenWithFailingClose("no such file", c.args);
      EXPECT_EQ(control.exit_code, 1) << control.err;
      EXPECT_NE(control.out.find("Finished!"), std::string::npos);
      if (!existing) PrepareFiles();
      ASSERT_EQ(access(Path(c.failing).c_str(), F_OK) == 0, existing);
      const auto run = MorwenWithFailingClose(c.failing, c.args);
      EXPECT_EQ(run.exit_code, 10);
      EXPECT_EQ(run.err, "Cannot write " + c.failing + " !\n");
      EXPECT_EQ(run.out.find("Finished!"), std::string::npos) << run.out;
      EXPECT_EQ(ReadFileBytes(Path("prog.s")), kProgram);
    }
  }
}

}  // namespace
