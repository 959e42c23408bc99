// The programs and the fixture of the end-to-end tests of tirrel --run:
// small sources assembled by morwen into a scratch folder, and batch runs
// and command-loop sessions in that folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_process.h"

namespace batchtest {

// Counts R1 down from 5: the halt comes with the twelfth step, at 3.
inline constexpr char kCount[] =
    "        PC = 0\n"
    "start:  ADDI R1 R0 5\n"
    "loop:   ADDI R1 R1 -1\n"
    "        BNEZ R1 loop\n"
    "done:   BEQZ R0 done\n";

// Stores into RAM and into a data word, then halts in the seventh step.
inline constexpr char kStore[] =
    "        PC = 0\n"
    "start:  LW   R2 R0 where\n"
    "        ADDI R1 R0 7\n"
    "        SW   R1 R2 0\n"
    "        SW   R1 R0 cell\n"
    "        ADDI R1 R1 1\n"
    "        SW   R1 R2 1\n"
    "stop:   BEQZ R0 stop\n"
    "        PC = 0x20\n"
    "where:  DC 0x800000\n"
    "cell:   DC 0\n";

// Halts by jumping through a register to its own address.
inline constexpr char kJump[] =
    "        PC = 0\n"
    "        ADDI R5 R0 1\n"
    "self:   JR R5\n";
inline constexpr char kJumpAndLink[] =
    "        PC = 0\n"
    "        ADDI R5 R0 1\n"
    "self:   JALR R5\n";

// Never halts: the branch goes back two words, not to itself.
inline constexpr char kSpin[] =
    "        PC = 0\n"
    "loop:   ADDI R1 R1 1\n"
    "        BEQZ R0 loop\n";

// Names that hold signs and a "/", and a macro's label: the label list
// gives a 0, a-1 1, b/c 4 and DEC/over 1 (counted from DEC's start).
inline constexpr char kNames[] =
    "        MA DEC (0)\n"
    "        ADDI R3 R0 1\n"
    "over:   ADDI R3 R3 1\n"
    "        ME\n"
    "        PC = 0\n"
    "a:      ADDI R1 R0 7\n"
    "a-1:    ADDI R2 R0 8\n"
    "        DEC\n"
    "b/c:    BEQZ R0 b/c\n";

// Reads its inputs from R1 and the word `in`: R2 = 2*R1, R3 = 2*in.
inline constexpr char kInputs[] =
    "        PC = 0\n"
    "        ADD  R2 R1 R1\n"
    "        LW   R3 R0 in\n"
    "        ADD  R3 R3 R3\n"
    "stop:   BEQZ R0 stop\n"
    "in:     DC 0\n";

inline const std::string kLoadedCount =
    "File <count.cod> read. Baseaddress: $00000000, Codesize: 4 longwords\n";
inline const std::string kLoadedStore =
    "File <store.cod> read. Baseaddress: $00000000, Codesize: 9 longwords\n";

class BatchRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::MakeTempDir();
    const struct {
      const char* name;
      const char* source;
    } programs[] = {{"count", kCount}, {"store", kStore}, {"jump", kJump},
                    {"jalr", kJumpAndLink}, {"spin", kSpin},
                    {"names", kNames},   {"inputs", kInputs}};
    for (const auto& program : programs) {
      const std::string name = program.name;
      testsupport::WriteFileBytes(Path(name + ".s"), program.source);
      auto assembled = testsupport::Run({MORWEN_BIN, "-l", Path(name + ".lab"), Path(name + ".s"),
                                         Path(name + ".cod")});
      ASSERT_EQ(assembled.exit_code, 1) << name << ": " << assembled.out;
    }
  }
  void TearDown() override { testsupport::RemoveTree(dir_); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // tirrel in the scratch folder (no eprom.cod there) with `args` after
  // "--run", standard input on /dev/null.
  testsupport::RunResult Batch(std::vector<std::string> args) const {
    args.insert(args.begin(), "--run");
    return Tirrel(args);
  }

  // tirrel in the scratch folder with `args` as they stand.
  testsupport::RunResult Tirrel(std::vector<std::string> args) const {
    args.insert(args.begin(), TIRREL_BIN);
    testsupport::RunOptions options;
    options.cwd = dir_;
    options.input_from_null = true;
    options.timeout_seconds = 60;
    return testsupport::Run(args, options);
  }

  // The command loop on the same code file, fed `commands` through a pipe.
  testsupport::RunResult Session(const std::string& code, const std::string& commands) const {
    testsupport::RunOptions options;
    options.cwd = dir_;
    options.input = "\n" + commands + "q\n";
    return testsupport::Run({TIRREL_BIN, code}, options);
  }

  std::string dir_;
};

inline std::string Joined(const std::vector<std::string>& args) {
  std::string line = "tirrel --run";
  for (const std::string& arg : args) line += " " + arg;
  return line;
}

}  // namespace batchtest
