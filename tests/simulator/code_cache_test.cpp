// The code cache's bookkeeping of which compiled blocks were made from
// which words: blocks that share words, blocks across a page boundary,
// and the code area the blocks run from.
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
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
  const Watchdog watchdog(0);  // fixed cases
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

// A loop across the boundary of two pages (at word 8 of it), whose one
// block holds words of both. Its store goes to R9 + 12: a data word while
// R9 points there, else the word past the boundary. Stored by the loop
// (a compiled store) or from outside (mem_write), the new word must run.
std::vector<Word> LoopAcrossAPage() {
  return {
      immediate_form(kOpAddi, 1, 1, 1),       // 0
      immediate_form(kOpAddi, 1, 1, 1),       // 1
      immediate_form(kOpSw, 9, 4, 12),        // 2: over word 12, or data
      immediate_form(kOpAddi, 3, 3, 1),       // 3
      immediate_form(kOpAddi, 3, 3, 1),       // 4
      immediate_form(kOpAddi, 3, 3, 1),       // 5
      immediate_form(kOpAddi, 3, 3, 1),       // 6
      immediate_form(kOpAddi, 3, 3, 1),       // 7
      immediate_form(kOpAddi, 6, 6, 1),       // 8: the next page
      immediate_form(kOpAddi, 6, 6, 1),       // 9
      immediate_form(kOpAddi, 6, 6, 1),       // 10
      immediate_form(kOpAddi, 6, 6, 1),       // 11
      immediate_form(kOpAddi, 5, 5, 1),       // 12: rewritten
      immediate_form(kOpAddi, 2, 2, 0xFFFF),  // 13
      immediate_form(kOpBnez, 2, 0, 0xFFF1),  // 14: to 0
      immediate_form(kOpBeqz, 0, 0, 0xFFFF),  // 15: halt
  };
}

struct PageCase {
  const char* name;
  Word base;        // 8 words before a page boundary
  bool by_the_loop;  // else by mem_write
};

TEST_F(CodeCacheTest, AStorePastAPageBoundaryDropsTheBlockThatCrossesIt) {
  if (!tirrel::code_cache.Enabled()) GTEST_SKIP() << "no block compiler on this host";
  const Watchdog watchdog(0);  // fixed cases
  const PageCase cases[] = {{"EPROM, by the loop", 0x2F8, true},
                            {"EPROM, by mem_write", 0x2F8, false},
                            {"RAM, by the loop", kRam + 0x3F8, true},
                            {"RAM, by mem_write", kRam + 0x3F8, false}};
  const Word add_seven = immediate_form(kOpAddi, 5, 5, 7);
  const Word warm_up = 2000, more = 2000;
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Word> loop = LoopAcrossAPage();
    auto prepare = [&] {
      tirrel::dlx_init();
      tirrel::dlx_reset();
      for (Word a = 0; a < loop.size(); ++a) mem_write(c.base + a, loop[a]);
      machine.pc = static_cast<std::int32_t>(c.base);
      machine.reg[2] = 100000;
      machine.reg[4] = add_seven;
      machine.reg[9] = kRam + 0x8000;
    };
    auto store = [&] {
      if (c.by_the_loop) {
        machine.reg[9] = c.base;
      } else {
        mem_write(c.base + 12, add_seven);
      }
    };
    prepare();
    Steps(warm_up);
    store();
    Steps(more);
    const MachineSnapshot reference = TakeSnapshot({{c.base, 16}});

    prepare();
    tirrel::RunSteps(warm_up);
    ASSERT_EQ(tirrel::code_cache.LiveBlocks(), 1u) << "the fixture no longer makes one block";
    ASSERT_EQ(tirrel::code_cache.BlocksAt(c.base), 1u);
    ASSERT_EQ(tirrel::code_cache.BlocksAt(c.base + 12), 1u) << "the block no longer crosses the page";
    ExpectInvariantsHold();
    store();
    for (Word done = 0; done < more; done += 250) {
      tirrel::RunSteps(250);
      ExpectInvariantsHold();
    }
    EXPECT_EQ(TakeSnapshot({{c.base, 16}}), reference);
  }
}

// A long straight loop of `words` words from `base`, run for ever: each
// block of it needs room in the code area.
void LoadStraightLoop(Word base, Word words) {
  for (Word n = 0; n + 1 < words; ++n) {
    const unsigned a = 1 + n % 7, b = 1 + (n * 3 + 1) % 7;
    mem_write(base + n, n % 3 ? register_form(kFnAdd, a, b, a) : immediate_form(kOpAddi, b, a, n % 89 + 1));
  }
  mem_write(base + words - 1, immediate_form(kOpJr, 29));
  machine.pc = static_cast<std::int32_t>(base);
  machine.reg[29] = base;
}

// The process's mappings as /proc/self/maps lists them: permissions and
// the path (empty for anonymous memory) of each.
struct Mapping {
  std::uintptr_t from, to;
  std::string permissions, path;
};
std::vector<Mapping> OwnMappings() {
  std::vector<Mapping> mappings;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    std::istringstream fields(line);
    std::string range, offset, device, inode;
    Mapping m;
    fields >> range >> m.permissions >> offset >> device >> inode;
    std::getline(fields >> std::ws, m.path);
    m.from = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
    m.to = std::stoull(range.substr(range.find('-') + 1), nullptr, 16);
    mappings.push_back(m);
  }
  return mappings;
}

// Executable memory without a file behind it: the code area.
std::size_t AnonymousExecutableBytes(const std::vector<Mapping>& mappings) {
  std::size_t bytes = 0;
  for (const Mapping& m : mappings) {
    if (m.permissions[2] == 'x' && m.path.empty()) bytes += m.to - m.from;
  }
  return bytes;
}

// While hot code is compiled, dropped and compiled again in an area of
// 16 KB, no page of the process is writable and executable at once, the
// executable pages of the area never pass 16 KB, and the area's use stays
// below its limit.
TEST_F(CodeCacheTest, TheCodeAreaIsNeverWritableAndExecutableAndStaysWithinItsLimit) {
  if (!tirrel::code_cache.Enabled()) GTEST_SKIP() << "no block compiler on this host";
  const Watchdog watchdog(0);  // a fixed case
  constexpr std::size_t kLimit = std::size_t{16} << 10;
  tirrel::code_cache.SetCodeAreaLimit(kLimit);
  LoadStraightLoop(kRam + 0x1000, 20000);
  const std::uint64_t flushes = tirrel::code_cache.AreaFlushes();
  for (int chunk = 0; chunk < 40; ++chunk) {
    SCOPED_TRACE(testing::Message() << "chunk " << chunk);
    tirrel::RunSteps(25000);
    const std::vector<Mapping> mappings = OwnMappings();
    ASSERT_FALSE(mappings.empty());
    for (const Mapping& m : mappings) {
      EXPECT_FALSE(m.permissions[1] == 'w' && m.permissions[2] == 'x') << std::hex << m.from << " " << m.path;
    }
    EXPECT_LE(AnonymousExecutableBytes(mappings), kLimit);
    EXPECT_LE(tirrel::code_cache.CodeAreaUsed(), kLimit);
    ExpectInvariantsHold();
    if (HasFailure()) break;
  }
  EXPECT_GT(tirrel::code_cache.AreaFlushes(), flushes);
  EXPECT_GT(tirrel::code_cache.LiveBlocks(), 0u);
}

}  // namespace
}  // namespace tirrel_test
