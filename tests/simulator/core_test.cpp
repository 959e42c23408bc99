/*
 * Runs the interpreter one Step at a time on the shared machine state and memory, and checks
 * everything the step leaves behind. A table drives most of it: each row gives a word, the place
 * it stands and some register values, and the test compares all 32 registers, the pc and both
 * counters, plus one memory word where the row asks for it. Rows are independent because dlx_init
 * and dlx_reset run before each one. The remaining tests pin down which state each of those two
 * calls clears, the first fetch after a reset and the wrap of the counters.
 */
#include <utility>
#include <vector>

#include "simulator_fixture.h"

namespace tirrel_test {
namespace {

using namespace dlx;
using tirrel::machine;
using tirrel::mem_read;
using tirrel::Step;

using Registers = std::vector<std::pair<unsigned, Word>>;

struct InstructionCase {
  const char* what;
  Word word;
  Word pc;                 // where the word stands
  Registers before;        // registers set before the step
  // Laid over the registers set before the step. A register in neither list is expected to be 0,
  // so a stray write to a register shows up.
  Registers changed;       // registers expected to differ afterwards
  Word pc_after;
  // The fetch counts as one access and a load or store adds a second, even when its address lies
  // outside memory or a load goes to R0.
  Word bus_accesses;       // for the one step
  Word check_address = 0;  // a memory word to check, when check_value is set
  // Turns the memory comparison on. While it is false, check_address and check_value are ignored,
  // so most rows leave all three out.
  bool check_memory = false;
  Word check_value = 0;
};

const Word kRam = tirrel::kRamBase;

// Branch offsets count from the word after the branch: at $10 an offset of 5 gives $10 + 1 + 5 =
// $16, and $FFFF (-1) gives $10 again. JALR R31 shows that the link is written before the target
// is read: R31 becomes $11 and the jump goes there, not to $500. Where a comparison should yield
// 0, R1 starts at 9, since a result of 0 in a register that was already 0 would prove nothing.
const InstructionCase kInstructionCases[] = {
    {"ADDI R1,R0,-1", 0x2C01FFFF, 0, {}, {{1, 0xFFFFFFFF}}, 1, 1},
    {"ADDI wraps", immediate_form(kOpAddi, 1, 1, 1), 0, {{1, 0xFFFFFFFF}}, {{1, 0}}, 1, 1},
    {"ADD R3,R1,R2", 0x00221823, 0, {{1, 5}, {2, 7}}, {{3, 12}}, 1, 1},
    {"SUB R3,R1,R2", 0x00221822, 0, {{1, 5}, {2, 7}}, {{3, 0xFFFFFFFE}}, 1, 1},
    {"XOR", register_form(kFnXor, 1, 2, 3), 0, {{1, 0xF0F0}, {2, 0xFF00}}, {{3, 0x0FF0}}, 1, 1},
    {"OR", register_form(kFnOr, 1, 2, 3), 0, {{1, 0xF0F0}, {2, 0xFF00}}, {{3, 0xFFF0}}, 1, 1},
    {"AND", register_form(kFnAnd, 1, 2, 3), 0, {{1, 0xF0F0}, {2, 0xFF00}}, {{3, 0xF000}}, 1, 1},
    {"SLLI R2,R1", 0x00201040, 0, {{1, 0x80000001}}, {{2, 0x00000002}}, 1, 1},
    {"SRLI R2,R1", 0x00201042, 0, {{1, 0x80000000}}, {{2, 0x40000000}}, 1, 1},
    {"SLLI ignores the shift amount", register_form(kFnSlli, 1, 0, 2, 7), 0, {{1, 3}}, {{2, 6}}, 1, 1},
    {"BEQZ to itself", 0x1020FFFF, 0x10, {{1, 0}}, {}, 0x10, 1},
    {"BEQZ not taken", 0x1020FFFF, 0x10, {{1, 1}}, {}, 0x11, 1},
    {"BNEZ forward", immediate_form(kOpBnez, 1, 0, 5), 0x10, {{1, 9}}, {}, 0x16, 1},
    {"BNEZ not taken", immediate_form(kOpBnez, 1, 0, 5), 0x10, {{1, 0}}, {}, 0x11, 1},
    {"JR R0", immediate_form(kOpJr, 0), 0x20, {}, {}, 0, 1},
    {"JR R5", immediate_form(kOpJr, 5), 0x20, {{5, 0x100}}, {}, 0x100, 1},
    {"JALR R5", immediate_form(kOpJalr, 5), 0x10, {{5, 0x100}}, {{31, 0x11}}, 0x100, 1},
    {"JALR R31 continues", immediate_form(kOpJalr, 31), 0x10, {{31, 0x500}}, {{31, 0x11}}, 0x11, 1},
    {"LW R1,R2,4", 0x8C410004, 0, {{2, kRam}}, {{1, 0x1234}}, 1, 2},
    {"LW from outside memory", 0x8C410004, 0, {{2, 0x00900000}}, {{1, 0xFFFFFFFF}}, 1, 2},
    {"LW to R0 counts its access", immediate_form(kOpLw, 2, 0, 4), 0, {{2, kRam}}, {}, 1, 2},
    {"LW negative offset", immediate_form(kOpLw, 2, 1, 0xFFFC), 0, {{2, kRam + 8}}, {{1, 0x1234}}, 1, 2},
    {"SW R1,R2,4 into RAM", 0xAC410004, 0, {{1, 0xCAFE}, {2, kRam}}, {}, 1, 2, kRam + 4, true, 0xCAFE},
    {"SW into the EPROM", 0xAC410004, 0, {{1, 0xBEEF}, {2, 1}}, {}, 1, 2, 5, true, 0xBEEF},
    {"SW outside memory is dropped", 0xAC410004, 0, {{1, 7}, {2, 0x00010000}}, {}, 1, 2, 0x00010004, true, 0xFFFFFFFF},
    {"SGTI R1,R2,-1 signed", immediate_form(kOpSgti, 2, 1, 0xFFFF), 0, {{1, 9}}, {{1, 1}}, 1, 1},
    {"SLTI R1,R2,-1 signed", immediate_form(kOpSlti, 2, 1, 0xFFFF), 0, {{1, 9}}, {{1, 0}}, 1, 1},
    {"SEQI equal", immediate_form(kOpSeqi, 2, 1, 5), 0, {{2, 5}}, {{1, 1}}, 1, 1},
    {"SEQI not equal", immediate_form(kOpSeqi, 2, 1, 5), 0, {{1, 9}, {2, 6}}, {{1, 0}}, 1, 1},
    {"SGEI equal", immediate_form(kOpSgei, 2, 1, 5), 0, {{2, 5}}, {{1, 1}}, 1, 1},
    {"SGEI below", immediate_form(kOpSgei, 2, 1, 5), 0, {{1, 9}, {2, 4}}, {{1, 0}}, 1, 1},
    {"SLTI below", immediate_form(kOpSlti, 2, 1, 5), 0, {{2, 0xFFFFFFFF}}, {{1, 1}}, 1, 1},
    {"SNEI different", immediate_form(kOpSnei, 2, 1, 5), 0, {{2, 4}}, {{1, 1}}, 1, 1},
    {"SNEI equal", immediate_form(kOpSnei, 2, 1, 5), 0, {{1, 9}, {2, 5}}, {{1, 0}}, 1, 1},
    {"SLEI equal", immediate_form(kOpSlei, 2, 1, 5), 0, {{2, 5}}, {{1, 1}}, 1, 1},
    {"SLEI above", immediate_form(kOpSlei, 2, 1, 5), 0, {{1, 9}, {2, 6}}, {{1, 0}}, 1, 1},
    {"SGTI greater", immediate_form(kOpSgti, 2, 1, 5), 0, {{2, 6}}, {{1, 1}}, 1, 1},
    {"ADD R0,R1,R2 keeps R0", register_form(kFnAdd, 1, 2, 0), 0, {{1, 1}, {2, 2}}, {}, 1, 1},
    {"ADDI R0,R1,5 keeps R0", immediate_form(kOpAddi, 1, 0, 5), 0, {{1, 1}}, {}, 1, 1},
    {"SEQI R0 keeps R0", immediate_form(kOpSeqi, 0, 0, 0), 0, {}, {}, 1, 1},
    {"SLLI R0 keeps R0", register_form(kFnSlli, 1, 0, 0, 1), 0, {{1, 1}}, {}, 1, 1},
    {"unloaded word $FFFFFFFF", 0xFFFFFFFF, 0, {{1, 1}}, {}, 1, 1},
    {"no-operation $C0000000", 0xC0000000, 0, {{1, 1}}, {}, 1, 1},
    {"opcode $18", 0x60000000, 0, {{1, 1}}, {}, 1, 1},
    {"opcode $1F", 0x7C210005, 0, {{1, 1}}, {}, 1, 1},
    {"function code $01", 0x00221801, 0, {{1, 1}, {2, 2}}, {}, 1, 1},
    {"function code $27", 0x00221827, 0, {{1, 1}, {2, 2}}, {}, 1, 1},
    {"a step in RAM", 0x2C01FFFF, kRam, {}, {{1, 0xFFFFFFFF}}, kRam + 1, 1},
    {"a step outside memory", 0, 0x00010000, {{1, 1}}, {}, 0x00010001, 1},
};

class CoreTest : public SimulatorTest {};

// Walks the table with a fresh machine for each row; the trace names the row that failed.
TEST_F(CoreTest, EachInstructionHasItsEffect) {
  for (const InstructionCase& c : kInstructionCases) {
    SCOPED_TRACE(c.what);
    // Both calls are needed: dlx_init clears registers and memory but leaves the pc and counters,
    // which dlx_reset sets to 0. They must come before the writes below, because dlx_init would
    // overwrite the program word and the $1234 that the load rows read from kRam + 4.
    tirrel::dlx_init();
    tirrel::dlx_reset();
    tirrel::mem_write(kRam + 4, 0x1234);
    tirrel::mem_write(c.pc, c.word);
    machine.pc = static_cast<std::int32_t>(c.pc);
    // Starts as 32 zeros, matching the registers after dlx_init, then follows the same values that
    // go into the machine.
    Word expected[32] = {};
    for (auto [r, v] : c.before) machine.reg[r] = expected[r] = v;
    for (auto [r, v] : c.changed) expected[r] = v;

    Step();

    for (unsigned r = 0; r < 32; ++r) EXPECT_EQ(machine.reg[r], expected[r]) << "R" << r;
    EXPECT_EQ(static_cast<Word>(machine.pc), c.pc_after);
    EXPECT_EQ(machine.steps, 1u);
    EXPECT_EQ(machine.busaccesses, c.bus_accesses);
    if (c.check_memory) {
      EXPECT_EQ(mem_read(c.check_address), c.check_value);
    }
  }
}

// Each half gives registers, memory, pc and counters values that differ from their cleared state,
// so both what a call clears and what it must keep are visible.
TEST_F(CoreTest, ResetAndInitTouchOnlyTheirOwnState) {
  machine.reg[5] = 9;
  machine.pc = 40;
  machine.steps = 3;
  machine.busaccesses = 4;
  tirrel::mem_write(7, 1);
  tirrel::dlx_reset();
  EXPECT_EQ(machine.reg[5], 9u);
  EXPECT_EQ(mem_read(7), 1u);
  EXPECT_EQ(machine.pc, 0);
  EXPECT_EQ(machine.steps, 0u);
  EXPECT_EQ(machine.busaccesses, 0u);

  // Set again because the reset above zeroed them; otherwise a dlx_init that cleared them would go
  // unnoticed.
  machine.pc = 40;
  machine.steps = 3;
  machine.busaccesses = 4;
  tirrel::dlx_init();
  EXPECT_EQ(machine.reg[5], 0u);
  EXPECT_EQ(mem_read(7), 0xFFFFFFFFu);
  EXPECT_EQ(mem_read(tirrel::kRamBase + tirrel::ramsize - 1), 0xFFFFFFFFu);
  EXPECT_EQ(machine.pc, 40);
  EXPECT_EQ(machine.steps, 3u);
  EXPECT_EQ(machine.busaccesses, 4u);
}

// The pc of 99 is stale on purpose: R1 can only become 7 if the reset sends the next fetch to
// address 0. The ir then holds the word just executed.
TEST_F(CoreTest, FirstStepAfterResetFetchesAddressZero) {
  Load(0, {0x2C010007});
  machine.pc = 99;
  tirrel::dlx_reset();
  Step();
  EXPECT_EQ(machine.reg[1], 7u);
  EXPECT_EQ(machine.ir, 0x2C010007u);
}

// Both counters are 32 bits wide, so adding one to $FFFFFFFF gives 0 without saturating.
TEST_F(CoreTest, CountersWrapAfterTwoToThe32) {
  machine.steps = 0xFFFFFFFF;
  machine.busaccesses = 0xFFFFFFFF;
  Step();
  EXPECT_EQ(machine.steps, 0u);
  EXPECT_EQ(machine.busaccesses, 0u);
}

}  // namespace
}  // namespace tirrel_test
