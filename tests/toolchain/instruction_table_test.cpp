// The table of instructions in morwen(1), row by row, through both
// programs: the table is read from the page, each instruction is assembled
// after two that set R1 = 5 and R2 = -3, its word is read from the code
// file and checked against the row's form and code, and the program is run
// in the simulator, whose last screen must show the result and the bus
// accesses the row gives.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "instruction_table_page.h"
#include "run_process.h"

namespace {

const char kPreamble[] =
    "        PC = 0\n"
    "        ADDI R1 R0 5\n"
    "        ADDI R2 R0 -3\n";
const char kData[] =
    "        PC = 0x20\n"
    "word:   DC 0x1234\n";

struct InstructionCase {
  const char* source;  // after the preamble
  const char* word;    // the code file line of the instruction under test
  int steps;
  std::vector<std::string> shown;  // texts on the last screen
  const char* dump = "";           // where the memory window starts, when it matters
  int address = 2;                 // of the instruction under test
};

const InstructionCase kCases[] = {
    {"LW R3 R0 word", "0x8C030020", 3, {"R03 = $00001234", "Bus XSes: 4 "}},
    {"LW R0 R0 word", "0x8C000020", 3, {"R00 = $00000000", "Bus XSes: 4 "}},
    {"SW R1 R0 0x30", "0xAC010030", 3, {"$00000030: $00000005 $ffffffff", "Bus XSes: 4 "}, "$30"},
    {"ADDI R3 R1 -7", "0x2C23FFF9", 3, {"R03 = $fffffffe", "Bus XSes: 3 "}},
    {"ADDI R3 R0 40000", "0x2C039C40", 3, {"R03 = $ffff9c40"}},
    {"ADDI R3 R0 0x12345", "0x2C032345", 3, {"R03 = $00002345"}},
    {"SGTI R3 R1 4", "0x64230004", 3, {"R03 = $00000001"}},
    {"SEQI R3 R1 5", "0x68230005", 3, {"R03 = $00000001"}},
    {"SGEI R3 R2 -3", "0x6C43FFFD", 3, {"R03 = $00000001"}},
    {"SLTI R3 R2 0", "0x70430000", 3, {"R03 = $00000001"}},  // signed: -3 < 0
    {"SNEI R3 R1 5", "0x74230005", 3, {"R03 = $00000000"}},
    {"SLEI R3 R1 4", "0x78230004", 3, {"R03 = $00000000"}},
    {"BEQZ R0 skip\n ADDI R3 R0 1\nskip: ADDI R4 R0 1", "0x10000001", 4,
     {"R03 = $00000000", "R04 = $00000001", "Bus XSes: 4 "}},
    {"BNEZ R1 skip\n ADDI R3 R0 1\nskip: ADDI R4 R0 1", "0x14200001", 4,
     {"R03 = $00000000", "R04 = $00000001"}},
    {"BNEZ R1 1\n ADDI R3 R0 1\n ADDI R4 R0 1", "0x14200001", 4,
     {"R03 = $00000000", "R04 = $00000001"}},  // a number is the distance
    {"ADDI R5 R0 there\n JR R5\n ADDI R3 R0 1\nthere: ADDI R4 R0 1", "0x58A00000", 5,
     {"R03 = $00000000", "R04 = $00000001", "Bus XSes: 5 "}, "", 3},
    {"ADDI R5 R0 sub\n JALR R5\n ADDI R3 R0 1\nsub: ADDI R4 R0 1", "0x5CA00000", 5,
     {"R31 = $00000004", "R03 = $00000000", "R04 = $00000001"}, "", 3},
    {"SLLI R3 R1", "0x00201840", 3, {"R03 = $0000000a"}},
    {"SRLI R3 R2", "0x00401842", 3, {"R03 = $7ffffffe"}},
    {"ADD R3 R1 R2", "0x00221823", 3, {"R03 = $00000002", "Bus XSes: 3 "}},
    {"SUB R3 R1 R2", "0x00221822", 3, {"R03 = $00000008"}},
    {"AND R3 R1 R2", "0x00221826", 3, {"R03 = $00000005"}},
    {"OR R3 R1 R2", "0x00221825", 3, {"R03 = $fffffffd"}},
    {"XOR R3 R1 R2", "0x00221824", 3, {"R03 = $fffffff8"}},
    {"MOVE R3 R1", "0x2C230000", 3, {"R03 = $00000005"}},
    {"NOP", "0x2C000000", 3, {"R03 = $00000000", "Bus XSes: 3 "}},
    {"ADD R0 R1 R1", "0x00210023", 3, {"R00 = $00000000"}},
};

const std::string kManualPage = std::string(SOURCE_ROOT) + "/man/morwen.1";

// The words of the line of the instruction under test: the source's line
// at `address`, counted from the preamble's two instructions.
std::vector<std::string> TestedLineWords(const std::string& source, int address) {
  std::istringstream lines(source);
  std::string line;
  for (int i = 2; i <= address; ++i) std::getline(lines, line);
  std::istringstream words(line);
  std::vector<std::string> result;
  for (std::string w; words >> w;) result.push_back(w);
  return result;
}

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

// Twenty instructions and the two aliases, each with a case below, and no
// case of an instruction the table does not have.
TEST(InstructionTablePage, EveryRowHasACaseAndEveryCaseARow) {
  const auto rows = testsupport::ReadInstructionTablePage(kManualPage);
  EXPECT_EQ(rows.size(), 22u);
  std::map<std::string, int> cases;
  for (const InstructionCase& c : kCases) {
    SCOPED_TRACE(c.source);
    const std::vector<std::string> words = TestedLineWords(c.source, c.address);
    ASSERT_FALSE(words.empty());
    ++cases[words[0]];
    const auto row = rows.find(words[0]);
    ASSERT_NE(row, rows.end()) << "the table has no row " << words[0];
    EXPECT_EQ(words.size() - 1, row->second.operands.size());
  }
  for (const auto& row : rows) EXPECT_GT(cases[row.first], 0) << "no case for " << row.first;
}

TEST_F(InstructionTable, EachRowDoesWhatTheManualPageSays) {
  const auto rows = testsupport::ReadInstructionTablePage(kManualPage);
  for (const InstructionCase& c : kCases) {
    SCOPED_TRACE(c.source);
    const auto row = rows.find(TestedLineWords(c.source, c.address).at(0));
    ASSERT_NE(row, rows.end());
    const std::string program = std::string(kPreamble) + " " + c.source + "\nhalt: BEQZ R0 halt\n";
    const std::string code = Assemble(program + kData);
    const std::string word_line = WordAt(code, c.address);
    EXPECT_EQ(word_line, c.word);
    const unsigned long word = std::stoul(word_line, nullptr, 16);
    if (row->second.form == 'I') {
      EXPECT_EQ(word >> 26, row->second.code);
    } else {
      EXPECT_EQ(word >> 26, 0u);
      EXPECT_EQ(word & 0x3F, row->second.code);
    }
    const std::string screen = Simulate(c.steps, c.dump);
    for (const std::string& text : c.shown) EXPECT_NE(screen.find(text), std::string::npos) << text;
    // Every other step of a case is one fetch; the instruction runs once.
    const std::string accesses =
        "Bus XSes: " + std::to_string(static_cast<unsigned>(c.steps) + row->second.accesses - 1) + " ";
    EXPECT_NE(screen.find(accesses), std::string::npos) << accesses;
  }
}

// The tutorial's example of loading a RAM address (docs/tutorial.md), as it
// stands there.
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
