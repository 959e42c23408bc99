// Under a limit on the address space the RAM keeps the size it can have on
// its own (also where its huge-page alignment would not fit beside it); the
// decoded entries of the fast run loop make do with less.
#include <gtest/gtest.h>

#include <string>

#include "run_process.h"
#include "sanitized.h"

namespace {

using testsupport::kSanitized;

// A countdown at the top of the RAM, run with r and with g.
const char* kTopOfRamCode =
    ".CODE\n0x008FFFF0\n0x00000004\n"
    "0x2C010005\n"   // ADDI R1 R0 5
    "0x2C21FFFF\n"   // loop: ADDI R1 R1 -1
    "0x1420FFFE\n"   // BNEZ R1 loop
    "0x1000FFFF\n";  // BEQZ R0 itself
const char* kScript = "\nj $8FFFF0\nr 7\nr 100\nj $8FFFF0\ng $8FFFF3\nq\n";

testsupport::RunResult RunTirrel(const std::string& dir, const std::string& limit_kb) {
  const std::string command = (limit_kb.empty() ? "" : "ulimit -v " + limit_kb + " && ") +
                              "exec \"$0\" top.cod";
  testsupport::RunOptions options;
  options.input = kScript;
  options.cwd = dir;
  return testsupport::Run({"/bin/sh", "-c", command, TIRREL_BIN}, options);
}

TEST(TightMemoryTest, RamKeepsItsFullSizeAndRunsAsWithoutALimit) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  const std::string dir = testsupport::MakeTempDir();
  testsupport::WriteFileBytes(dir + "/top.cod", kTopOfRamCode);
  const testsupport::RunResult free_run = RunTirrel(dir, "");
  ASSERT_EQ(free_run.exit_code, 0);
  for (const char* limit : {"20000", "16000", "10844"}) {
    SCOPED_TRACE(limit);
    const testsupport::RunResult tight = RunTirrel(dir, limit);
    EXPECT_EQ(tight.exit_code, 0);
    EXPECT_EQ(tight.err, "");
    EXPECT_NE(tight.out.find("Allocated 1048576 longwords (4096 KB) for simulation RAM.\n"),
              std::string::npos);
    EXPECT_EQ(tight.out, free_run.out);
  }
  testsupport::RemoveTree(dir);
}

}  // namespace
