// What each instruction does, through both programs: each row of the shared
// table (instruction_cases.h) is assembled after two instructions that set
// R1 = 5 and R2 = -3, its word is read from the code file, and the program
// is run in the simulator, whose last screen must show the result and the
// bus accesses.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "instruction_cases.h"
#include "run_process.h"

namespace {

// The word at `address` of a code file whose first section starts at 0:
// the keyword, the start address and the count come before the words.
std::string WordAt(const std::string& code, int address) {
  std::istringstream lines(code);
  std::string line;
  for (int i = 0; i <= address + 3 && std::getline(lines, line); ++i) {
  }
  return line;
}

class InstructionTable : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testsupport::MakeTempDir(); }
  void TearDown() override { testsupport::RemoveTree(dir_); }

  // Assembles `source`; returns the code file's text.
  std::string Assemble(const std::string& source) {
    testsupport::WriteFileBytes(dir_ + "/prog.s", source);
    testsupport::RunOptions options;
    options.cwd = dir_;
    options.input_from_null = true;
    const auto run = testsupport::Run({MORWEN_BIN, "prog.s", "prog.cod"}, options);
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    return testsupport::ReadFileBytes(dir_ + "/prog.cod");
  }

  // Runs `steps` steps and returns the last screen.
  std::string Simulate(int steps, const std::string& dump) {
    testsupport::RunOptions options;
    options.cwd = dir_;
    const std::string window = dump.empty() ? "" : "d " + dump + "\n";
    options.input = "\n" + window + "r " + std::to_string(steps) + "\nq\n";
    const auto run = testsupport::Run({TIRREL_BIN, "prog.cod"}, options);
    EXPECT_EQ(run.exit_code, 0);
    const std::string::size_type last = run.out.rfind("\x1b[2J");
    return last == std::string::npos ? run.out : run.out.substr(last);
  }

  std::string dir_;
};

TEST_F(InstructionTable, EachInstructionDoesWhatItsRowSays) {
  using instructioncases::kData;
  using instructioncases::kPreamble;
  for (const instructioncases::Instruction& row : instructioncases::Instructions()) {
    for (const instructioncases::Behaviour& c : row.behaviours) {
      SCOPED_TRACE(c.source);
      const std::string program =
          std::string(kPreamble) + " " + c.source + "\nhalt: BEQZ R0 halt\n";
      const std::string code = Assemble(program + kData);
      EXPECT_EQ(WordAt(code, c.address), c.word);
      const std::string screen = Simulate(c.steps, c.dump);
      for (const std::string& text : c.shown)
        EXPECT_NE(screen.find(text), std::string::npos) << text;
    }
  }
}

// The README's example of loading a RAM address, as it stands there.
TEST_F(InstructionTable, RamAddressIsLoadedFromADataWord) {
  Assemble(
      "        PC = 0\n"
      "        LW   R2 R0 pointer      * R2 := $00800000, the address kept in \"pointer\"\n"
      "        LW   R3 R2 0            * R3 := 42, the word at that address\n"
      "        SW   R3 R2 1            * a copy of it into the next word of RAM\n"
      "halt:   BEQZ R0 halt\n"
      "pointer: DC table               * a data word within reach of a 16-bit immediate\n"
      "        PC = 0x800000\n"
      "table:  DC 42\n");
  const std::string screen = Simulate(4, "");
  for (const char* text : {"R02 = $00800000", "R03 = $0000002a", "$00800000: $0000002a $0000002a",
                           "Bus XSes: 7 "}) {
    EXPECT_NE(screen.find(text), std::string::npos) << text;
  }
}

// Why the example goes through a data word: the immediate keeps the low 16
// bits of the RAM address, so a direct load reads address 0.
TEST_F(InstructionTable, DirectLoadOfARamLabelReadsAddressZero) {
  const std::string code = Assemble(
      "        PC = 0\n"
      "        LW   R3 R0 table\n"
      "halt:   BEQZ R0 halt\n"
      "        PC = 0x800000\n"
      "table:  DC 42\n");
  EXPECT_NE(code.find("0x8C030000\n"), std::string::npos);
  EXPECT_NE(Simulate(1, "").find("R03 = $8c030000"), std::string::npos);
}

}  // namespace
