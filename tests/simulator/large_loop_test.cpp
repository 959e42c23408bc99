// The large memory loop (200,000 words with a load and a store in every
// six) compiled against the plain run loop: a run of 40 passes in the
// chunks of a few seeds, every register and counter compared after each
// chunk, every word of memory at the end, and the code cache's invariants
// after each chunk.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "../robustness/differential_run.h"
#include "../robustness/memory_loop.h"
#include "compiled/code_cache.h"
#include "machine/memory.h"
#include "machine/output.h"
#include "run_process.h"
#include "simulator_fixture.h"

namespace {

class LargeLoopTest : public tirrel_test::MemoryAndFolderTest {};

struct LoopCase {
  const char* name;
  robustness::MemoryLoopShape shape;
  std::uint64_t steps;
  std::uint64_t least_blocks;  // made in the compiled run
};

TEST_F(LargeLoopTest, TheLargeMemoryLoopRunsAlikeCompiledAndPlain) {
  const LoopCase cases[] = {
      // Block after block, much of the loop is compiled.
      {"200000 words", {200000, 64, 0}, 40 * 200000, 200000 / 2048},
      // Blocks are dropped by the stores; code that keeps rewriting
      // itself runs in the plain loop.
      {"200000 words storing into their own code", {200000, 64, 300}, 40 * 200000, 1},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_ + "/loop.cod";
    std::ofstream(path, std::ios::binary) << robustness::MemoryLoopCodeFile(c.shape);
    for (std::uint64_t seed : {1u, 2u}) {
      SCOPED_TRACE(testing::Message() << "chunks of seed " << seed);
      const std::uint64_t made = tirrel::code_cache.BlocksMade();
      EXPECT_EQ(robustness::CompareCompiledWithPlain(path, seed, c.steps), "");
      if (tirrel::code_cache.Enabled()) {
        EXPECT_GE(tirrel::code_cache.BlocksMade(), made + c.least_blocks);
      }
    }
  }
}

}  // namespace
