// Loops that walk a base through memory, compiled against the plain run
// loop: programs of random loads, stores, arithmetic and counts up of the
// base, their walks starting at each place where the memory map changes
// (into the RAM's end, from below the RAM, off the EPROM's end, into their
// own code in the RAM), run in the chunks of their seed; every register and
// counter is compared after each chunk, every word of memory at the end,
// and the code cache's invariants after each chunk.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../robustness/differential_run.h"
#include "../robustness/walking_loop_program.h"
#include "compiled/code_cache.h"
#include "dlx.h"
#include "machine/memory.h"
#include "machine/output.h"
#include "run_process.h"
#include "simulator_fixture.h"

namespace {

class WalkingLoopTest : public tirrel_test::MemoryAndFolderTest {};

TEST_F(WalkingLoopTest, LoopsThatWalkABaseRunAlikeCompiledAndPlain) {
  const std::string path = dir_ + "/walk.cod";
  for (robustness::WalkStart start : robustness::kWalkStarts) {
    for (std::uint64_t seed = 1; seed <= 60; ++seed) {
      SCOPED_TRACE(testing::Message() << "walk start " << static_cast<int>(start) << ", seed " << seed);
      std::ofstream(path, std::ios::binary) << robustness::WalkingLoopCodeFile(seed, start);
      EXPECT_EQ(robustness::CompareCompiledWithPlain(path, seed, 300000), "");
    }
  }
}

// The benchmark's loop with steps before its load: the last chunk stops
// the run at each step of a pass after the compiled loop left it, so that
// every register it leaves is compared where the next steps do not write
// it again at once.
TEST_F(WalkingLoopTest, ARunStopsAfterTheWalkingLoopWithEveryRegisterAsPlainRunsDo) {
  using namespace dlx;
  const std::string path = dir_ + "/walk.cod";
  std::vector<Word> words = {immediate_form(kOpAddi, 0, 2, 0x80)};  // R2 := the RAM's first word
  for (int i = 0; i < 16; ++i) words.push_back(register_form(kFnSlli, 2, 0, 2, kShiftByOne));
  words.push_back(immediate_form(kOpAddi, 0, 1, 3000));  // outer passes
  const Word outer = static_cast<Word>(words.size());
  for (Word w : {immediate_form(kOpAddi, 0, 3, 64), immediate_form(kOpAddi, 2, 4, 0)}) words.push_back(w);
  const Word inner = static_cast<Word>(words.size());
  // Eight steps before the load: more than the steps the outer loop adds
  // to the block, so that a run can stop before the load after the
  // compiled loop left for want of steps.
  for (int i = 0; i < 8; ++i) words.push_back(immediate_form(kOpAddi, 6, 6, 1));
  for (Word w : {immediate_form(kOpLw, 4, 5, 0), register_form(kFnAdd, 5, 1, 5), immediate_form(kOpSw, 4, 5, 0),
                 immediate_form(kOpAddi, 4, 4, 1), immediate_form(kOpAddi, 3, 3, 0xFFFF)}) {
    words.push_back(w);
  }
  words.push_back(immediate_form(kOpBnez, 3, 0, (inner - static_cast<Word>(words.size()) - 1) & 0xFFFF));
  words.push_back(register_form(kFnXor, 6, 5, 6));
  words.push_back(immediate_form(kOpAddi, 1, 1, 0xFFFF));
  words.push_back(immediate_form(kOpBnez, 1, 0, (outer - static_cast<Word>(words.size()) - 1) & 0xFFFF));
  words.push_back(immediate_form(kOpBeqz, 0, 0, 0xFFFF));
  std::string text = ".CODE\n0x00000000\n";
  char line[16];
  std::snprintf(line, sizeof line, "0x%08X\n", static_cast<unsigned>(words.size()));
  text += line;
  for (Word w : words) {
    std::snprintf(line, sizeof line, "0x%08X\n", w);
    text += line;
  }
  std::ofstream(path, std::ios::binary) << text;
  // The first chunk runs the 32 outer passes (about 840 steps each) that
  // make the outer loop's block, which holds the walking loop, and more.
  for (std::uint32_t last = 1; last <= 40; ++last) {
    SCOPED_TRACE(testing::Message() << "a last chunk of " << last << " steps");
    const std::vector<robustness::Chunk> chunks = {{robustness::ChunkKind::kPlain, 100000, 0},
                                                   {robustness::ChunkKind::kPlain, 3000 + last, 0}};
    const robustness::RunRecord compiled = robustness::RunInChunks(path, chunks, true);
    const robustness::RunRecord plain = robustness::RunInChunks(path, chunks, false);
    EXPECT_EQ(robustness::FirstDifference(compiled, plain, chunks), "");
  }
}

// Short chunks stop the run right after the compiled loop left at each of
// its ways out, where a register it left wrong would show.
TEST_F(WalkingLoopTest, LoopsThatWalkABaseLeaveEveryRegisterAsPlainRunsDo) {
  const std::string path = dir_ + "/walk.cod";
  std::vector<robustness::Chunk> chunks;
  for (std::uint32_t i = 0, sum = 0; sum < 100000; ++i) {
    chunks.push_back({robustness::ChunkKind::kPlain, 1 + (i * 7919u) % 150, 0});
    sum += chunks.back().steps;
  }
  for (robustness::WalkStart start : robustness::kWalkStarts) {
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
      SCOPED_TRACE(testing::Message() << "walk start " << static_cast<int>(start) << ", seed " << seed);
      std::ofstream(path, std::ios::binary) << robustness::WalkingLoopCodeFile(seed, start);
      const robustness::RunRecord compiled = robustness::RunInChunks(path, chunks, true);
      const robustness::RunRecord plain = robustness::RunInChunks(path, chunks, false);
      EXPECT_EQ(robustness::FirstDifference(compiled, plain, chunks), "");
    }
  }
}

}  // namespace
