// The code cache's bookkeeping of which compiled blocks were made from
// which words: blocks that share words, blocks across a page boundary,
// and the code area the blocks run from.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "compiled/code_cache.h"
#include "machine_snapshot.h"
#include "run/run_loop.h"
#include "simulator_fixture.h"

namespace tirrel_test {
namespace {

using namespace dlx;
using tirrel::machine;
using tirrel::mem_write;

const Word kRam = tirrel::kRamBase;

class CodeCacheTest : public SimulatorTest {
 protected:
  void SetUp() override {
    SimulatorTest::SetUp();
    tirrel::code_cache.SetEnabled(true);
  }
  void TearDown() override {
    tirrel::code_cache.SetCodeAreaLimit(SIZE_MAX);
    SimulatorTest::TearDown();
  }

  static void Steps(Word count) {
    for (Word i = 0; i < count; ++i) tirrel::Step();
  }
  static void ExpectInvariantsHold() { EXPECT_EQ(tirrel::code_cache.CheckInvariants(), ""); }
};

// An outer loop around an inner one. The inner loop (from word 3) is
// compiled first and runs to the halt at the end; the outer loop's block
// (from word 0) runs through the inner loop's start and ends three words
// later at its tenth register. So words 3 to 7 belong to both blocks,
// words 8 to 12 to the inner one only.
std::vector<Word> NestedLoops() {
  return {
      immediate_form(kOpAddi, 2, 2, 0xFFFF),  // 0: outer count
      immediate_form(kOpAddi, 21, 21, 1),     // 1
      immediate_form(kOpAddi, 0, 9, 3),       // 2: three inner passes
      immediate_form(kOpAddi, 1, 1, 1),       // 3: inner loop
      immediate_form(kOpAddi, 3, 3, 1),       // 4
      immediate_form(kOpAddi, 4, 4, 1),       // 5: rewritten below
      immediate_form(kOpAddi, 5, 5, 1),       // 6
      immediate_form(kOpAddi, 6, 6, 1),       // 7
      immediate_form(kOpAddi, 7, 7, 1),       // 8: the outer block's tenth register
      immediate_form(kOpAddi, 9, 9, 0xFFFF),  // 9
      immediate_form(kOpBnez, 9, 0, 0xFFF8),  // 10: to 3
      immediate_form(kOpBnez, 2, 0, 0xFFF4),  // 11: to 0
      immediate_form(kOpBeqz, 0, 0, 0xFFFF),  // 12: halt
  };
}

struct OverlapCase {
  const char* name;
  Word base;
};

// Of two live blocks that share words, one is dropped by a store into a
// word of its own: the other stays, and a later store into a shared word
// must drop it too, or it runs the old word.
TEST_F(CodeCacheTest, AfterOneOfTwoOverlappingBlocksIsDroppedTheOtherNeverRunsStaleCode) {
  if (!tirrel::code_cache.Enabled()) GTEST_SKIP() << "no block compiler on this host";
  const OverlapCase cases[] = {{"in the EPROM", 0x40}, {"in the RAM", kRam + 0x40}};
  const Word warm_up = 3000, more = 3000;
  for (const OverlapCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Word> program = NestedLoops();
    auto prepare = [&] {
      tirrel::dlx_init();
      tirrel::dlx_reset();
      for (Word a = 0; a < program.size(); ++a) mem_write(c.base + a, program[a]);
      machine.pc = static_cast<std::int32_t>(c.base);
      machine.reg[2] = 1000;
    };
    // Rewrites an inner-only word with itself, then a shared word with
    // another increment.
    auto rewrite = [&] {
      mem_write(c.base + 9, program[9]);
      mem_write(c.base + 5, immediate_form(kOpAddi, 4, 4, 7));
    };
    prepare();
    Steps(warm_up);
    rewrite();
    Steps(more);
    const MachineSnapshot reference = TakeSnapshot({{c.base, 13}});

    prepare();
    tirrel::RunSteps(warm_up);
    ASSERT_EQ(tirrel::code_cache.BlocksAt(c.base + 5), 2u) << "the fixture no longer makes overlapping blocks";
    ASSERT_EQ(tirrel::code_cache.BlocksAt(c.base + 9), 1u);
    ExpectInvariantsHold();
    mem_write(c.base + 9, program[9]);
    EXPECT_EQ(tirrel::code_cache.BlocksAt(c.base + 5), 1u);
    ExpectInvariantsHold();
    mem_write(c.base + 5, immediate_form(kOpAddi, 4, 4, 7));
    EXPECT_EQ(tirrel::code_cache.BlocksAt(c.base + 5), 0u);
    ExpectInvariantsHold();
    tirrel::RunSteps(more);
    EXPECT_EQ(TakeSnapshot({{c.base, 13}}), reference);
    ExpectInvariantsHold();
  }
}

}  // namespace
}  // namespace tirrel_test
