// The assembler's one entry point, called as main calls it: in a child
// process, because every run ends the process with its status.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "model/befehl.h"
#include "child_capture.h"
#include "front/driver.h"
#include "model/makro.h"
#include "diagnostics/messages.h"
#include "run_process.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

struct EntryCase {
  std::vector<std::string> args;  // after the program name
  int status;
  std::string out;
  std::string err;
  std::string code;  // the code file's bytes when one is written
};

class MorwenEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::MakeTempDir();
    WriteFileBytes(dir_ + "/prog.s", "        PC = 0\n        ADDI R1 R0 5\n");
    WriteFileBytes(dir_ + "/bad.s", "        PC = 0\n        ADDI R1 R0 nowhere\n");
  }
  void TearDown() override { testsupport::RemoveTree(dir_); }

  // Runs MorwenMain in a child whose working folder is the test's folder,
  // on a model emptied of whatever other tests of this process left in it.
  childcapture::Captured Run(const std::vector<std::string>& args) {
    return childcapture::RunInChild([&] {
      if (chdir(dir_.c_str()) != 0) std::_Exit(childcapture::kReturnedNormally);
      befehl_liste.dest();
      makros.dest();
      ForgetMakroIndex();
      std::vector<std::string> words = {"morwen"};
      words.insert(words.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (std::string& word : words) argv.push_back(&word[0]);
      argv.push_back(nullptr);
      MorwenMain(static_cast<int>(words.size()), argv.data());
    });
  }

  std::string dir_;
};

TEST_F(MorwenEntry, EndsTheProcessWithTheStatusOfTheRun) {
  const EntryCase cases[] = {
      {{"-h"}, 0, msg::kUsage, "", ""},
      {{}, 0, std::string("\n") + msg::kMissingArguments + "\n\n" + msg::kUsage, "", ""},
      {{"absent.s", "out.cod"}, 10, "", "Cannot open absent.s !\n", ""},
      {{"prog.s", "out.cod"}, 1, "", "", ".CODE\n0x00000000\n0x00000001\n0x2C010005\n"},
      {{"-v", "bad.s", "out.cod"},
       105,
       "Defining instructions...\nLexer is working...\nLexer done.\nTranslation running...\n"
       "\nError number 105 occured!\n"
       "Wrong argument!  \nIn MAIN no instructions with replacable arguments are allowed.\n"
       "This is not allowed: 'nowhere' !\n",
       "",
       ""},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.args.empty() ? std::string("no arguments") : c.args.back());
    std::remove((dir_ + "/out.cod").c_str());
    const childcapture::Captured run = Run(c.args);
    EXPECT_EQ(run.exit_code, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    if (!c.code.empty()) {
      EXPECT_EQ(ReadFileBytes(dir_ + "/out.cod"), c.code);
    }
  }
}

}  // namespace
