// The simulated memory costs nothing until it is used: start-up leaves the
// pages of the RAM untouched (every word still reads $FFFFFFFF), and only
// a program or command that writes the RAM makes it resident.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "run_process.h"
#include "sanitized.h"

namespace {

using testsupport::kSanitized;

struct MeasuredRun {
  testsupport::RunResult result;
  long peak_kb = 0;  // the largest resident set of the run
};

// Through peak_resident: a child of this test, which may have grown by the
// tests before it, would never show less than the test's own size.
MeasuredRun RunTirrel(const std::vector<std::string>& args, const std::string& script) {
  testsupport::RunOptions options;
  options.input = script;
  options.cwd = testsupport::MakeTempDir();
  const std::string figure = options.cwd + "/peak";
  std::vector<std::string> argv = {PEAK_RESIDENT_BIN, figure, TIRREL_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  MeasuredRun run{testsupport::Run(argv, options)};
  run.peak_kb = std::atol(testsupport::ReadFileBytes(figure).c_str());
  testsupport::RemoveTree(options.cwd);
  return run;
}

TEST(UntouchedMemoryTest, TheRamBecomesResidentOnlyWhenItIsWritten) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' shadow memory hides the figure";
  // The usage line: the program without its simulated memory.
  const MeasuredRun usage = RunTirrel({"-h"}, "");
  ASSERT_EQ(usage.result.exit_code, 0);
  const long program_kb = usage.peak_kb;
  // Start, show the last RAM words, quit: the 4.25 MB of EPROM and RAM
  // read $FFFFFFFF without being touched.
  const MeasuredRun idle = RunTirrel({}, "\nd $8FFFF0\nq\n");
  ASSERT_EQ(idle.result.exit_code, 0);
  EXPECT_NE(idle.result.out.find("Allocated 1048576 longwords (4096 KB) for simulation RAM.\n"),
            std::string::npos);
  EXPECT_NE(idle.result.out.find("$008ffffc: $ffffffff $ffffffff $ffffffff $ffffffff"), std::string::npos);
  const long idle_kb = idle.peak_kb;
  EXPECT_LT(idle_kb - program_kb, 2048) << "program " << program_kb << " KB, idle " << idle_kb << " KB";
  // Filling the whole RAM makes its 4096 KB resident (with nothing decoded,
  // hardly more); the other pages of a run vary by a few hundred KB from
  // run to run, hence the margin.
  const MeasuredRun filled = RunTirrel({}, "\nf 7\n$800000\n$8FFFFF\nq\n");
  ASSERT_EQ(filled.result.exit_code, 0);
  const long filled_kb = filled.peak_kb;
  EXPECT_GE(filled_kb - idle_kb, 4096 - 512) << "idle " << idle_kb << " KB, filled " << filled_kb << " KB";
}

}  // namespace
