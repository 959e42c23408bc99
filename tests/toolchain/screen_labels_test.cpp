// The screen with a label list (tirrel --labels FILE CODE-FILE), fed its
// commands through a pipe: every address and value a command takes may
// be a name, NAME+N or NAME-N. Without --labels the screen stays as it
// was, where a name reads as 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch_fixture.h"
#include "batch_support.h"
#include "run_process.h"

namespace {

using batchtest::BatchRun;

class ScreenLabels : public BatchRun {
 protected:
  // The command loop with `args`, fed the Return of the start-up, then
  // `commands` and q.
  testsupport::RunResult Screen(std::vector<std::string> args, const std::string& commands) const {
    args.insert(args.begin(), TIRREL_BIN);
    testsupport::RunOptions options;
    options.cwd = dir_;
    options.input = "\n" + commands + "q\n";
    options.timeout_seconds = 60;
    return testsupport::Run(args, options);
  }

  static bool Holds(const std::string& out, const std::string& text) {
    return out.find(text) != std::string::npos;
  }
};

// count.lab: start 0, loop 1, done 3; the program counts R1 down from 5.
TEST_F(ScreenLabels, EveryAddressAndValueTakesANameWithALabelList) {
  const struct {
    const char* commands;
    std::string shown;        // a line the run writes, with the address the name stood for
    std::uint32_t pc;         // on the last screen
    std::uint32_t window;     // the memory window's first address
    std::uint32_t r5;
  } cases[] = {
      {"g done\n", "Running until PC=$00000003...", 3, 0x800000, 0},
      {"j done-1\n", "", 2, 0x800000, 0},
      {"j loop+$1\n", "", 2, 0x800000, 0},
      {"d done+$7FFFFD\n", "", 0, 0x800000, 0},
      {"d loop\n", "", 0, 1, 0},
      {"s R5\nloop+1\n", "", 0, 0x800000, 2},
      {"p done\n", "Conversion: 3 = $3 ($00000003)", 0, 0x800000, 0},
      {"p done-4\n", "Conversion: -1 = $ffff ($ffffffff)", 0, 0x800000, 0},
      // A number stays a number; a name the list lacks reads as 0.
      {"j 2\ng $3\n", "Running until PC=$00000003...", 3, 0x800000, 0},
      {"j 2\nj nowhere\n", "", 0, 0x800000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commands);
    auto run = Screen({"--labels", "count.lab", "count.cod"}, c.commands);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    if (!c.shown.empty()) {
      EXPECT_TRUE(Holds(run.out, c.shown)) << run.out;
    }
    const batchtest::Fields screen = batchtest::ParseLastScreen(run.out);
    EXPECT_EQ(screen.pc, c.pc);
    ASSERT_FALSE(screen.memory.empty());
    EXPECT_EQ(screen.memory[0].address, c.window);
    EXPECT_EQ(screen.registers[5], c.r5);
  }
  // The fill dialogue: its value, start and end.
  auto fill = Screen({"--labels=count.lab", "count.cod"},
                     "f done\nstart+$800000\nloop+$800000\nd start+$800000\n");
  EXPECT_EQ(fill.exit_code, 0);
  const batchtest::Fields filled = batchtest::ParseLastScreen(fill.out);
  ASSERT_FALSE(filled.memory.empty());
  EXPECT_EQ(filled.memory[0].address, 0x800000u);
  ASSERT_GE(filled.memory[0].words.size(), 4u);
  EXPECT_EQ(std::vector<std::uint32_t>(filled.memory[0].words.begin(),
                                       filled.memory[0].words.begin() + 4),
            (std::vector<std::uint32_t>{3, 3, 0xffffffff, 0xffffffff}));
}

// The same numbers give the same bytes with and without a label list, and
// without one a name reads as 0, as it always did.
TEST_F(ScreenLabels, WithoutALabelListTheScreenIsAsItWas) {
  const std::string numbers = "g 3\nj 2\nd $800000\ns R5\n2\np 3\nr 4\nn 2\nf 7\n$800001\n+2\n";
  const auto plain = Screen({"count.cod"}, numbers);
  const auto with_labels = Screen({"--labels", "count.lab", "count.cod"}, numbers);
  EXPECT_EQ(plain.exit_code, 0);
  EXPECT_EQ(with_labels.out, plain.out);

  const auto names = Screen({"count.cod"}, "g done\nj done-1\nd loop\np done\n");
  const auto zeros = Screen({"count.cod"}, "g 0\nj 0\nd 0\np 0\n");
  EXPECT_EQ(names.exit_code, 0);
  EXPECT_EQ(names.out, zeros.out);
  EXPECT_TRUE(Holds(names.out, "Running until PC=$00000000...")) << names.out;
}

// A label list that cannot be read is told before the Return prompt, as a
// code file that cannot be loaded is, and the screen goes on without names.
// A command line the screen does not take stays a wrong batch line.
TEST_F(ScreenLabels, AListThatCannotBeReadIsToldAndTheScreenGoesOn) {
  const struct {
    std::vector<std::string> args;
    std::string told;
  } cases[] = {
      {{"--labels", "count.s", "count.cod"}, "File <count.s> not a label list.\n"},
      {{"--labels", "missing.lab", "count.cod"}, "Cannot open file \"missing.lab\".\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.told);
    auto run = Screen(c.args, "g done\n");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(Holds(run.out, batchtest::kLoadedCount + c.told + "\nPress Return")) << run.out;
    EXPECT_TRUE(Holds(run.out, "Running until PC=$00000000...")) << run.out;
  }
  const std::vector<std::string> not_the_screens[] = {
      {"--labels", "count.lab", "--labels", "count.lab", "count.cod"},
      {"--labels", "count.lab", "count.cod", "spin.cod"},
      {"--labels", "count.lab", "--steps", "5", "count.cod"},
      {"--labels"},
      {"--labels=", "count.cod"},
  };
  for (const auto& args : not_the_screens) {
    SCOPED_TRACE(args.size());
    auto run = Screen(args, "");
    EXPECT_EQ(run.exit_code, 64);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "tirrel: --run must come first\n");
  }
}

}  // namespace
