// Loops that walk a base through memory, compiled against the plain run
// loop: programs of random loads, stores, arithmetic and counts up of the
// base, their walks starting at each place where the memory map changes
// (into the RAM's end, from below the RAM, off the EPROM's end, into their
// own code in the RAM), run in the chunks of their seed; every register and
// counter is compared after each chunk, every word of memory at the end,
// and the code cache's invariants after each chunk.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "../robustness/differential_run.h"
#include "../robustness/walking_loop_program.h"
#include "compiled/code_cache.h"
#include "machine/memory.h"
#include "machine/output.h"
#include "run_process.h"

namespace {

class WalkingLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tirrel::CaptureOutput(&messages_);
    ASSERT_TRUE(tirrel::InitMem());
    tirrel::CaptureOutput(nullptr);
    dir_ = testsupport::MakeTempDir();
  }
  void TearDown() override {
    tirrel::FreeMem();
    testsupport::RemoveTree(dir_);
  }

  std::string dir_;

 private:
  std::string messages_;
};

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

}  // namespace
