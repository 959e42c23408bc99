// Small compiled loops at the places where a block's machine code has to
// be exact: loads of the EPROM's last words, pointer chasing through a
// load's own base register, and the steps left when a loop goes round.
// Each checks its result directly, beside the state of single steps.
#include <cstdint>
#include <vector>

#include "compiled/code_cache.h"
#include "machine_snapshot.h"
#include "run/run_loop.h"
#include "simulator_fixture.h"
#include "watchdog.h"

namespace tirrel_test {
namespace {

using namespace dlx;
using tirrel::machine;
using tirrel::mem_write;

const Word kRam = tirrel::kRamBase;
const Word kHaltWord = immediate_form(kOpBeqz, 0, 0, 0xFFFF);

class CompiledLoopsTest : public SimulatorTest {
 protected:
  void SetUp() override {
    SimulatorTest::SetUp();
    tirrel::code_cache.SetEnabled(true);
  }

  static void LoadAt(Word address, const std::vector<Word>& words) {
    for (Word w : words) mem_write(address++, w);
  }
  static void Steps(Word count) {
    for (Word i = 0; i < count; ++i) tirrel::Step();
  }
  // Runs until a halt, at most `cap` steps; whether it halted.
  static bool RunToHalt(Word cap) {
    bool halted = false;
    tirrel::RunSteps(cap, &halted);
    return halted;
  }
  static void ExpectCompiledRuns(std::uint64_t runs_before) {
    if (tirrel::code_cache.Enabled()) {
      EXPECT_GT(tirrel::code_cache.block_runs, runs_before);
    }
  }
};

// A word of the EPROM's end that no other word there has.
Word EpromEndWord(Word address) { return address * 2654435761u ^ 0x5A5A0000u; }

// A loop that adds up the EPROM's last 256 words, one a pass, reading the
// very last one on its final pass, then halts. It becomes hot and is
// compiled long before it reaches the end.
TEST_F(CompiledLoopsTest, ACompiledLoopAddsUpTheLastWordsOfTheEprom) {
  const Watchdog watchdog(0);  // a fixed case
  constexpr Word kWords = 256;
  const Word code = 0x100, first = tirrel::kEpromWords - kWords;
  Word sum = 0;
  for (Word a = first; a < tirrel::kEpromWords; ++a) {
    mem_write(a, EpromEndWord(a));
    sum += EpromEndWord(a);
  }
  LoadAt(code, {immediate_form(kOpLw, 1, 5, 0), register_form(kFnAdd, 6, 5, 6), immediate_form(kOpAddi, 1, 1, 1),
                immediate_form(kOpAddi, 2, 2, 0xFFFF), immediate_form(kOpBnez, 2, 0, 0xFFFB), kHaltWord});
  machine.pc = static_cast<std::int32_t>(code);
  machine.reg[1] = first;
  machine.reg[2] = kWords;
  const std::uint64_t runs = tirrel::code_cache.block_runs;
  ASSERT_TRUE(RunToHalt(100000));
  EXPECT_EQ(machine.reg[6], sum);
  EXPECT_EQ(machine.reg[1], tirrel::kEpromWords);
  EXPECT_EQ(machine.pc, static_cast<std::int32_t>(code + 5));
  EXPECT_EQ(machine.steps, kWords * 5 + 1);
  EXPECT_EQ(machine.busaccesses, kWords * 6 + 1);
  ExpectCompiledRuns(runs);
  EXPECT_EQ(tirrel::code_cache.CheckInvariants(), "");
}

// A list whose nodes hold the address of the next node and a value; one
// node lies in the EPROM, so that a load through a base register it just
// loaded must test the new address again.
struct Node {
  Word address, value;
};
const Node kList[] = {{kRam + 0x100, 3}, {kRam + 0x2000, 50}, {0x8000, 700}, {kRam + 0xFFFFE, 9000},
                      {kRam + 0x40, 110000}};
constexpr Word kListNodes = sizeof kList / sizeof kList[0];

void LoadList() {
  for (Word n = 0; n < kListNodes; ++n) {
    mem_write(kList[n].address, kList[(n + 1) % kListNodes].address);
    mem_write(kList[n].address + 1, kList[n].value);
  }
}

// Each pass takes the next node (LW R1 R1 0), then loads through the new
// R1: the pointer after it (LW R4 R1 0) and its value (LW R5 R1 1).
TEST_F(CompiledLoopsTest, CompiledPointerChasingLoadsThroughTheBaseItJustLoaded) {
  const Watchdog watchdog(0);  // a fixed case
  constexpr Word kPasses = 1000;
  const std::vector<Word> loop = {immediate_form(kOpLw, 1, 1, 0),         immediate_form(kOpLw, 1, 4, 0),
                                  immediate_form(kOpLw, 1, 5, 1),         register_form(kFnAdd, 6, 5, 6),
                                  register_form(kFnXor, 7, 4, 7),         immediate_form(kOpAddi, 2, 2, 0xFFFF),
                                  immediate_form(kOpBnez, 2, 0, 0xFFF9),  kHaltWord};
  for (Word code : {Word{0x200}, kRam + 0x400}) {
    SCOPED_TRACE(testing::Message() << std::hex << "code at " << code);
    auto prepare = [&] {
      tirrel::dlx_init();
      tirrel::dlx_reset();
      LoadList();
      LoadAt(code, loop);
      machine.pc = static_cast<std::int32_t>(code);
      machine.reg[1] = kList[0].address;
      machine.reg[2] = kPasses;
    };
    prepare();
    Steps(kPasses * 7 + 1);
    const MachineSnapshot reference = TakeSnapshot({});
    Word sum = 0, pointers = 0;
    for (Word pass = 0; pass < kPasses; ++pass) {
      sum += kList[(pass + 1) % kListNodes].value;
      pointers ^= kList[(pass + 2) % kListNodes].address;
    }
    EXPECT_EQ(machine.reg[5], kList[kPasses % kListNodes].value);
    EXPECT_EQ(machine.reg[6], sum);
    EXPECT_EQ(machine.reg[7], pointers);

    prepare();
    const std::uint64_t runs = tirrel::code_cache.block_runs;
    ASSERT_TRUE(RunToHalt(kPasses * 7 + 10));
    EXPECT_EQ(TakeSnapshot({}), reference);
    ExpectCompiledRuns(runs);
    EXPECT_EQ(tirrel::code_cache.CheckInvariants(), "");
  }
}

// A five-word loop that is a block of its own and goes round inside it:
// R1 counts passes, R2 counts down from 1000 and leaves the loop forward.
// Runs of every length near a multiple of the block's five steps must stop
// after exactly their steps; a block that went round, or was entered, with
// fewer than five steps left would count its steps below zero and run the
// loop to its end.
TEST_F(CompiledLoopsTest, ALoopGoesRoundInsideItsBlockOnlyWithAWholePassOfStepsLeft) {
  const Watchdog watchdog(0);  // a fixed case
  constexpr Word kPass = 5, kPasses = 1000;
  auto prepare = [] {
    tirrel::dlx_init();
    tirrel::dlx_reset();
    LoadAt(0x40, {immediate_form(kOpAddi, 1, 1, 1), immediate_form(kOpAddi, 3, 3, 2),
                  immediate_form(kOpAddi, 2, 2, 0xFFFF), immediate_form(kOpBeqz, 2, 0, 1),
                  immediate_form(kOpBeqz, 0, 0, 0xFFFB), kHaltWord});
    machine.pc = 0x40;
    machine.reg[2] = kPasses;
  };
  const Word warm_up = 1500;  // the loop's block is made
  for (Word length = kPass * 2 - 2; length <= kPass * 4 + 2; ++length) {
    SCOPED_TRACE(testing::Message() << "a run of " << length << " steps");
    for (Word start : {Word{0}, Word{1}, Word{3}}) {  // the run begins at another word of the loop
      prepare();
      Steps(warm_up + start);
      Steps(length);
      const MachineSnapshot reference = TakeSnapshot({});

      prepare();
      tirrel::RunSteps(warm_up);
      tirrel::RunSteps(start);
      const std::uint64_t runs = tirrel::code_cache.block_runs;
      tirrel::RunSteps(length);
      EXPECT_EQ(machine.steps, warm_up + start + length);
      EXPECT_EQ(machine.reg[1], (warm_up + start + length + kPass - 1) / kPass);  // R1 counts at a pass's first step
      EXPECT_EQ(TakeSnapshot({}), reference);
      if (start == 0) ExpectCompiledRuns(runs);
    }
  }
}

struct BaseCase {
  const char* name;
  Word code;
  Word base;             // R9: the base that no step writes
  Word store_at;         // the offset of the store of R4
  bool fails_on_entry;   // the block's test on entry fails: it is compiled again
};

// A loop whose loads and stores go through R9, which no step writes: its
// block tests R9 once as it is entered. Where R9 reaches words outside
// the RAM, or a page with code (here the loop's own, whose ADDI R6 at
// word 9 it rewrites), the test fails and the block is made again testing each
// access; either way the state is that of single steps.
TEST_F(CompiledLoopsTest, AccessesThroughABaseThatNoStepWritesAreTestedOnEntry) {
  const Watchdog watchdog(0);  // fixed cases
  const Word ram_end = kRam + tirrel::ramsize;
  const BaseCase cases[] = {
      {"RAM data", 0x100, kRam + 0x2000, 9, false},
      {"RAM data, code in the RAM", kRam + 0x100, kRam + 0x2000, 9, false},
      {"the RAM's last words and past them", 0x100, ram_end - 2, 9, true},
      {"EPROM data", 0x100, 0x3000, 9, true},
      {"the loop's own page", kRam + 0x140, kRam + 0x100, 0x40 + 9, true},
  };
  for (const BaseCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto prepare = [&] {
      tirrel::dlx_init();
      tirrel::dlx_reset();
      // Words 0 to 3 from R9: loaded, added to, stored.
      LoadAt(c.code, {immediate_form(kOpLw, 9, 5, 0), register_form(kFnAdd, 5, 2, 5), immediate_form(kOpSw, 9, 5, 1),
                      immediate_form(kOpLw, 9, 7, 3), register_form(kFnXor, 7, 5, 7), immediate_form(kOpSw, 9, 7, 2),
                      immediate_form(kOpSw, 9, 4, c.store_at), immediate_form(kOpAddi, 6, 6, 0),
                      immediate_form(kOpAddi, 2, 2, 0xFFFF), immediate_form(kOpAddi, 6, 6, 1),
                      immediate_form(kOpBnez, 2, 0, 0xFFF5), kHaltWord});
      machine.pc = static_cast<std::int32_t>(c.code);
      machine.reg[2] = 2000;
      machine.reg[4] = immediate_form(kOpAddi, 6, 6, 5);
      machine.reg[9] = c.base;
    };
    prepare();
    Steps(2000 * 11 + 1);
    const MachineSnapshot reference = TakeSnapshot({{c.base, 12}, {c.code, 12}});
    const bool rewrites = c.base + c.store_at == c.code + 9;
    EXPECT_EQ(machine.reg[6], rewrites ? 2000u * 5 : 2000u);  // the store comes before the ADDI in every pass

    prepare();
    const std::uint64_t failed = tirrel::code_cache.EntryTestsFailed();
    const std::uint64_t runs = tirrel::code_cache.block_runs;
    ASSERT_TRUE(RunToHalt(2000 * 11 + 10));
    EXPECT_EQ(TakeSnapshot({{c.base, 12}, {c.code, 12}}), reference);
    EXPECT_EQ(tirrel::code_cache.CheckInvariants(), "");
    if (tirrel::code_cache.Enabled()) {
      EXPECT_EQ(tirrel::code_cache.EntryTestsFailed() > failed, c.fails_on_entry);
      if (!rewrites) {
        EXPECT_GT(tirrel::code_cache.block_runs, runs);
      }
    }
  }
}

}  // namespace
}  // namespace tirrel_test
