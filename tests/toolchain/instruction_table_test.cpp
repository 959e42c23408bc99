// What each instruction does, through both programs: each row of the shared
// table (instruction_cases.h) is assembled after two instructions that set
// R1 = 5 and R2 = -3, its word is read from the code file, and the program
// is run in the simulator, whose last screen must show the result and the
// bus accesses. The instruction table of the manual page morwen(1) is read
// too: it must have a row for each instruction and no other, and each row's
// operands, form, code and bus accesses must be what the programs do.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "instruction_cases.h"
#include "instruction_table.h"
#include "instruction_table_page.h"
#include "run_process.h"

namespace {

const std::string kManualPage = std::string(SOURCE_ROOT) + "/man/morwen.1";

// The lines of the example block after ".SS Instructions", its column
// titles first.
std::vector<std::string> TableLinesOfThePage() {
  std::istringstream page(testsupport::ReadFileBytes(kManualPage));
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(page, line) && line != ".SS Instructions") {
  }
  while (std::getline(page, line) && line != ".EX") {
  }
  while (std::getline(page, line) && line != ".EE") lines.push_back(line);
  return lines;
}

std::string Padded(std::string text, size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

// A row of the shared table as the manual page's source writes it: the
// mnemonic and operands, form, code, bus accesses and effect in columns,
// an alias with the word it stands for, a minus sign as groff's \-.
std::string ManualLineOf(const dlx::Instruction& row) {
  std::string operands;
  for (int i = 0; i < dlx::OperandCount(row); ++i)
    operands += std::string(i ? " " : "") + dlx::OperandName(row.operands[i]);
  char code[8], word[16];
  snprintf(code, sizeof code, "$%02X", row.code);
  snprintf(word, sizeof word, ", $%08X", static_cast<unsigned>(dlx::BaseCode(row)));
  std::string effect = row.effect;
  if (dlx::IsAlias(row))
    effect += std::string(" (the word of ") + row.alias_of + (dlx::OperandCount(row) ? "" : word) + ")";
  std::string escaped;
  for (char c : effect) escaped += c == '-' ? "\\-" : std::string(1, c);
  return Padded(row.mnemonic, 5) + Padded(operands, 12) +
         Padded(row.form == dlx::Form::kImmediate ? "I" : "R", 5) + Padded(code, 5) +
         Padded(std::to_string(dlx::BusAccesses(row)), 5) + escaped;
}

// A count in words, as the manual page's sentences write it: "Twenty",
// "two", "twenty-one".
std::string InWords(size_t n, bool capital) {
  static const char* const kOnes[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight",
                                      "nine", "ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen",
                                      "sixteen", "seventeen", "eighteen", "nineteen"};
  static const char* const kTens[] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy",
                                      "eighty", "ninety"};
  std::string words = n < 20 ? kOnes[n] : std::string(kTens[n / 10]) + (n % 10 ? std::string("-") + kOnes[n % 10] : "");
  if (capital) words[0] = static_cast<char>(words[0] - 'a' + 'A');
  return words;
}

// The first line of the section, which counts the rows.
std::string CountLineOfThePage() {
  std::istringstream page(testsupport::ReadFileBytes(kManualPage));
  std::string line;
  while (std::getline(page, line) && line != ".SS Instructions") {
  }
  std::getline(page, line);
  return line;
}

// The number of operands of an assembler line such as "LW R1 R2 -8".
size_t OperandCount(const std::string& line) {
  std::istringstream words(line);
  size_t count = 0;
  for (std::string word; words >> word;) ++count;
  return count == 0 ? 0 : count - 1;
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

TEST(InstructionTablePage, HasARowForEachInstructionAndNoOther) {
  const auto page = testsupport::ReadInstructionTablePage(kManualPage);
  EXPECT_EQ(page.size(), dlx::kInstructionCount);
  std::set<std::string> cases;
  for (const instructioncases::Instruction& row : instructioncases::Instructions()) {
    SCOPED_TRACE(row.mnemonic);
    cases.insert(row.mnemonic);
    const auto in_page = page.find(row.mnemonic);
    ASSERT_NE(in_page, page.end()) << "the manual page has no row " << row.mnemonic;
    EXPECT_EQ(OperandCount(row.encoding.line), in_page->second.operands.size());
  }
  for (const auto& in_page : page) EXPECT_EQ(cases.count(in_page.first), 1u) << in_page.first;
}

// The manual page's table is the shared instruction table, word for word:
// one line per row, in any order, and no other line.
TEST(InstructionTablePage, IsTheSharedTableWordForWord) {
  const std::vector<std::string> lines = TableLinesOfThePage();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Instruction      Form Code Bus  What it does");
  std::multiset<std::string> in_page(lines.begin() + 1, lines.end());
  for (const dlx::Instruction& row : dlx::kInstructions) {
    const std::string expected = ManualLineOf(row);
    EXPECT_EQ(in_page.count(expected), 1u) << "man/morwen.1 needs the line\n" << expected;
    in_page.erase(expected);
  }
  for (const std::string& extra : in_page) ADD_FAILURE() << "a line of no row: " << extra;
  size_t aliases = 0;
  for (const dlx::Instruction& row : dlx::kInstructions) aliases += dlx::IsAlias(row);
  EXPECT_EQ(CountLineOfThePage(), InWords(dlx::kInstructionCount - aliases, true) + " instructions and " +
                                      InWords(aliases, false) + " assembler aliases.");
}

TEST_F(InstructionTable, EachInstructionDoesWhatItsRowSays) {
  using instructioncases::kData;
  using instructioncases::kPreamble;
  const auto page = testsupport::ReadInstructionTablePage(kManualPage);
  for (const instructioncases::Instruction& row : instructioncases::Instructions()) {
    const auto in_page = page.find(row.mnemonic);
    ASSERT_NE(in_page, page.end()) << row.mnemonic;
    const testsupport::InstructionTableRow& documented = in_page->second;
    for (const instructioncases::Behaviour& c : row.behaviours) {
      SCOPED_TRACE(c.source);
      const std::string program =
          std::string(kPreamble) + " " + c.source + "\nhalt: BEQZ R0 halt\n";
      const std::string code = Assemble(program + kData);
      const std::string word_line = WordAt(code, c.address);
      EXPECT_EQ(word_line, c.word);
      // The form and code the manual page gives.
      const unsigned long word = std::stoul(word_line, nullptr, 16);
      if (documented.form == 'I') {
        EXPECT_EQ(word >> 26, documented.code);
      } else {
        EXPECT_EQ(word >> 26, 0u);
        EXPECT_EQ(word & 0x3F, documented.code);
      }
      const std::string screen = Simulate(c.steps, c.dump);
      for (const std::string& text : c.shown)
        EXPECT_NE(screen.find(text), std::string::npos) << text;
      // The bus accesses the manual page gives: every other step of a case
      // is one fetch, and the instruction runs once.
      const std::string accesses =
          "Bus XSes: " + std::to_string(static_cast<unsigned>(c.steps) + documented.accesses - 1) + " ";
      EXPECT_NE(screen.find(accesses), std::string::npos) << accesses;
    }
  }
}

// The tutorial's example (docs/tutorial.md) of loading a RAM address, as it stands there.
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
