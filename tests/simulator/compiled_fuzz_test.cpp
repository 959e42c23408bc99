// Generated machine programs run long, compiled and in the plain run loop,
// in the same chunks (tests/robustness/differential_run.h): any difference
// in registers, pc, counters, stops or memory fails with the program saved.
//
// The batches below run with every ctest; tools/fuzz --program compiled
// runs batch 0 for any seed and count with the variables of the other
// robustness batches (DLX_FUZZ_SEED, DLX_FUZZ_FIRST, DLX_FUZZ_COUNT,
// DLX_FUZZ_OUT, DLX_FUZZ_MAX_FAILURES, DLX_FUZZ_PROGRESS) and
//   DLX_FUZZ_STEPS         steps of each run (default 1048576)
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "../robustness/differential_run.h"
#include "../robustness/machine_program_generator.h"
#include "../robustness/random.h"
#include "machine/memory.h"
#include "machine/output.h"
#include "run_process.h"

namespace {

constexpr int kBatches = 2;
constexpr std::uint64_t kCasesPerBatch = 40;
constexpr std::uint64_t kCompiledStream = 3;

std::uint64_t EnvNumber(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtoull(text, nullptr, 0) : fallback;
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class CompiledFuzz : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    tirrel::CaptureOutput(&messages_);
    ASSERT_TRUE(tirrel::InitMem());
    tirrel::CaptureOutput(nullptr);
  }
  void TearDown() override { tirrel::FreeMem(); }

 private:
  std::string messages_;
};

TEST_P(CompiledFuzz, GeneratedProgramsRunAlikeCompiledAndPlain) {
  const std::uint64_t seed = EnvNumber("DLX_FUZZ_SEED", 1);
  const std::uint64_t count = EnvNumber("DLX_FUZZ_COUNT", kCasesPerBatch);
  const std::uint64_t first = EnvNumber("DLX_FUZZ_FIRST", 0) + GetParam() * count;
  const std::uint64_t steps = EnvNumber("DLX_FUZZ_STEPS", robustness::kDifferentialSteps);
  const std::uint64_t max_failures = EnvNumber("DLX_FUZZ_MAX_FAILURES", 5);
  const std::uint64_t progress = EnvNumber("DLX_FUZZ_PROGRESS", 0);
  const char* out = std::getenv("DLX_FUZZ_OUT");
  const std::string dir = out ? out : testsupport::MakeTempDir();
  const std::string scratch = dir + "/compiled-" + std::to_string(first) + ".cod";
  std::uint64_t failures = 0;
  const std::uint64_t blocks_before = tirrel::CompiledBlocksMade();
  for (std::uint64_t index = first; index < first + count && failures < max_failures; ++index) {
    if (progress && index > first && (index - first) % progress == 0) {
      std::cout << "compiled: case " << index << "\n" << std::flush;
    }
    robustness::Rng rng = robustness::Rng::ForCase(seed, kCompiledStream, index);
    const std::string code_file = robustness::MachineProgramMaker(rng).MakeCodeFile();
    WriteText(scratch, code_file);
    const std::string difference = robustness::CompareCompiledWithPlain(scratch, rng.Next(), steps);
    if (difference.empty()) continue;
    ++failures;
    const std::string kept = dir + "/compiled-seed" + std::to_string(seed) + "-case" + std::to_string(index) + ".cod";
    WriteText(kept, code_file);
    ADD_FAILURE() << "seed " << seed << " case " << index << ": compiled and plain runs differ "
                  << difference << "\nprogram: " << kept << "\nagain: tools/fuzz --program compiled --steps " << steps << " --seed "
                  << seed << " --first " << index << " --count 1";
  }
  std::remove(scratch.c_str());
  // The comparison means something only where blocks were made.
  if (tirrel::CompilerEnabled() && count >= 10) {
    EXPECT_GT(tirrel::CompiledBlocksMade(), blocks_before + count);
  }
  if (!out && failures == 0) testsupport::RemoveTree(dir);
}

INSTANTIATE_TEST_SUITE_P(Batches, CompiledFuzz, ::testing::Range(0, kBatches));

}  // namespace
