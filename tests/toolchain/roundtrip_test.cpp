// From source to simulation: each example is assembled by morwen, loaded by
// tirrel through a pipe, run, and its result read from the final screen's
// registers and memory window; and every row of the shared instruction
// table (instruction_cases.h) is assembled on its own line and read back
// from the simulator's disassembly.
#include <gtest/gtest.h>
#include <strings.h>

#include <iterator>
#include <string>
#include <vector>

#include "instruction_cases.h"
#include "model/befehl.h"
#include "run_process.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

const std::string kExamples = std::string(SOURCE_ROOT) + "/examples";

// The value shown for `reg` (e.g. "R03") on the last screen of a run.
std::string RegisterOnLastScreen(const std::string& screens, const std::string& reg) {
  std::string::size_type at = screens.rfind(reg + " = $");
  if (at == std::string::npos) return "";
  return screens.substr(at + reg.size() + 3, 9);
}

// The four words the memory window shows from `address` (e.g. "$00800000")
// on the last screen, as "$xxxxxxxx $xxxxxxxx $xxxxxxxx $xxxxxxxx".
std::string MemoryOnLastScreen(const std::string& screens, const std::string& address) {
  std::string::size_type at = screens.rfind(address + ": $");
  if (at == std::string::npos) return "";
  return screens.substr(at + address.size() + 2, 4 * 9 + 3);
}

class RoundTrip : public ::testing::Test {
 protected:
  void SetUp() override { scratch_ = testsupport::MakeTempDir(); }
  void TearDown() override { testsupport::RemoveTree(scratch_); }

  // Assembles `source` in `folder` (includes are found from there) into a
  // code file in the scratch folder and returns its path.
  std::string Assemble(const std::string& folder, const std::string& source) {
    std::string code_file = scratch_ + "/" + source + ".cod";
    testsupport::RunOptions options;
    options.cwd = folder;
    options.input_from_null = true;
    auto run = testsupport::Run({MORWEN_BIN, source, code_file}, options);
    EXPECT_EQ(run.exit_code, 1) << "a complete run exits with 1\n" << run.out << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    return code_file;
  }

  // Runs the code file for many steps, shows memory from `window` when it is
  // given, quits, and returns all screens.
  std::string Simulate(const std::string& code_file, const std::string& window = "") {
    testsupport::RunOptions script;
    script.input = "\nr 100000\n" + (window.empty() ? "" : "d " + window + "\n") + "q\n";
    script.cwd = scratch_;
    auto run = testsupport::Run({TIRREL_BIN, code_file}, script);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("File <" + code_file + "> read."), std::string::npos) << run.out;
    return run.out;
  }

  std::string scratch_;
};

TEST_F(RoundTrip, SumAddsUpItsTable) {
  std::string code_file = Assemble(kExamples, "sum.s");
  // The bundled code file is exactly what the example assembles to.
  EXPECT_EQ(ReadFileBytes(code_file), ReadFileBytes(kExamples + "/sum.cod"));
  std::string screens = Simulate(code_file, "$20");
  EXPECT_EQ(RegisterOnLastScreen(screens, "R03"), "$00000028");  // 3 + 7 + 11 + 13 + 6
  EXPECT_EQ(MemoryOnLastScreen(screens, "$00000020"), "$00800000 $00000005 $00000028 $ffffffff");
}

TEST_F(RoundTrip, MulMultipliesByShiftsAndAddsInASubroutine) {
  std::string screens = Simulate(Assemble(kExamples, "mul.s"), "$40");
  EXPECT_EQ(RegisterOnLastScreen(screens, "R03"), "$000aad1e");  // 1234 * 567
  EXPECT_EQ(RegisterOnLastScreen(screens, "R31"), "$00000009");  // back after the second call
  EXPECT_EQ(MemoryOnLastScreen(screens, "$00000040"), "$0000008f $000aad1e $ffffffff $ffffffff");
}

TEST_F(RoundTrip, SortPutsTheTableInAscendingOrder) {
  std::string code_file = Assemble(kExamples, "sort.s");
  std::string screens = Simulate(code_file);
  EXPECT_EQ(MemoryOnLastScreen(screens, "$00800000"), "$fffffffd $00000000 $00000001 $00000005");
  EXPECT_EQ(MemoryOnLastScreen(screens, "$00800004"), "$00000007 $00000007 $00000009 $0000000c");
  EXPECT_EQ(RegisterOnLastScreen(screens, "R12"), "$0000000f");  // swaps made
  screens = Simulate(code_file, "$40");
  EXPECT_EQ(MemoryOnLastScreen(screens, "$00000040"), "$00800000 $00000008 $0000000f $ffffffff");
}

// A macro called with different registers acts on each call's own register.
TEST_F(RoundTrip, EachMacroCallWorksOnItsOwnParameters) {
  WriteFileBytes(scratch_ + "/calls.s",
                 "        PC = 0\n"
                 "MA LOADK (2)\n"
                 "        ADDI $1 R0 $2\n"
                 "        SLLI $1 $1\n"
                 "ME\n"
                 "        LOADK R1 3\n"
                 "        LOADK R2 0x100\n"
                 "        LOADK R3 -4\n"
                 "halt:   BEQZ R0 halt\n");
  std::string screens = Simulate(Assemble(scratch_, "calls.s"));
  EXPECT_EQ(RegisterOnLastScreen(screens, "R01"), "$00000006");
  EXPECT_EQ(RegisterOnLastScreen(screens, "R02"), "$00000200");
  EXPECT_EQ(RegisterOnLastScreen(screens, "R03"), "$fffffff8");
}

// The disassembly in the code window's row of the PC at address 0 on the
// first screen, without the register column beside it.
std::string DisassemblyAtZero(const std::string& screens) {
  const std::string row = "$00000000:  > ";
  std::string::size_type at = screens.find(row);
  if (at == std::string::npos) return "";
  at += row.size();
  std::string text = screens.substr(at, screens.find(" R07 = ", at) - at);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// One line of each mnemonic, with registers and values that differ in every
// field, so that a field in the wrong place or of the wrong width shows.
TEST_F(RoundTrip, EveryMnemonicComesBackFromTheDisassembler) {
  for (const instructioncases::Instruction& row : instructioncases::Instructions()) {
    const instructioncases::Encoding& c = row.encoding;
    SCOPED_TRACE(c.line);
    WriteFileBytes(scratch_ + "/one.s", std::string("        PC = 0\n        ") + c.line + "\n");
    const std::string code_file = Assemble(scratch_, "one.s");
    EXPECT_EQ(ReadFileBytes(code_file),
              std::string(".CODE\n0x00000000\n0x00000001\n") + c.word + "\n");

    testsupport::RunOptions script;
    script.input = "\nq\n";
    script.cwd = scratch_;
    const auto run = testsupport::Run({TIRREL_BIN, code_file}, script);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(DisassemblyAtZero(run.out), c.disassembly) << run.out;
  }
}

// A row added to the assembler's instruction table needs a row of the
// shared table, which both end-to-end tables read.
TEST(RoundTripTable, CoversEveryRowOfTheInstructionTable) {
  if (befehl_liste.anzahl == 0) DefineCommands();
  const auto& rows = instructioncases::Instructions();
  ASSERT_EQ(static_cast<std::size_t>(befehl_liste.anzahl), rows.size());
  for (int i = 0; i < befehl_liste.anzahl; ++i) {
    const std::string name = befehl_liste[i].GetName();
    SCOPED_TRACE(name);
    int found = 0;
    for (const instructioncases::Instruction& row : rows) {
      if (name != row.mnemonic) continue;
      ++found;
      const std::string line = row.encoding.line;
      EXPECT_EQ(strcasecmp(line.substr(0, line.find(' ')).c_str(), row.mnemonic), 0);
      EXPECT_FALSE(row.behaviours.empty());
    }
    EXPECT_EQ(found, 1);
  }
}

}  // namespace
