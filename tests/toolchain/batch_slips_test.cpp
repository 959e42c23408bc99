// tirrel --run where a grader's or a student's slip would hurt: a command
// line that is almost a batch run, a trace named like an input, a failed run
// in a JSON loop, names with offsets, inputs set without reassembling,
// counts that are no counts, label lists of any size or kind, and a reader
// that went away.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "batch_fixture.h"
#include "run_process.h"

namespace {

using batchtest::BatchRun;
using batchtest::Joined;
using batchtest::kLoadedCount;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

const std::string kRunFirst = "tirrel: --run must come first\n";

// The line of standard error as the JSON error's message: without its
// line feed.
std::string WithoutLineEnd(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

std::string ArgumentLine(const std::vector<std::string>& args) {
  std::string line = "tirrel";
  for (const std::string& arg : args) line += " " + arg;
  return line;
}

TEST_F(BatchRun, ABatchWordOutOfPlaceIsAWrongCommandLineNeverAPass) {
  const std::vector<std::string> slips[] = {
      {"-run", "--expect", "R3=999", "count.cod"},
      {"--expect", "R3=999", "--run", "count.cod"},
      {"count.cod", "--run"},
      {"--steps", "5", "count.cod"},
      {"--until=3", "count.cod"},
      {"--labels", "count.lab", "--steps", "5", "count.cod"},
      {"--dump", "0:1", "count.cod"},
      {"--report", "text", "count.cod"},
      {"--trace", "t.txt", "count.cod"},
      {"--set", "R1=1", "count.cod"},
      {"--quiet", "count.cod"},
      {"-h", "--run"},
  };
  for (const auto& args : slips) {
    SCOPED_TRACE(ArgumentLine(args));
    auto result = Tirrel(args);
    EXPECT_EQ(result.exit_code, 64);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, kRunFirst);
  }
  EXPECT_FALSE(testsupport::FileExists(Path("t.txt")));

  // Without any of the words the command line is the command loop's, as it
  // always was: here its usage text and status 0.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-run", "count.cod"}, {"count.cod", "spin.cod"}, {"--fast"}}) {
    SCOPED_TRACE(ArgumentLine(args));
    auto result = Tirrel(args);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_NE(result.out.find("Usage: tirrel"), std::string::npos) << result.out;
  }
}

// By name, through a symbolic or a hard link, or through a folder that is
// a link; a name not yet created by its folder and name.
TEST_F(BatchRun, ATraceThatNamesAnInputIsRefusedAndNothingIsWritten) {
  ASSERT_EQ(::mkdir(Path("sub").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("count.cod", Path("link.cod").c_str()), 0);
  ASSERT_EQ(::symlink("..", Path("sub/up").c_str()), 0);
  ASSERT_EQ(::link(Path("count.lab").c_str(), Path("hard.lab").c_str()), 0);
  ASSERT_EQ(::symlink("eprom.cod", Path("to-eprom").c_str()), 0);
  ASSERT_EQ(::symlink("sub/../count.lab", Path("to-labels").c_str()), 0);
  const std::string code = ReadFileBytes(Path("count.cod"));
  const std::string labels = ReadFileBytes(Path("count.lab"));
  const std::string traces[] = {"count.cod", "./count.cod", "link.cod",  "sub/up/count.cod",
                                Path("count.cod"), "count.lab", "hard.lab", "to-labels",
                                "eprom.cod", "./eprom.cod", "sub/up/eprom.cod", "to-eprom"};
  for (const std::string& trace : traces) {
    for (const char* report : {"text", "json"}) {
      const std::vector<std::string> args = {"--labels", "count.lab", "--report", report,
                                             "--trace", trace, "count.cod"};
      SCOPED_TRACE(Joined(args));
      auto result = Batch(args);
      const std::string err = "tirrel: the trace \"" + trace + "\" would overwrite an input file\n";
      EXPECT_EQ(result.exit_code, 64);
      EXPECT_EQ(result.err, err);
      if (std::string(report) == "text") {
        EXPECT_EQ(result.out, "");
      } else {
        EXPECT_EQ(nlohmann::json::parse(result.out)["error"]["message"], WithoutLineEnd(err));
      }
    }
  }
  EXPECT_EQ(ReadFileBytes(Path("count.cod")), code);
  EXPECT_EQ(ReadFileBytes(Path("count.lab")), labels);
  EXPECT_FALSE(testsupport::FileExists(Path("eprom.cod")));

  // The label list is an input only when it is given; other names are free.
  for (const std::string& trace : {std::string("count.lab"), std::string("sub/t.txt")}) {
    SCOPED_TRACE(trace);
    auto result = Batch({"--trace", trace, "count.cod"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_NE(ReadFileBytes(Path(trace)).find("12 $00000003"), std::string::npos);
  }
}

// Statuses 3 and 64 with --report json: the same line on standard error and
// one JSON object on standard output.
TEST_F(BatchRun, AFailedRunWithAJsonReportWritesAJsonError) {
  WriteFileBytes(Path("bad.lab"), "start 0x00000001\n");
  const struct {
    std::vector<std::string> args;  // without "tirrel"
    int status;
  } cases[] = {
      {{"--run", "--report", "json", "--steps", "ten", "count.cod"}, 64},
      {{"--run", "--report=json", "--fast", "count.cod"}, 64},
      {{"--run", "--fast", "--report", "json", "count.cod"}, 64},
      {{"--run", "--report", "json"}, 64},
      {{"--run", "--report", "json", "--labels", "count.lab", "--until", "nowhere", "count.cod"},
       64},
      {{"--run", "--report", "json", "--set", "R0=1", "count.cod"}, 64},
      {{"count.cod", "--report", "json", "--run"}, 64},
      {{"--run", "--report", "json", "nothing.cod"}, 3},
      {{"--run", "--report", "json", "--labels", "bad.lab", "count.cod"}, 3},
      {{"--run", "--report", "json", "--trace", "no/such/t.txt", "count.cod"}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ArgumentLine(c.args));
    auto result = Tirrel(c.args);
    EXPECT_EQ(result.exit_code, c.status);
    ASSERT_FALSE(result.err.empty());
    // The error's line is the last one; the loader's lines may stand before it.
    const std::string::size_type last = result.err.rfind('\n', result.err.size() - 2);
    const std::string line = result.err.substr(last == std::string::npos ? 0 : last + 1);
    const std::string message = nlohmann::json(WithoutLineEnd(line)).dump();
    EXPECT_EQ(result.out, "{\"error\": {\"status\": " + std::to_string(c.status) +
                              ", \"message\": " + message + "}}\n");
    EXPECT_EQ(nlohmann::json::parse(result.out)["error"]["status"], c.status);
  }
  // A later --report text takes the JSON back, and the text form stays silent.
  auto text = Batch({"--report", "json", "--report", "text", "--steps", "ten", "count.cod"});
  EXPECT_EQ(text.exit_code, 64);
  EXPECT_EQ(text.out, "");
}

// NAME+N and NAME-N wherever an address goes, names as values, and every
// name of the label list, also one with "/" and a macro's label.
TEST_F(BatchRun, NamesWithOffsetsStandForAddressesAndValues) {
  const struct {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> lines;
  } cases[] = {
      {{"--labels", "count.lab", "--until", "loop+1", "count.cod"}, 0,
       {"Stop: until\n", "PC: $00000002\n", "Executed: 2\n"}},
      {{"--labels", "count.lab", "--until", "done-1", "count.cod"}, 0, {"PC: $00000002\n"}},
      {{"--labels", "count.lab", "--expect", "pc=done", "--expect", "R1=start",
        "--expect", "loop+$1=$1420fffe", "count.cod"},
       0,
       {"Expect pc: want $00000003 (3), got $00000003 (3), ok\n",
        "Expect R1: want $00000000 (0), got $00000000 (0), ok\n",
        "Expect loop+$1: want $1420fffe (337707006), got $1420fffe (337707006), ok\n"}},
      {{"--labels", "store.lab", "--dump", "where+1:1", "--expect", "where+1=7", "--expect",
        "R1=where-$18", "store.cod"},
       0,
       {"\n$00000021: $00000007\n", "Expect where+1: want $00000007 (7), got $00000007 (7), ok\n"}},
      {{"--labels", "names.lab", "--until", "b/c", "--expect", "pc=b/c", "--dump", "a-1:1",
        "--dump", "a+1:1", "--dump", "DEC/over:1", "--dump", "DEC/over+1:1", "names.cod"},
       0,
       {"Stop: until\n", "PC: $00000004\n", "\n$00000001: $2c020008\n\n$00000001: $2c020008\n\n",
        "\n$00000001: $2c020008\n\n$00000002: $2c030001\n\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    auto result = Batch(c.args);
    EXPECT_EQ(result.exit_code, c.status) << result.err;
    for (const std::string& line : c.lines) {
      EXPECT_NE(result.out.find(line), std::string::npos) << "missing: " << line << "\n" << result.out;
    }
  }
  const struct {
    std::vector<std::string> args;
    std::string err;
  } wrong[] = {
      {{"--labels", "count.lab", "--until", "loop+x", "count.cod"}, "tirrel: unknown name \"loop+x\"\n"},
      {{"--labels", "count.lab", "--until", "loop+1x", "count.cod"}, "tirrel: bad number \"1x\"\n"},
      {{"--labels", "count.lab", "--until", "loop+-1", "count.cod"}, "tirrel: unknown name \"loop+-1\"\n"},
      {{"--labels", "count.lab", "--until", "loop-1-1", "count.cod"}, "tirrel: unknown name \"loop-1-1\"\n"},
      {{"--labels", "count.lab", "--until", "nowhere+1", "count.cod"},
       "tirrel: unknown name \"nowhere+1\"\n"},
      {{"--labels", "count.lab", "--expect", "R1=nowhere", "count.cod"},
       "tirrel: unknown name \"nowhere\"\n"},
      {{"--labels", "names.lab", "--until", "over", "names.cod"}, "tirrel: unknown name \"over\"\n"},
  };
  for (const auto& c : wrong) {
    SCOPED_TRACE(Joined(c.args));
    auto result = Batch(c.args);
    EXPECT_EQ(result.exit_code, 64);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
}

// A constant defined twice is listed twice; the assembler builds the
// program with the later value, and grading compares with that one.
TEST_F(BatchRun, AConstantDefinedTwiceIsGradedWithTheValueTheProgramWasBuiltWith) {
  WriteFileBytes(Path("twice.s"),
                 "COUNT:  = 5\n"
                 "        PC = 0\n"
                 "        ADDI R1 R0 COUNT\n"
                 "COUNT:  = 7\n"
                 "        ADDI R2 R0 COUNT\n"
                 "halt:   BEQZ R0 halt\n");
  auto assembled = testsupport::Run({MORWEN_BIN, "-l", Path("twice.lab"), Path("twice.s"),
                                     Path("twice.cod")});
  ASSERT_EQ(assembled.exit_code, 1);
  EXPECT_EQ(ReadFileBytes(Path("twice.lab")),
            "0x00000005 COUNT\n0x00000007 COUNT\n0x00000002 halt\n");
  auto graded = Batch({"--labels", "twice.lab", "--until", "halt", "--expect", "R1=COUNT",
                       "--expect", "R2=COUNT", "twice.cod"});
  EXPECT_EQ(graded.exit_code, 0) << graded.out;
  EXPECT_NE(graded.out.find("Expect R1: want $00000007 (7), got $00000007 (7), ok\n"),
            std::string::npos)
      << graded.out;
  EXPECT_NE(graded.out.find("Expect R2: want $00000007 (7), got $00000007 (7), ok\n"),
            std::string::npos)
      << graded.out;
}

TEST_F(BatchRun, SetGivesInputsAfterLoadingAndBeforeTheRun) {
  auto result = Batch({"--labels", "inputs.lab", "--set", "R1=21", "--set", "in=-5", "--expect",
                       "R2=42", "--expect", "R3=-10", "inputs.cod"});
  EXPECT_EQ(result.exit_code, 0) << result.out;
  EXPECT_EQ(result.out.substr(0, result.out.find("R00")),
            "Set R1 = $00000015 (21)\n"
            "Set in = $fffffffb (-5)\n"
            "\n"
            "Stop: halt\n"
            "PC: $00000003\n"
            "Executed: 4\n"
            "Bus XSes: 5\n"
            "\n");
  EXPECT_NE(result.out.find("Expect R3: want $fffffff6 (-10), got $fffffff6 (-10), ok\n"),
            std::string::npos);

  const struct {
    std::vector<std::string> args;
    std::vector<std::string> lines;
  } cases[] = {
      // pc: the run starts there.
      {{"--labels", "inputs.lab", "--set", "pc=stop", "--set", "r1=1", "inputs.cod"},
       {"Executed: 1\n", "R02 = $00000000"}},
      // A word of the program: the run executes the new instruction
      // (ADDI R2 R0 9), also where compiled code was made before.
      {{"--set", "0=$2c020009", "inputs.cod"}, {"R02 = $00000009"}},
      {{"--set", "$8fffff=7", "--expect", "$8fffff=7", "inputs.cod"}, {"ok\n"}},
      {{"--set", "R1=1", "--set", "R1=2", "inputs.cod"},
       {"Set R1 = $00000001 (1)\nSet R1 = $00000002 (2)\n\n", "R02 = $00000004"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    auto run = Batch(c.args);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    for (const std::string& line : c.lines) {
      EXPECT_NE(run.out.find(line), std::string::npos) << "missing: " << line << "\n" << run.out;
    }
  }

  // The JSON report gains nothing.
  auto json = Batch({"--report", "json", "--set", "R1=3", "inputs.cod"});
  auto plain = Batch({"--report", "json", "inputs.cod"});
  const nlohmann::ordered_json with_set = nlohmann::ordered_json::parse(json.out);
  const nlohmann::ordered_json without = nlohmann::ordered_json::parse(plain.out);
  std::vector<std::string> keys, plain_keys;
  for (const auto& item : with_set.items()) keys.push_back(item.key());
  for (const auto& item : without.items()) plain_keys.push_back(item.key());
  EXPECT_EQ(keys, plain_keys);
  EXPECT_EQ(nlohmann::json::parse(json.out)["registers"][2], 6);

  const struct {
    std::vector<std::string> args;
    std::string err;
  } wrong[] = {
      {{"--set", "R0=1", "inputs.cod"}, "tirrel: R0 cannot be set \"R0=1\"\n"},
      {{"--set", "r00=0", "inputs.cod"}, "tirrel: R0 cannot be set \"r00=0\"\n"},
      {{"--set", "$10000=1", "inputs.cod"}, "tirrel: no memory at \"$10000\"\n"},
      {{"--set", "$900000=1", "inputs.cod"}, "tirrel: no memory at \"$900000\"\n"},
      {{"--set", "-1=1", "inputs.cod"}, "tirrel: no memory at \"-1\"\n"},
      {{"--set", "R1", "inputs.cod"}, "tirrel: bad setting \"R1\" (WHAT=VALUE)\n"},
      {{"--set", "=1", "inputs.cod"}, "tirrel: bad setting \"=1\" (WHAT=VALUE)\n"},
      {{"--set", "R1=ten", "inputs.cod"}, "tirrel: unknown name \"ten\"\n"},
      {{"--set", "R1=$1g", "inputs.cod"}, "tirrel: bad number \"$1g\"\n"},
      {{"--set", "in=1", "inputs.cod"}, "tirrel: unknown name \"in\"\n"},
  };
  for (const auto& c : wrong) {
    SCOPED_TRACE(Joined(c.args));
    auto run = Batch(c.args);
    EXPECT_EQ(run.exit_code, 64);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
}

TEST_F(BatchRun, CountsThatAreNoCountsAreBadNumbers) {
  const struct {
    std::vector<std::string> args;
    std::string text;  // the bad number
  } cases[] = {
      {{"--steps", "-5", "count.cod"}, "-5"},
      {{"--steps", "--5", "count.cod"}, "--5"},
      {{"--steps", "-0", "count.cod"}, "-0"},
      {{"--steps", "count.cod"}, "count.cod"},
      {{"--steps=count.cod"}, "count.cod"},
      {{"--dump", "0:-1", "count.cod"}, "-1"},
      {{"--dump", "0:0", "count.cod"}, "0"},
      {{"--dump", "0:$0", "count.cod"}, "$0"},
      {{"--dump", "0:count.cod"}, "count.cod"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    auto result = Batch(c.args);
    EXPECT_EQ(result.exit_code, 64);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "tirrel: bad number \"" + c.text + "\"\n");
  }
  // Zero steps is a count: the loaded state, reported as a step limit.
  auto none = Batch({"--steps", "0", "--dump", "0:1", "count.cod"});
  EXPECT_EQ(none.exit_code, 2);
  EXPECT_NE(none.out.find("Executed: 0\n"), std::string::npos);
}

// The first wrong argument, in the order of the command line, is the one
// named: a value written with a blank for its "=" or ":" is reported as
// what it is, never as a second code file, and a later slip waits.
TEST_F(BatchRun, TheFirstSlipOnTheCommandLineIsTheOneNamed) {
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--expect", "R3", "55", "count.cod"}, "tirrel: bad expectation \"R3\" (WHAT=VALUE)\n"},
      {{"--set", "R1", "21", "count.cod"}, "tirrel: bad setting \"R1\" (WHAT=VALUE)\n"},
      {{"--set", "=21", "count.cod"}, "tirrel: bad setting \"=21\" (WHAT=VALUE)\n"},
      {{"--dump", "0", "4", "count.cod"}, "tirrel: bad dump \"0\" (WHERE:COUNT)\n"},
      {{"count.cod", "--expect", "R3", "55"}, "tirrel: bad expectation \"R3\" (WHAT=VALUE)\n"},
      {{"--expect", "R3", "--steps", "x", "count.cod"},
       "tirrel: bad expectation \"R3\" (WHAT=VALUE)\n"},
      {{"--steps", "x", "--expect", "R3", "count.cod"}, "tirrel: bad number \"x\"\n"},
      {{"--steps", "5", "count.cod", "spin.cod", "--expect", "R3"},
       "tirrel: more than one code file \"spin.cod\"\n"},
      {{"--expect", "R3=1", "--set", "R1", "count.cod"},
       "tirrel: bad setting \"R1\" (WHAT=VALUE)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    auto result = Batch(c.args);
    EXPECT_EQ(result.exit_code, 64);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
}

TEST_F(BatchRun, QuietLeavesOutTheLoadersLinesButNoError) {
  auto loud = Batch({"count.cod"});
  auto quiet = Batch({"--quiet", "count.cod"});
  EXPECT_EQ(quiet.exit_code, 0);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.out, loud.out);

  const struct {
    std::string eprom;  // the bytes of eprom.cod, none when empty
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {".CODE\n0x00000010\n0x00000001\n0x2C090009\n", {"--quiet", "count.cod"}, 0, ""},
      {"hello\n", {"--quiet", "count.cod"}, 0, "File <eprom.cod> not a CODE file.\n"},
      {"", {"--quiet", "nothing.cod"}, 3, "Cannot open file \"nothing.cod\".\n"},
      {"", {"--quiet", "--steps", "x", "count.cod"}, 64, "tirrel: bad number \"x\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    if (c.eprom.empty()) {
      std::remove(Path("eprom.cod").c_str());
    } else {
      WriteFileBytes(Path("eprom.cod"), c.eprom);
    }
    auto result = Batch(c.args);
    EXPECT_EQ(result.exit_code, c.status);
    EXPECT_EQ(result.err, c.err);
  }
}

// Without --steps a traced run stops after a million steps; a given
// --steps holds. The trace goes to /dev/null: only the counts matter.
TEST_F(BatchRun, ATracedRunHasADefaultStepLimitOfAMillion) {
  const struct {
    std::vector<std::string> args;
    std::string executed;
  } cases[] = {
      {{"--trace", "/dev/null", "spin.cod"}, "Executed: 1000000\n"},
      {{"--trace", "/dev/null", "--steps", "1000001", "spin.cod"}, "Executed: 1000001\n"},
      {{"--steps", "1000001", "spin.cod"}, "Executed: 1000001\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    auto result = Batch(c.args);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_NE(result.out.find(c.executed), std::string::npos) << result.out;
  }
}

// A device of endless bytes, a binary, a line longer than a label list's
// lines: none is read to its end, each is "not a label list" at once.
TEST_F(BatchRun, ALabelListOfAnyOtherKindIsRefusedWithoutReadingItAll) {
  WriteFileBytes(Path("nul.lab"), std::string(8 << 20, '\0'));
  WriteFileBytes(Path("long.lab"), "0x00000000 " + std::string(300, 'a') + "\n");
  WriteFileBytes(Path("late.lab"), std::string(100000, '\n') + "0x00000000 a b\n");
  WriteFileBytes(Path("nul-name.lab"), std::string("0x00000000 a\0b\n", 15));
  for (const std::string& file : {std::string("/dev/zero"), Path("nul.lab"), Path("long.lab"),
                                  Path("late.lab"), Path("nul-name.lab")}) {
    SCOPED_TRACE(file);
    auto result = Batch({"--labels", file, "count.cod"});
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "File <" + file + "> not a label list.\n");
  }
  // The longest line the assembler writes, and a last line without its
  // line feed, are a label list.
  const std::string name(20, 'm'), label(20, 'l');
  WriteFileBytes(Path("edge.lab"), "0x00000001 " + name + "/" + label + "\r\n0x00000002 last");
  auto result = Batch({"--labels", "edge.lab", "--until", name + "/" + label, "--expect", "last=1",
                       "count.cod"});
  EXPECT_EQ(result.exit_code, 1) << result.err;
  EXPECT_NE(result.out.find("Stop: until\nPC: $00000001\n"), std::string::npos) << result.out;
}

// The exit status and standard error of `argv` run with its standard output
// a pipe whose reader has already gone, and SIGPIPE at its default.
struct PipeRun {
  int status = -1;
  int signal = 0;
  std::string err;
};

PipeRun RunIntoAClosedPipe(const std::vector<std::string>& argv, const std::string& cwd) {
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
  ::close(out[0]);
  const pid_t child = ::fork();
  if (child == 0) {
    std::signal(SIGPIPE, SIG_DFL);
    if (::chdir(cwd.c_str()) != 0) ::_exit(125);
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(126);
  }
  ::close(out[1]);
  ::close(err[1]);
  PipeRun run;
  char buffer[4096];
  for (ssize_t got; (got = ::read(err[0], buffer, sizeof buffer)) > 0;) {
    run.err.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(err[0]);
  int wait_status = 0;
  ::waitpid(child, &wait_status, 0);
  if (WIFEXITED(wait_status)) run.status = WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) run.signal = WTERMSIG(wait_status);
  return run;
}

TEST_F(BatchRun, AReaderThatWentAwayEndsABatchRunWithStatus74) {
  for (const char* report : {"text", "json"}) {
    SCOPED_TRACE(report);
    const PipeRun run = RunIntoAClosedPipe({TIRREL_BIN, "--run", "--report", report, "count.cod"}, dir_);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 74);
    EXPECT_EQ(run.err, kLoadedCount + "Cannot write standard output: Broken pipe\n");
  }
  // The command loop keeps the signal's default.
  const PipeRun session = RunIntoAClosedPipe({TIRREL_BIN, "count.cod"}, dir_);
  EXPECT_EQ(session.signal, SIGPIPE);
}

// The longest dump there is runs; one word more is a wrong command line.
TEST_F(BatchRun, ADumpOfTheLargestCountRunsAndOneWordMoreIsRefused) {
  auto largest = Batch({"--dump", "0:1048576", "count.cod"});
  EXPECT_EQ(largest.exit_code, 0) << largest.err;
  const std::string last_row = "$000ffffc: $ffffffff $ffffffff $ffffffff $ffffffff\n";
  ASSERT_GE(largest.out.size(), last_row.size());
  EXPECT_EQ(largest.out.substr(largest.out.size() - last_row.size()), last_row);

  auto longer = Batch({"--dump", "0:1048577", "count.cod"});
  EXPECT_EQ(longer.exit_code, 64);
  EXPECT_EQ(longer.out, "");
  EXPECT_EQ(longer.err, "tirrel: dump longer than 1048576 words \"0:1048577\"\n");
}

// A trace that cannot be written ends the run with 74, whether it goes to
// a file or to standard error.
TEST_F(BatchRun, ATraceOnAFullDeviceEndsWithStatus74) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "this system has no /dev/full";
  const struct {
    const char* what;
    std::vector<std::string> line;
  } cases[] = {
      {"trace file", {TIRREL_BIN, "--run", "--trace", "/dev/full", "count.cod"}},
      {"standard error",
       {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>/dev/full", TIRREL_BIN, "--run", "--trace", "-", "count.cod"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::RunOptions options;
    options.cwd = dir_;
    options.input_from_null = true;
    const auto run = testsupport::Run(c.line, options);
    EXPECT_EQ(run.exit_code, 74) << run.err;
  }
}

}  // namespace
