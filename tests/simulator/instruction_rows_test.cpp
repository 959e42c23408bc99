// Every row of the instruction table reaches the simulator: its word
// decodes to the operation that names it, executes with an effect in Step,
// and gives the same state in the run loop as in Step.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "instruction_table.h"
#include "machine/decoded.h"
#include "machine_snapshot.h"
#include "run/run_loop.h"
#include "simulator_fixture.h"

namespace tirrel_test {
namespace {

using namespace dlx;

// The mnemonic each operation names in TIRREL_OPERATIONS, by operation.
const char* const kMnemonicOfOperation[] = {
#define TIRREL_OPERATION_MNEMONIC(name, label, instruction, reads, writes, compiles) instruction,
    TIRREL_OPERATIONS(TIRREL_OPERATION_MNEMONIC)
#undef TIRREL_OPERATION_MNEMONIC
};

// A word of the row with rd 3, rs1 1, rs2 2 and the immediate 2.
Word WordOf(const Instruction& row) {
  return row.form == Form::kImmediate ? BaseCode(row) | immediate_form(0, 1, 3, 2)
                                      : BaseCode(row) | register_form(0, 1, 2, 3);
}

constexpr Word kData = tirrel::kRamBase;

class InstructionTableRows : public SimulatorTest {
 protected:
  // The machine with `word` at address 0: registers all 0, or R1 the
  // address of a data word, R2 and R3 values that no result keeps.
  void Prepare(Word word, bool zero_registers) {
    tirrel::dlx_init();
    tirrel::dlx_reset();
    tirrel::mem_write(0, word);
    tirrel::mem_write(kData + 2, 0xCAFE);
    if (zero_registers) return;
    tirrel::machine.reg[1] = kData;
    tirrel::machine.reg[2] = kData | 7;  // shares a bit with R1, so that and, or and xor differ
    tirrel::machine.reg[3] = 0x1234;
  }

  static MachineSnapshot Now() { return TakeSnapshot({{kData, 4}}); }
};

TEST_F(InstructionTableRows, EachDecodesToTheOperationThatNamesIt) {
  for (const Instruction& row : kInstructions) {
    if (IsAlias(row)) continue;
    SCOPED_TRACE(row.mnemonic);
    const tirrel::Op op = tirrel::DecodeWord(WordOf(row)).op;
    const char* named = kMnemonicOfOperation[static_cast<unsigned>(op)];
    ASSERT_NE(named, nullptr);
    EXPECT_STREQ(named, row.mnemonic);
  }
}

TEST_F(InstructionTableRows, EachExecutesWithAnEffectAndAlikeInTheRunLoop) {
  for (const Instruction& row : kInstructions) {
    if (IsAlias(row)) continue;
    SCOPED_TRACE(row.mnemonic);
    bool has_effect = false;
    for (bool zero_registers : {false, true}) {
      Prepare(tirrel::kUnmappedWord, zero_registers);
      tirrel::Step();
      const MachineSnapshot nothing = Now();

      Prepare(WordOf(row), zero_registers);
      tirrel::Step();
      const MachineSnapshot stepped = Now();
      has_effect = has_effect || !(stepped == nothing);

      Prepare(WordOf(row), zero_registers);
      tirrel::RunSteps(1);
      EXPECT_EQ(Now(), stepped) << (zero_registers ? "registers 0" : "registers set");
    }
    EXPECT_TRUE(has_effect) << "Step does nothing with it: a case in core.cpp is missing";
  }
}

}  // namespace
}  // namespace tirrel_test
