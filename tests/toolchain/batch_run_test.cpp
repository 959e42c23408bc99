// tirrel --run as graders and scripts meet it: programs assembled by morwen,
// run by the batch mode, and judged by exit status and the exact bytes of
// both reports, the trace and the one-line errors; the JSON report read by
// a real JSON parser and held against the text report and the command loop.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "batch_fixture.h"
#include "batch_support.h"
#include "pty_session.h"
#include "run_process.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;
using batchtest::BatchRun;
using batchtest::Joined;
using batchtest::kLoadedCount;
using batchtest::kLoadedStore;

// The numbers follow from kCount: one ADDI, five passes of ADDI and BNEZ, then the BEQZ that
// branches to itself, 1 + 5*2 + 1 = 12 steps. Nothing in it loads or stores, so the bus accesses
// are the twelve fetches alone. R1 has counted down to 0, which leaves every register zero.
const std::string kCountHaltReport =
    "Stop: halt\n"
    "PC: $00000003\n"
    "Executed: 12\n"
    "Bus XSes: 12\n"
    "\n"
    "R00 = $00000000    R16 = $00000000\n"
    "R01 = $00000000    R17 = $00000000\n"
    "R02 = $00000000    R18 = $00000000\n"
    "R03 = $00000000    R19 = $00000000\n"
    "R04 = $00000000    R20 = $00000000\n"
    "R05 = $00000000    R21 = $00000000\n"
    "R06 = $00000000    R22 = $00000000\n"
    "R07 = $00000000    R23 = $00000000\n"
    "R08 = $00000000    R24 = $00000000\n"
    "R09 = $00000000    R25 = $00000000\n"
    "R10 = $00000000    R26 = $00000000\n"
    "R11 = $00000000    R27 = $00000000\n"
    "R12 = $00000000    R28 = $00000000\n"
    "R13 = $00000000    R29 = $00000000\n"
    "R14 = $00000000    R30 = $00000000\n"
    "R15 = $00000000    R31 = $00000000\n";


// The report goes to standard output and the load message to standard error, so a script can read
// the one without filtering out the other. Both are compared whole: a changed space in the
// register columns fails here.
TEST_F(BatchRun, ACountDownHaltsWithTheExactTextReport) {
  auto result = Batch({"count.cod"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, kCountHaltReport);
  EXPECT_EQ(result.err, kLoadedCount);
}

// Seven fetches, one LW and three SW make the 11 bus accesses. R1 ends as 7 + 1 = 8, so the
// expectation of 0 fails and the status is 1 although the run halted. Numbers in the JSON are
// decimal: $20 is address 32, and the words there are `where` ($800000 = 8388608) and `cell` (7).
TEST_F(BatchRun, TheJsonReportIsOneObjectOnOneLine) {
  auto result = Batch({"--report", "json", "--dump", "$20:2", "--expect", "R1=0", "store.cod"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out,
            "{\"stop\":\"halt\",\"pc\":6,\"executed\":7,\"bus_accesses\":11,"
            "\"registers\":[0,8,8388608,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],"
            "\"memory\":[{\"address\":32,\"words\":[8388608,7]}],"
            "\"expect\":[{\"what\":\"R1\",\"want\":0,\"got\":8,\"ok\":false}]}\n");
  EXPECT_EQ(result.err, kLoadedStore);
}

// Each stop reason, each exit status of a run, names from the label list,
// and dump and expect of registers, pc and memory.
TEST_F(BatchRun, StopReasonsExpectationsAndExitStatuses) {
  // Status 0 is a halt or an until with every expectation met, 1 a failed expectation, and 2 a run
  // cut off by --steps; 2 wins when an expectation fails as well. An until stops before the
  // instruction at its address: `done` is reached after 1 + 5*2 = 11 steps with its BEQZ not run,
  // and --until=0 stops with nothing executed. In spin.cod every second step adds 1, so 1000 steps
  // leave R1 at 500 = $1f4.
  const struct {
    std::vector<std::string> args;
    int status;
    // A line break at the front of an entry ties it to the start of a line, and one at the end to
    // the end of a line. The dump entries use both, so extra words in a row would fail; "R01 =
    // $000001f4" has neither, because R17 follows on the same line.
    std::vector<std::string> lines;  // each stands in the text report
  } cases[] = {
      {{"count.cod"}, 0, {"Stop: halt\n", "PC: $00000003\n", "Executed: 12\n"}},
      {{"--labels", "count.lab", "--until", "done", "count.cod"}, 0,
       {"Stop: until\n", "PC: $00000003\n", "Executed: 11\n", "Bus XSes: 11\n"}},
      {{"--until", "3", "count.cod"}, 0, {"Stop: until\n", "Executed: 11\n"}},
      {{"--until=0", "count.cod"}, 0, {"Stop: until\n", "PC: $00000000\n", "Executed: 0\n"}},
      {{"--steps", "5", "count.cod"}, 2, {"Stop: steps\n", "PC: $00000001\n", "Executed: 5\n"}},
      {{"--steps=0", "count.cod"}, 2, {"Stop: steps\n", "Executed: 0\n"}},
      // A halt in the last step allowed is a halt; reaching WHERE with the
      // last step is an until.
      {{"--steps", "12", "count.cod"}, 0, {"Stop: halt\n", "Executed: 12\n"}},
      {{"--steps", "11", "--until", "3", "count.cod"}, 0, {"Stop: until\n", "Executed: 11\n"}},
      {{"--steps", "%1010", "--until", "3", "count.cod"}, 2, {"Stop: steps\n", "Executed: 10\n"}},
      {{"--steps", "1000", "spin.cod"}, 2, {"Stop: steps\n", "R01 = $000001f4"}},
      {{"jump.cod"}, 0, {"Stop: halt\n", "PC: $00000001\n", "Executed: 2\n"}},
      {{"jalr.cod"}, 0, {"Stop: halt\n", "PC: $00000001\n", "R31 = $00000002\n"}},
      {{"--expect", "R1=0", "--expect", "pc=3", "--expect", "PC=$3", "count.cod"}, 0,
       {"Expect R1: want $00000000 (0), got $00000000 (0), ok\n",
        "Expect pc: want $00000003 (3), got $00000003 (3), ok\n",
        "Expect PC: want $00000003 (3), got $00000003 (3), ok\n"}},
      {{"--expect", "r1=-1", "count.cod"}, 1,
       {"Expect r1: want $ffffffff (-1), got $00000000 (0), FAILED\n"}},
      {{"--expect", "R1=1", "--steps", "5", "count.cod"}, 2,
       {"Stop: steps\n", "Expect R1: want $00000001 (1), got $00000003 (3), FAILED\n"}},
      {{"--labels", "store.lab", "--expect", "cell=7", "--expect", "$800001=0x8",
        "--expect", "where=$800000", "--expect", "R2=8388608", "store.cod"},
       0,
       {"Expect cell: want $00000007 (7), got $00000007 (7), ok\n",
        "Expect $800001: want $00000008 (8), got $00000008 (8), ok\n",
        "Expect where: want $00800000 (8388608), got $00800000 (8388608), ok\n",
        "Expect R2: want $00800000 (8388608), got $00800000 (8388608), ok\n"}},
      {{"--labels", "store.lab", "--expect", "cell=8", "store.cod"}, 1,
       {"Expect cell: want $00000008 (8), got $00000007 (7), FAILED\n"}},
      {{"--labels", "store.lab", "--dump", "where:2", "--dump", "$800000:5", "--dump", "0:1",
        "store.cod"},
       0,
       {"\n$00000020: $00800000 $00000007\n\n",
        "\n$00800000: $00000007 $00000008 $ffffffff $ffffffff\n$00800004: $ffffffff\n",
        "\n$00000000: $8c020020\n"}},
  };
  // EXPECT rather than ASSERT lets the remaining cases run after a failure, and the trace names
  // the command line that failed.
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    auto result = Batch(c.args);
    EXPECT_EQ(result.exit_code, c.status);
    for (const std::string& line : c.lines) {
      EXPECT_NE(result.out.find(line), std::string::npos) << "missing: " << line << "\n" << result.out;
    }
  }
}

// One line on standard error, nothing on standard output.
TEST_F(BatchRun, WrongCommandLinesAndUnusableFiles) {
  // Both files exist and can be opened, so they test the check of the contents, unlike none.lab
  // and nothing.cod below, which are never created. In bad.lab the second line has name and
  // address the other way round from the first.
  WriteFileBytes(Path("bad.lab"), "0x00000000 start\nstart 0x00000001\n");
  WriteFileBytes(Path("text.cod"), "hello\n");
  // Status 64 stands for a wrong command line, 3 for a file that cannot be used. The numbers sit
  // just past the limits: 4294967296 is 2^32, one more than 32 bits hold, and 1048577 is one word
  // over the longest dump. Batch already puts in one --run, so the case that lists it gives the
  // option twice. In the last case the load message comes first, as the code file is read before
  // the trace file is created.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{}, 64, "tirrel: no code file\n"},
      {{"count.cod", "spin.cod"}, 64, "tirrel: more than one code file \"spin.cod\"\n"},
      {{"--fast", "count.cod"}, 64, "tirrel: unknown option \"--fast\"\n"},
      {{"-s", "5", "count.cod"}, 64, "tirrel: unknown option \"-s\"\n"},
      {{"--run", "count.cod"}, 64, "tirrel: unknown option \"--run\"\n"},
      {{"count.cod", "--steps"}, 64, "tirrel: option \"--steps\" needs a value\n"},
      {{"--steps", "ten", "count.cod"}, 64, "tirrel: bad number \"ten\"\n"},
      {{"--steps", "4294967296", "count.cod"}, 64, "tirrel: bad number \"4294967296\"\n"},
      {{"--steps", "%102", "count.cod"}, 64, "tirrel: bad number \"%102\"\n"},
      {{"--steps", "", "count.cod"}, 64, "tirrel: bad number \"\"\n"},
      {{"--until", "$12g", "count.cod"}, 64, "tirrel: bad number \"$12g\"\n"},
      {{"--until", "done", "count.cod"}, 64, "tirrel: unknown name \"done\"\n"},
      {{"--labels", "count.lab", "--until", "Done", "count.cod"}, 64,
       "tirrel: unknown name \"Done\"\n"},
      {{"--dump", "$20", "count.cod"}, 64, "tirrel: bad dump \"$20\" (WHERE:COUNT)\n"},
      {{"--dump", "$20:x", "count.cod"}, 64, "tirrel: bad number \"x\"\n"},
      {{"--dump", "0:1048577", "count.cod"}, 64,
       "tirrel: dump longer than 1048576 words \"0:1048577\"\n"},
      {{"--expect", "R1", "count.cod"}, 64, "tirrel: bad expectation \"R1\" (WHAT=VALUE)\n"},
      {{"--expect", "=5", "count.cod"}, 64, "tirrel: bad expectation \"=5\" (WHAT=VALUE)\n"},
      {{"--expect", "R1=nowhere", "--labels", "count.lab", "count.cod"}, 64,
       "tirrel: unknown name \"nowhere\"\n"},
      {{"--expect", "R32=0", "count.cod"}, 64, "tirrel: unknown name \"R32\"\n"},
      {{"--report", "xml", "count.cod"}, 64, "tirrel: bad report form \"xml\" (text or json)\n"},
      {{"nothing.cod"}, 3, "Cannot open file \"nothing.cod\".\n"},
      {{"text.cod"}, 3, "File <text.cod> not a CODE file.\n"},
      {{"--labels", "none.lab", "count.cod"}, 3, "Cannot open file \"none.lab\".\n"},
      {{"--labels", "bad.lab", "count.cod"}, 3, "File <bad.lab> not a label list.\n"},
      {{"--trace", "no/such/folder/t.txt", "count.cod"}, 3,
       kLoadedCount + "Cannot create file \"no/such/folder/t.txt\".\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    auto result = Batch(c.args);
    EXPECT_EQ(result.exit_code, c.status);
    // Empty output shows that no part of a report was printed before the error was found.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
}

TEST_F(BatchRun, TraceShowsEveryStepAndWhatItChanged) {
  // Each line holds the step number, the address, the instruction word, its disassembly and the
  // register or memory word it changed. The closing beqz changes neither, so its line ends after
  // the operands. `cell` is the second word from $20, hence the $21 in step 4.
  const std::string trace =
      "1 $00000000 $8c020020 lw     R2,R0,$20         R02 = $00800000\n"
      "2 $00000001 $2c010007 addi   R1,R0,$7          R01 = $00000007\n"
      "3 $00000002 $ac410000 sw     R1,R2,$0          M[$00800000] = $00000007\n"
      "4 $00000003 $ac010021 sw     R1,R0,$21         M[$00000021] = $00000007\n"
      "5 $00000004 $2c210001 addi   R1,R1,$1          R01 = $00000008\n"
      "6 $00000005 $ac410001 sw     R1,R2,$1          M[$00800001] = $00000008\n"
      "7 $00000006 $1000ffff beqz   R0,$ffff\n";
  // The relative name lands in the scratch folder because Batch runs tirrel there; that is why
  // Path finds the file afterwards.
  auto to_file = Batch({"--trace", "trace.txt", "store.cod"});
  EXPECT_EQ(to_file.exit_code, 0);
  EXPECT_EQ(ReadFileBytes(Path("trace.txt")), trace);
  EXPECT_EQ(to_file.err, kLoadedStore);

  // With "-" the trace shares standard error with the load message and follows it, while the
  // report on standard output stays the same as in the run traced to a file.
  auto to_error = Batch({"--trace", "-", "store.cod"});
  EXPECT_EQ(to_error.exit_code, 0);
  EXPECT_EQ(to_error.err, kLoadedStore + trace);
  EXPECT_EQ(to_error.out, to_file.out);

  // A traced run stops where the untraced one does, and reports the same.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--steps", "4", "count.cod"}, {"--until", "2", "count.cod"},
        {"count.cod"}, {"jalr.cod"}}) {
    SCOPED_TRACE(Joined(args));
    std::vector<std::string> traced = args;
    // Each pass writes the same t.txt, so after the loop the file holds the trace of the last case
    // only.
    traced.insert(traced.begin(), {"--trace", "t.txt"});
    auto plain = Batch(args);
    auto with_trace = Batch(traced);
    EXPECT_EQ(with_trace.exit_code, plain.exit_code);
    EXPECT_EQ(with_trace.out, plain.out);
  }
  // This depends on jalr.cod being the last case in the loop above. Two lines and no more also
  // show that a new trace replaces the old file instead of being added to it. R31 gets the address
  // after the jump, 1 + 1 = 2, even though the jump goes to itself and halts.
  EXPECT_EQ(ReadFileBytes(Path("t.txt")),
            "1 $00000000 $2c050001 addi   R5,R0,$1          R05 = $00000001\n"
            "2 $00000001 $5ca00000 jalr   R5                R31 = $00000002\n");
}

// Compares only the four fields that JSON, text report and screen are all checked for; stop
// reason, memory and expectations are compared by the caller.
void ExpectSameState(const batchtest::Fields& a, const batchtest::Fields& b) {
  EXPECT_EQ(a.pc, b.pc);
  EXPECT_EQ(a.executed, b.executed);
  EXPECT_EQ(a.bus_accesses, b.bus_accesses);
  EXPECT_EQ(a.registers, b.registers);
}

// The JSON report, the text report of the same run, and the screen that
// the command loop shows after the same steps (r for the step count, g
// for an until) all tell the same state.
TEST_F(BatchRun, JsonTextAndCommandLoopAgree) {
  // The code file must stand last in args, since the session takes it from there. Each step count
  // or address in commands must bring the command loop to the point where the batch run stops:
  // `loop` is address 1, hence "g 1", and store.cod halts in step 7, hence "r 7". In spin.cod 777
  // steps are 388 full rounds and one more ADDI, so both must show R1 = 389 and PC = 1.
  const struct {
    std::vector<std::string> args;
    std::string commands;  // for the command loop
  } cases[] = {
      {{"--dump", "$800000:4", "--expect", "R1=0", "count.cod"}, "d $800000\nr 12\n"},
      {{"--labels", "count.lab", "--until", "loop", "--expect", "R1=5", "count.cod"}, "g 1\n"},
      {{"--steps", "777", "--dump", "0:3", "spin.cod"}, "d 0\nr 777\n"},
      {{"--labels", "store.lab", "--dump", "$800000:4", "--expect", "cell=7", "--expect", "R2=1",
        "store.cod"},
       "d $800000\nr 7\n"},
      {{"--until", "1", "jalr.cod"}, "g 1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    auto text = Batch(c.args);
    std::vector<std::string> json_args = c.args;
    json_args.insert(json_args.begin(), {"--report", "json"});
    auto json_run = Batch(json_args);
    // The status is compared, not fixed, because the cases end differently: the spin.cod run gives
    // 2 and the failing R2=1 gives 1. The form of the report must not alter it.
    EXPECT_EQ(json_run.exit_code, text.exit_code);
    EXPECT_EQ(json_run.err, text.err);
    // parse throws on malformed text, which GoogleTest reports as a failure of this test.
    const nlohmann::json json = nlohmann::json::parse(json_run.out);
    const batchtest::Fields report = batchtest::ParseTextReport(text.out);

    EXPECT_EQ(json.at("stop").get<std::string>(), report.stop);
    batchtest::Fields from_json;
    from_json.pc = json.at("pc").get<std::uint32_t>();
    from_json.executed = json.at("executed").get<std::uint32_t>();
    from_json.bus_accesses = json.at("bus_accesses").get<std::uint32_t>();
    from_json.registers = json.at("registers").get<std::vector<std::uint32_t>>();
    ExpectSameState(from_json, report);
    // The sizes must be asserted before the loop: json is const, and indexing a const array past
    // its end is undefined behaviour. The same holds for the expect rows below.
    ASSERT_EQ(json.at("memory").size(), report.memory.size());
    for (std::size_t i = 0; i < report.memory.size(); ++i) {
      EXPECT_EQ(json["memory"][i].at("address").get<std::uint32_t>(), report.memory[i].address);
      EXPECT_EQ(json["memory"][i].at("words").get<std::vector<std::uint32_t>>(),
                report.memory[i].words);
    }
    ASSERT_EQ(json.at("expect").size(), report.expect.size());
    for (std::size_t i = 0; i < report.expect.size(); ++i) {
      const nlohmann::json& row = json["expect"][i];
      EXPECT_EQ(row.at("what").get<std::string>(), report.expect[i].what);
      EXPECT_EQ(row.at("want").get<std::uint32_t>(), report.expect[i].want);
      EXPECT_EQ(row.at("got").get<std::uint32_t>(), report.expect[i].got);
      EXPECT_EQ(row.at("ok").get<bool>(), report.expect[i].ok);
    }

    // The session ends with q and status 0 whatever the batch run returned, so only the state is
    // compared, not the status.
    auto session = Session(c.args.back(), c.commands);
    ASSERT_EQ(session.exit_code, 0);
    const batchtest::Fields screen = batchtest::ParseLastScreen(session.out);
    ExpectSameState(from_json, screen);
    // Cases without --dump have no memory to compare. Only the first dump is checked against the
    // screen, so a case that uses this comparison should have a single --dump, at the address its
    // d command shows.
    if (!report.memory.empty()) {
      ASSERT_FALSE(screen.memory.empty());
      const batchtest::DumpRows& window = screen.memory[0];
      EXPECT_EQ(window.address, report.memory[0].address);
      // The window on the screen may hold more words than the dump asked for, as with 0:3, so only
      // its first words are taken. A dump in the table must not be longer than the window, or the
      // end iterator would run past it.
      const std::vector<std::uint32_t> shown(
          window.words.begin(),
          window.words.begin() + static_cast<std::ptrdiff_t>(report.memory[0].words.size()));
      EXPECT_EQ(shown, report.memory[0].words);
    }
  }
}

// A report or trace that cannot be written is no silent success.
TEST_F(BatchRun, OutputThatCannotBeWrittenEndsWithStatus74) {
  // Every write to /dev/full fails with "No space left on device"; systems without that device
  // skip the test.
  if (!testsupport::FileExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const struct {
    // A shell is needed to redirect standard output, which Batch captures. The argument after the
    // command string becomes $0, here the path of tirrel, and exec replaces the shell, so the
    // status and the error text are tirrel's own.
    std::string command;
    std::string err;
  } cases[] = {
      {"exec \"$0\" --run count.cod >/dev/full", kLoadedCount + "Cannot write standard output: No space left on device\n"},
      {"exec \"$0\" --run --report json count.cod >/dev/full",
       kLoadedCount + "Cannot write standard output: No space left on device\n"},
      {"exec \"$0\" --run --trace /dev/full count.cod",
       kLoadedCount + "tirrel: cannot write the trace \"/dev/full\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    testsupport::RunOptions options;
    options.cwd = dir_;
    options.input_from_null = true;
    auto result = testsupport::Run({"/bin/sh", "-c", c.command, TIRREL_BIN}, options);
    // All three programs halt, which would give 0; the failed write takes precedence.
    EXPECT_EQ(result.exit_code, 74);
    EXPECT_EQ(result.err, c.err);
  }
}

// eprom.cod is loaded first when it is there, and the named file over it.
TEST_F(BatchRun, LoadsTheDefaultCodeFileWhenPresent) {
  // One word at $10, outside the addresses 0 to 3 that count.cod fills. The expectation on $10
  // therefore holds only if loading the second file leaves the first one's word in place, and the
  // two messages show the order.
  WriteFileBytes(Path("eprom.cod"), ".CODE\n0x00000010\n0x00000001\n0x2C090009\n");
  auto result = Batch({"--expect", "$10=$2C090009", "count.cod"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err,
            "File <eprom.cod> read. Baseaddress: $00000010, Codesize: 1 longword\n" + kLoadedCount);
}

// On a terminal: no screen is drawn, the terminal's modes stay, and the run
// does not wait for a key.
TEST_F(BatchRun, OnATerminalNothingIsDrawnAndNothingIsRead) {
  // Run directly and not through Batch, which gives the program /dev/null as input and would hide
  // a wait for a key. Here such a wait would keep the program from ending with status 0 within
  // WaitExit's limit.
  testsupport::PtySession session({TIRREL_BIN, "--run", "count.cod"}, dir_);
  const unsigned modes_before = session.LocalModeFlags();
  EXPECT_EQ(session.WaitExit(20), 0);
  EXPECT_EQ(session.LocalModeFlags(), modes_before);
  // Only a part of the output is searched for, without its line break, as a terminal usually turns
  // "\n" into "\r\n".
  EXPECT_NE(session.Output().find("Stop: halt"), std::string::npos) << session.Output();
  // Escape starts the control sequences that move the cursor or clear the screen, so its absence
  // shows that no screen was drawn.
  EXPECT_EQ(session.Output().find('\x1b'), std::string::npos) << session.Output();
}

}  // namespace
