/*
 * Runs the simulator's console commands one line at a time and checks the outcome, the printed
 * text and what changed in the machine. A test hands a line and prepared answers to RunCommand
 * through a ScriptedConsole and then reads output and the simulator's global state. That state and
 * output carry over from one command to the next within a test, so tables that need a fresh start
 * call dlx_init and clear output per row, while other tests build on what earlier commands left.
 * GetNumber, which reads the numbers in commands and answers, is tested by itself first.
 */
#include "console/commands.h"
#include "simulator_fixture.h"

namespace tirrel_test {
namespace {

using tirrel::GetNumber;
using tirrel::machine;
using tirrel::mem_read;
using tirrel::Outcome;
using tirrel::RunCommand;

class CommandTest : public SimulatorTest {
 protected:
  // A new console for each call, so answers that a command did not read cannot reach the next one.
  Outcome Run(const std::string& line, const std::string& answers = "") {
    ScriptedConsole console(answers);
    return RunCommand(line, console);
  }
};

// Unlike ParseBatchNumber this reader has no way to refuse a text. It takes what it can and gives
// 0 for the rest: 12abc is 12, ese is 0. One blank may stand before $, but with two the prefix is
// not recognised. Too many digits push the first ones out, so $123456789 keeps 0x23456789.
TEST(GetNumberTest, Notations) {
  const std::pair<const char*, std::int32_t> cases[] = {
      {"5", 5},          {" 5", 5},           {"  $10", 0},        {" $10", 16},
      {"%101", 5},       {"--$10", 16},       {"-$10", -16},       {"0X10", 0},
      {"0x10", 16},      {"0x-1", -1},        {"$", 0},            {"0x", 0},
      {"$ffffffff", -1}, {"$FfFf", 0xFFFF},   {"-5", -5},          {"- 5", -5},
      {"", 0},           {"ese", 0},          {"12abc", 12},       {"%", 0},
      {"%2", 1},         {"4294967295", -1},  {"$123456789", 0x23456789},
      {"%111111111111111111111111111111110", -2},  // 33 digits: the last 32
      {"\t7", 7},        {"+7", 7},           {"$+a", 10},         {"-%1", -1},
  };
  for (auto [text, value] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(GetNumber(text), value);
  }
}

// q counts by its first letter, so qx quits too, while l needs a blank after it. Running zero or
// fewer steps is ignored, and rese fits that rule: GetNumber reads ese as 0. g 0 is accepted
// although it has nowhere to go.
TEST_F(CommandTest, WhichLinesAreCommands) {
  const std::pair<const char*, Outcome> cases[] = {
      {"", Outcome::kAccepted},      {"q", Outcome::kQuit},         {"quit", Outcome::kQuit},
      {"qx", Outcome::kQuit},        {"h", Outcome::kAccepted},     {"help", Outcome::kAccepted},
      {"?", Outcome::kAccepted},     {"reset", Outcome::kAccepted}, {"rese", Outcome::kIgnored},
      {"init", Outcome::kAccepted},  {"in", Outcome::kIgnored},     {"c", Outcome::kAccepted},
      {"l", Outcome::kIgnored},      {"l ", Outcome::kAccepted},    {"lx", Outcome::kIgnored},
      {"r", Outcome::kIgnored},      {"r 0", Outcome::kIgnored},    {"r -3", Outcome::kIgnored},
      {"n", Outcome::kIgnored},      {"n -1", Outcome::kIgnored},   {"r 1", Outcome::kAccepted},
      {"n 1", Outcome::kAccepted},   {"m", Outcome::kAccepted},     {"j", Outcome::kAccepted},
      {"d", Outcome::kAccepted},     {"x", Outcome::kIgnored},      {" ", Outcome::kIgnored},
      {"Q", Outcome::kIgnored},      {"g 0", Outcome::kAccepted},   {"s", Outcome::kAccepted},
      {"f", Outcome::kAccepted},     {"p", Outcome::kAccepted},
  };
  for (auto [line, outcome] : cases) {
    SCOPED_TRACE(line);
    // The empty line answers commands that ask something, such as f. The machine is not reset
    // between rows.
    EXPECT_EQ(Run(line, "\n"), outcome);
  }
}

TEST_F(CommandTest, SetDialogue) {
  struct Case {
    const char* line;
    // 0 can stand for none because R0 is not settable: both s R0 and s 0 end without a question.
    int reg;              // register expected to change, 0 for none
    bool asks;
  };
  const Case cases[] = {
      {"s 5", 5, true},   {"s R5", 5, true},   {"s r5", 5, true},  {"s R31", 31, true},
      {"s R0", 0, false}, {"s 0", 0, false},   {"s 32", 0, false}, {"s", 0, false},
      {"s5", 5, true},    {"sR5", 0, false},   {"s -1", 0, false}, {"s $1f", 31, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Clears the registers, so a value set by the row before cannot be taken for this one's.
    tirrel::dlx_init();
    output.clear();
    // $2a is 42, the value looked for below. Rows that ask nothing leave the answer unread.
    EXPECT_EQ(Run(c.line, "$2a\n"), Outcome::kAccepted);
    EXPECT_EQ(output, c.asks ? "\rValue: " : "");
    // Looks at all 32 registers, so a value stored in the wrong one is found as well.
    for (int r = 0; r < 32; ++r) EXPECT_EQ(machine.reg[r], r == c.reg && c.reg ? 42u : 0u) << r;
  }
  Run("s 7", "\n");  // an empty answer changes nothing
  EXPECT_EQ(machine.reg[7], 0u);
}

// The end address is included in the fill. With a plus sign it is a count: $800000 and +4 fill up
// to $800003, and +0 puts the end before the start, so nothing is written.
TEST_F(CommandTest, FillDialogue) {
  struct Case {
    const char* line;
    const char* answers;
    // The pair 1 and 0 expresses an empty range, since no address is both at least 1 and at most
    // 0.
    Word first, last;  // the words expected to hold the value; last < first for none
    const char* questions;
  };
  // Printed whenever a start address was given, even if the end is then left empty. An empty start
  // ends the dialogue after the first question.
  const char* both = "\rStart address: \r  End address (use \"+<n>\" = number of bytes): ";
  const Case cases[] = {
      {"f 7", "$800000\n+4\n", 0x800000, 0x800003, both},
      {"f 7", "$800000\n$800003\n", 0x800000, 0x800003, both},
      {"f 7", "$800003\n$800000\n", 1, 0, both},
      {"f 7", "$800000\n$800000\n", 0x800000, 0x800000, both},
      {"f 7", "$800000\n+0\n", 1, 0, both},
      {"f 7", "$FFFFFFF0\n$FFFFFFFF\n", 1, 0, both},  // all sixteen dropped
      {"f 7", "$FFFFFFF0\n+$20\n", 1, 0, both},       // the end wraps below the start
      {"f 7", "$7FFFFFF0\n$80000000\n", 1, 0, both},  // ordered unsigned only
      {"f 7", "$10\n\n", 1, 0, both},
      {"f 7", "\n", 1, 0, "\rStart address: "},
      {"f", "5\n5\n", 5, 5, both},
      {"f -2", "$10\n+3\n", 0x10, 0x12, both},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " / " + c.answers);
    // Puts memory back to 0xFFFFFFFF, the value expected outside the filled range.
    tirrel::dlx_init();
    output.clear();
    // Skips the letter f and reads the rest as the command does: f alone gives 0, and f -2 gives
    // 0xFFFFFFFE.
    const Word value = static_cast<Word>(GetNumber(c.line + 1));
    EXPECT_EQ(Run(c.line, c.answers), Outcome::kAccepted);
    EXPECT_EQ(output, c.questions);
    for (Word a = 0x0; a < 0x20; ++a) {
      EXPECT_EQ(mem_read(a), c.first <= a && a <= c.last ? value : 0xFFFFFFFF) << a;
    }
    // Sixteen words on either side of 0x800000, so a fill that begins too early or runs too far is
    // noticed.
    for (Word a = 0x7FFFF0; a < 0x800010; ++a) {
      EXPECT_EQ(mem_read(a), c.first <= a && a <= c.last ? value : 0xFFFFFFFF) << a;
    }
  }
}

// The first hexadecimal number is the low 16 bits without leading zeros, the second the full 32
// bits in eight digits: $12345 shows $2345 and then $00012345.
TEST_F(CommandTest, PrintShowsDecimalAndHex) {
  const std::pair<const char*, const char*> cases[] = {
      {"p -1", "Conversion: -1 = $ffff ($ffffffff)"},
      {"p $12345", "Conversion: 74565 = $2345 ($00012345)"},
      {"p", "Conversion: 0 = $0 ($00000000)"},
      {"p %1000", "Conversion: 8 = $8 ($00000008)"},
  };
  for (auto [line, text] : cases) {
    output.clear();
    Run(line, "x\n");
    EXPECT_EQ(output, text);
  }
}

TEST_F(CommandTest, JumpDumpModeClearReset) {
  Run("j 5");
  EXPECT_EQ(machine.pc, 5);
  Run("d $800010");
  EXPECT_EQ(tirrel::dumpstart, 0x800010u);
  Run("d  $800010");  // only one blank is skipped
  EXPECT_EQ(tirrel::dumpstart, 0u);
  Run("m");
  EXPECT_EQ(tirrel::offset_syntax, 1);
  Run("m");
  EXPECT_EQ(tirrel::offset_syntax, 0);
  // Set to nonzero values first, so that the zeros below prove the command cleared them.
  machine.steps = 5;
  machine.busaccesses = 6;
  Run("c");
  EXPECT_EQ(machine.steps, 0u);
  EXPECT_EQ(machine.busaccesses, 0u);
  machine.pc = 100;
  machine.reg[3] = 3;
  Run("reset");
  EXPECT_EQ(machine.pc, 0);
  // With pc at 0 the window spans 16 rows, from 7 before it to 8 after it.
  EXPECT_EQ(tirrel::upper, -7);
  EXPECT_EQ(tirrel::lower, 8);
  // reset leaves the registers alone; it moves the pc and the window.
  EXPECT_EQ(machine.reg[3], 3u);
  tirrel::mem_write(0, 1);
  // The last word of RAM. Together with word 0 it shows that init clears both ends of memory.
  tirrel::mem_write(tirrel::kRamBase + tirrel::ramsize - 1, 2);
  Run("init");
  EXPECT_EQ(mem_read(0), 0xFFFFFFFFu);
  EXPECT_EQ(mem_read(tirrel::kRamBase + tirrel::ramsize - 1), 0xFFFFFFFFu);
  // Cleared memory takes stores as before.
  tirrel::mem_write(tirrel::kRamBase, 3);
  EXPECT_EQ(mem_read(tirrel::kRamBase), 3u);
}

// The order of the rows matters, as each starts from the window the last one left. From -7 to 8, a
// pc of 1, 7 or -6 moves nothing. 8 is the last row, so the window becomes 1 to 16, and then 1 is
// its first row, which moves it to -6.
TEST_F(CommandTest, WindowFollowsThePc) {
  // The window moves only when pc reaches its first or last row.
  const std::pair<std::int32_t, std::int32_t> moves[] = {
      {1, -7}, {7, -7}, {-6, -7}, {8, 1}, {1, -6}, {0x7FFFFFFF, 0x7FFFFFF8},
  };
  tirrel::CentreWindow();
  for (auto [pc, expected_upper] : moves) {
    SCOPED_TRACE(pc);
    machine.pc = pc;
    tirrel::RecentreWindow();
    EXPECT_EQ(tirrel::upper, expected_upper);
    // Added as unsigned because the last row passes the largest signed value: 0x7FFFFFF8 plus 15
    // is 0x80000007, and signed overflow is undefined.
    EXPECT_EQ(tirrel::lower, static_cast<std::int32_t>(static_cast<Word>(expected_upper) + 15));
  }
}

// The spinner keeps its position between runs: 100000 steps contain one full chunk and show the
// first sign, and 131072 steps are two chunks that go on with the next two.
TEST_F(CommandTest, RunFastShowsTheSpinnerEvery65536Steps) {
  Run("r 100000");
  EXPECT_EQ(machine.steps, 100000u);
  EXPECT_EQ(machine.busaccesses, 100000u);
  EXPECT_EQ(output, "\r  : Running 100000 steps (fast)... Press any key to stop.\r|");
  output.clear();
  Run("r 131072");
  EXPECT_EQ(output, "\r  : Running 131072 steps (fast)... Press any key to stop.\r/\r-");
}

TEST_F(CommandTest, GoStopsAtItsTarget) {
  // The pc is already at 0, so the run ends without a step but still prints its heading.
  Run("g 0");
  EXPECT_EQ(machine.steps, 0u);
  EXPECT_EQ(output, "\r  : Running until PC=$00000000... Press any key to stop.");
  output.clear();
  Run("g $20000");  // unloaded words run until pc reaches the target
  EXPECT_EQ(machine.steps, 0x20000u);
  EXPECT_EQ(machine.pc, 0x20000);
  // 0x20000 is twice 65536, so the second sign appears on the very step that reaches the target.
  EXPECT_EQ(output, "\r  : Running until PC=$00020000... Press any key to stop.\r|\r/");
}

TEST_F(CommandTest, AKeyStopsRunsAtAChunkBoundary) {
  ScriptedConsole console;
  console.keys_interrupt = true;
  console.key_after = 2;  // the key arrives after the first test
  EXPECT_EQ(RunCommand("r 1000000", console), Outcome::kAccepted);
  // The first test for a key comes before the run and the second after one chunk, which is where
  // it stops.
  EXPECT_EQ(machine.steps, 65536u);

  ScriptedConsole go;
  go.keys_interrupt = true;
  go.key_after = 3;
  EXPECT_EQ(RunCommand("g 5", go), Outcome::kAccepted);  // 5 is never reached
  // The steps add up over both runs: 65536 from the run before and two more chunks until the third
  // test finds the key.
  EXPECT_EQ(machine.steps, 3 * 65536u);

  ScriptedConsole next;
  next.keys_interrupt = true;
  next.key_after = 3;
  // Sets the step count back to 0, so the 2 below belongs to this command alone.
  tirrel::dlx_reset();
  EXPECT_EQ(RunCommand("n 10", next), Outcome::kAccepted);
  // n tests for a key before each single step, so the third test stops it after two steps, not at
  // a chunk boundary.
  EXPECT_EQ(machine.steps, 2u);
}

TEST_F(CommandTest, AWaitingKeyStopsARunBeforeItsFirstStep) {
  ScriptedConsole console;
  console.keys_interrupt = true;
  EXPECT_EQ(RunCommand("r 10", console), Outcome::kAccepted);
  // The pc is still 0 and not the target 10, so it is the key that stops this run.
  EXPECT_EQ(RunCommand("g 10", console), Outcome::kAccepted);
  EXPECT_EQ(machine.steps, 0u);
}

TEST_F(CommandTest, LoadCommand) {
  const std::string path = std::string(SOURCE_ROOT) + "/tests/fixtures/simulator/one_word.cod";
  // Values that a reset would change, so the checks below can tell that loading left them alone.
  machine.pc = 3;
  machine.steps = 4;
  // The answer goes to the closing prompt, which accepts other characters before Return.
  EXPECT_EQ(Run("l " + path, "abc\n"), Outcome::kAccepted);
  EXPECT_EQ(output, "\rFile <" + path +
                        "> read. Baseaddress: $00000010, Codesize: 1 longword\n"
                        "Press Return to continue....");
  EXPECT_EQ(mem_read(0x10), 0x2C01FFFFu);
  EXPECT_EQ(machine.pc, 3);  // loading neither resets pc nor the counters
  EXPECT_EQ(machine.steps, 4u);
  output.clear();
  // One blank separates the command from the name. The second belongs to the name, as the message
  // shows.
  Run("l  two blanks", "\n");
  EXPECT_EQ(output, "\rCannot open file \" two blanks\".\nPress Return to continue....");
}

}  // namespace
}  // namespace tirrel_test
