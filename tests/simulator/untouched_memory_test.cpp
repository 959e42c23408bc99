// The simulated memory costs nothing until it is used: start-up leaves the
// pages of the RAM untouched (every word still reads $FFFFFFFF), and only
// a program or command that writes the RAM makes it resident.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "run_process.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The largest resident set of the children waited for so far, in KB.
long LargestChildKb() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_maxrss;
}

testsupport::RunResult RunTirrel(const std::vector<std::string>& args, const std::string& script) {
  testsupport::RunOptions options;
  options.input = script;
  options.cwd = testsupport::MakeTempDir();
  std::vector<std::string> argv = {TIRREL_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  testsupport::RunResult result = testsupport::Run(argv, options);
  testsupport::RemoveTree(options.cwd);
  return result;
}

// Only the largest resident set of all children so far can be read, so the
// runs go from the smallest to the largest.
TEST(UntouchedMemoryTest, TheRamBecomesResidentOnlyWhenItIsWritten) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' shadow memory hides the figure";
  // The usage line: the program without its simulated memory.
  ASSERT_EQ(RunTirrel({"-h"}, "").exit_code, 0);
  const long program_kb = LargestChildKb();
  // Start, show the last RAM words, quit: the 4.25 MB of EPROM and RAM
  // read $FFFFFFFF without being touched.
  const testsupport::RunResult idle = RunTirrel({}, "\nd $8FFFF0\nq\n");
  ASSERT_EQ(idle.exit_code, 0);
  EXPECT_NE(idle.out.find("Allocated 1048576 longwords (4096 KB) for simulation RAM.\n"),
            std::string::npos);
  EXPECT_NE(idle.out.find("$008ffffc: $ffffffff $ffffffff $ffffffff $ffffffff"), std::string::npos);
  const long idle_kb = LargestChildKb();
  EXPECT_LT(idle_kb - program_kb, 2048) << "program " << program_kb << " KB, idle " << idle_kb << " KB";
  // Filling the whole RAM makes it resident.
  ASSERT_EQ(RunTirrel({}, "\nf 7\n$800000\n$8FFFFF\nq\n").exit_code, 0);
  const long filled_kb = LargestChildKb();
  EXPECT_GE(filled_kb - idle_kb, 4096) << "idle " << idle_kb << " KB, filled " << filled_kb << " KB";
}

}  // namespace
