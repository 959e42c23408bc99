// Runs on a pseudo-terminal, for what only a terminal shows: the raw
// Return wait, runs stopped by a key press, line editing, and the terminal
// settings restored at the end.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <cstring>
#include <string>

#include "pty_session.h"

namespace {

const std::string kSessions = std::string(SOURCE_ROOT) + "/tests/fixtures/simulator/sessions";
const std::string kSum = "../../../../examples/sum.cod";
const char kStartPrompt[] = "Press Return to continue (h for help)....";
const char kPrompt[] = " Command: ";

bool Restored(const testsupport::PtySession& session) {
  const unsigned flags = session.LocalModeFlags();
  return (flags & ICANON) && (flags & ECHO);
}

// Starts the simulator on the sum example and waits for the first prompt.
class TerminalTest : public ::testing::Test {
 protected:
  TerminalTest() : session({TIRREL_BIN, kSum}, kSessions) {}

  void PassStartPrompt() {
    ASSERT_TRUE(session.WaitFor(kStartPrompt));
    session.Send("\r");
    ASSERT_TRUE(session.WaitFor(kPrompt));
  }

  // Sends a command line and waits for the next prompt after it.
  bool Command(const std::string& keys) {
    const size_t from = session.Output().size();
    session.Send(keys);
    return session.WaitFor(kPrompt, 10, from);
  }

  testsupport::PtySession session;
};

TEST_F(TerminalTest, ReturnWaitIgnoresOtherKeys) {
  ASSERT_TRUE(session.WaitFor(kStartPrompt));
  session.Send("xh \n");  // a line feed is not the Return key
  EXPECT_FALSE(session.WaitFor(kPrompt, 0.5));
  session.Send("\r");
  EXPECT_TRUE(session.WaitFor(kPrompt));
  session.Send("q\r");
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_TRUE(Restored(session));
}

TEST_F(TerminalTest, KeyPressStopsARunAndStartsTheNextLine) {
  PassStartPrompt();
  const size_t from = session.Output().size();
  session.Send("g 5000\r");  // the example ends in a loop that never gets there
  ASSERT_TRUE(session.WaitFor("Running until PC=$00001388... Press any key to stop.", 10, from));
  ASSERT_TRUE(session.WaitFor("stop.\r|", 10, from));  // the spinner: the run is on
  session.Send("q");
  // The run stops, the screen is drawn again, and the key stands on the
  // new command line as if typed there.
  ASSERT_TRUE(session.WaitFor(std::string(kPrompt) + "q", 10, from));
  EXPECT_NE(session.Output().find("  > beqz   R0,$ffff", from), std::string::npos);
  session.Send("\r");
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_TRUE(Restored(session));
}

TEST_F(TerminalTest, CommandLinesAreEditedAndEchoed) {
  PassStartPrompt();
  size_t from = session.Output().size();
  ASSERT_TRUE(Command("j 12\x7f\x7f" "7\r"));  // two Backspaces
  EXPECT_NE(session.Output().find("j 12\b \b\b \b7", from), std::string::npos);
  EXPECT_NE(session.Output().find("      PC: $00000007", from), std::string::npos);
  from = session.Output().size();
  ASSERT_TRUE(Command("\x1b[Axyz\x15j 3\r"));  // a cursor key, then Ctrl-U
  EXPECT_NE(session.Output().find("      PC: $00000003", from), std::string::npos);
  from = session.Output().size();
  session.Send("p $10\r");
  ASSERT_TRUE(session.WaitFor("Conversion: 16 = $10 ($00000010)", 10, from));
  ASSERT_TRUE(Command("x\r"));  // the Return wait ends at Return
  session.Send("quit\r");
  EXPECT_EQ(session.WaitExit(), 0);
}

// A Tab on a terminal is the blank it is in a script: s<Tab>R5 names R5.
TEST_F(TerminalTest, TabIsTakenIntoTheLine) {
  PassStartPrompt();
  const size_t from = session.Output().size();
  session.Send("s\tR5\r");
  ASSERT_TRUE(session.WaitFor("s R5\r\n\rValue: ", 10, from));
  ASSERT_TRUE(Command("$2a\r"));
  EXPECT_NE(session.Output().find("R05 = $0000002a", from), std::string::npos);
  session.Send("q\r");
  EXPECT_EQ(session.WaitExit(), 0);
}

TEST_F(TerminalTest, RunOfACountFinishesOnATerminal) {
  PassStartPrompt();
  const size_t from = session.Output().size();
  ASSERT_TRUE(Command("r 100000\r"));
  EXPECT_NE(session.Output().find("Executed: 100000", from), std::string::npos);
  EXPECT_NE(session.Output().find("(fast)... Press any key to stop.\r|", from), std::string::npos);
  session.Send("q\r");
  EXPECT_EQ(session.WaitExit(), 0);
}

// Whatever ends the simulator, during a run or while it waits for a raw key,
// the terminal gets its settings back and the signal's status is kept.
TEST(TerminalSignals, TerminalIsRestoredWhenASignalEndsTheSimulator) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    for (bool during_run : {true, false}) {
      SCOPED_TRACE(std::string(strsignal(signal_number)) +
                   (during_run ? " during a run" : " during the Return wait"));
      testsupport::PtySession session({TIRREL_BIN, kSum}, kSessions);
      ASSERT_TRUE(session.WaitFor(kStartPrompt));
      if (during_run) {
        session.Send("\r");
        ASSERT_TRUE(session.WaitFor(kPrompt));
        session.Send("g 5000\r");
        ASSERT_TRUE(session.WaitFor("Press any key to stop."));
      }
      ASSERT_FALSE(Restored(session));  // keys are read raw at this point
      session.Signal(signal_number);
      EXPECT_EQ(session.WaitExit(), 128 + signal_number);
      EXPECT_TRUE(Restored(session));
    }
  }
}

// Keys come from the terminal but the screen goes to a full disk: the
// session ends at the Return wait, names the failure and gives status 1.
TEST(TerminalLostScreen, FullDiskEndsTheSessionWithStatusOne) {
  const std::string command = std::string("exec ") + TIRREL_BIN + " " + kSum + " >/dev/full";
  testsupport::PtySession session({"/bin/sh", "-c", command}, kSessions);
  EXPECT_EQ(session.WaitExit(), 1);
  EXPECT_NE(session.Output().find("Cannot write standard output: No space left on device"),
            std::string::npos);
  EXPECT_TRUE(Restored(session));
}

TEST_F(TerminalTest, EndOfInputQuits) {
  PassStartPrompt();
  session.Send("\x04");  // Ctrl-D on an empty line
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_TRUE(Restored(session));
}

}  // namespace
