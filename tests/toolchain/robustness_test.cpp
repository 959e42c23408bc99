// Hostile input for both programs through their binaries: sources for the
// assembler, code files and command streams for the simulator, made from a
// seed so that every failure can be made again. What must hold whatever the
// input: the assembler ends in time with a documented status and writes code
// files the simulator loads; the simulator ends with its input, status 0.
//
// The batches below run in parallel under CTest. tools/fuzz runs batch 0 of
// either program for any seed and count with these variables:
//   DLX_FUZZ_SEED          the seed (default 1)
//   DLX_FUZZ_FIRST         the number of the first case (default 0)
//   DLX_FUZZ_COUNT         cases per batch (default 400)
//   DLX_FUZZ_OUT           folder for failure records (default: the test's
//                          temporary folder, kept when something failed)
//   DLX_FUZZ_MAX_FAILURES  stop a batch after this many failures (default 5)
//   DLX_FUZZ_PROGRESS      print a progress line every this many cases
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../robustness/code_file_check.h"
#include "../robustness/corpus.h"
#include "../robustness/random.h"
#include "../robustness/simulator_case.h"
#include "../robustness/source_generator.h"
#include "../robustness/work_dir.h"
#include "documented_statuses.h"
#include "run_process.h"

namespace {

using namespace robustness;
using testsupport::RunOptions;
using testsupport::RunResult;

constexpr int kBatches = 6;
constexpr std::uint64_t kCasesPerBatch = 400;
constexpr double kTimeBound = 10;  // seconds for one run of either program
constexpr std::uint64_t kMorwenStream = 1;
constexpr std::uint64_t kTirrelStream = 2;
constexpr char kBanner[] = "\n* DLX Processor Simulation Software V2.2 *\n\n";

// Exit statuses of the assembler, from the headers that define them: 1 for
// a complete run, the numbers of its errors (14 for error 1), 2 when the
// scanner cannot read its input, 10 for a file that cannot be opened or
// written, 99 when the memory runs out. Status 0 belongs to the usage text
// only, which a correct command line never shows.
const std::set<int> kAssemblerStatuses = testsupport::AssemblerRunStatuses();

std::uint64_t EnvNumber(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtoull(text, nullptr, 0) : fallback;
}

struct Settings {
  std::uint64_t seed, first, count, max_failures, progress;
  std::string out_dir;
};

Settings SettingsForBatch(int batch) {
  Settings s;
  s.seed = EnvNumber("DLX_FUZZ_SEED", 1);
  s.count = EnvNumber("DLX_FUZZ_COUNT", kCasesPerBatch);
  s.first = EnvNumber("DLX_FUZZ_FIRST", 0) + static_cast<std::uint64_t>(batch) * s.count;
  s.max_failures = EnvNumber("DLX_FUZZ_MAX_FAILURES", 5);
  s.progress = EnvNumber("DLX_FUZZ_PROGRESS", 0);
  const char* out = std::getenv("DLX_FUZZ_OUT");
  s.out_dir = out ? out : "";
  return s;
}

// The work folder of one batch and where its failures go.
class FuzzBatch : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    settings_ = SettingsForBatch(GetParam());
    dir_ = testsupport::MakeTempDir();
    corpus_ = LoadCorpus(SOURCE_ROOT, CorpusFolders());
    ASSERT_FALSE(corpus_.empty()) << "no corpus below " << SOURCE_ROOT;
    PrepareWorkDir(dir_, corpus_);
  }

  void TearDown() override {
    if (failures_ == 0 || !settings_.out_dir.empty()) testsupport::RemoveTree(dir_);
  }

  bool Enough() const { return failures_ >= settings_.max_failures; }

  void Progress(const char* program, std::uint64_t done) const {
    if (settings_.progress && done % settings_.progress == 0) {
      std::cerr << program << ": " << done << " of " << settings_.count << " cases\n";
    }
  }

  void Fail(FailureRecord record) {
    ++failures_;
    std::string root = settings_.out_dir.empty() ? dir_ : settings_.out_dir;
    std::string saved = SaveFailure(root, record, corpus_);
    ADD_FAILURE() << record.program << " case " << record.index << " of seed " << record.seed
                  << ": " << record.problem << " (" << Describe(record.result)
                  << ")\n  input: " << record.summary << "\n  saved in " << saved << "/case.txt";
  }

  Settings settings_;
  std::string dir_;
  std::vector<CorpusFile> corpus_;
  std::uint64_t failures_ = 0;
};

RunResult RunMorwen(const std::vector<std::string>& args, const std::string& dir) {
  std::vector<std::string> argv = {MORWEN_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  RunOptions options;
  options.cwd = dir;
  options.timeout_seconds = kTimeBound;
  return testsupport::Run(argv, options);
}

RunResult RunTirrel(const std::vector<std::string>& args, const std::string& input,
                    const std::string& dir) {
  std::vector<std::string> argv = {TIRREL_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  RunOptions options;
  options.cwd = dir;
  options.input = input;
  options.timeout_seconds = kTimeBound;
  return testsupport::Run(argv, options);
}

// One run of a fuzzing target's program in a fresh scratch folder, with
// no standard input; the folder goes afterwards.
RunResult RunInScratchFolder(const std::vector<std::string>& argv) {
  const std::string dir = testsupport::MakeTempDir();
  RunOptions options;
  options.cwd = dir;
  options.input_from_null = true;
  options.timeout_seconds = kTimeBound;
  RunResult result = testsupport::Run(argv, options);
  testsupport::RemoveTree(dir);
  return result;
}

// The problem with one assembler run, or an empty text.
std::string AssemblerProblem(const SourceCase& made, const std::string& dir, RunResult& result) {
  result = RunMorwen(made.args, dir);
  if (result.timed_out || result.signal) return "the assembler crashed or did not end in time";
  if (!kAssemblerStatuses.count(result.exit_code)) return "undocumented exit status";
  if (result.exit_code != 1) return "";
  std::string path = JoinPath(dir, made.output);
  if (!testsupport::FileExists(path)) return "complete run without a code file";
  CodeFileFacts facts = CheckCodeFile(testsupport::ReadFileBytes(path));
  if (!facts.problem.empty()) return "malformed code file: " + facts.problem;
  RunResult loaded = RunTirrel({made.output}, "\nq\n", dir);
  std::string expected = facts.has_file_block ? "File <" + made.output + "> not a CODE file."
                                              : LoadSummary(made.output, facts);
  if (loaded.timed_out || loaded.signal || loaded.exit_code != 0) {
    result = loaded;
    return "the simulator failed on the code file";
  }
  if (loaded.out.find(expected) == std::string::npos) {
    result = loaded;
    return "the simulator did not print \"" + expected + "\"";
  }
  return "";
}

using MorwenFuzz = FuzzBatch;

TEST_P(MorwenFuzz, HostileSourcesEndWithDocumentedStatusAndLoadableCode) {
  std::vector<CorpusFile> sources = FilesEndingIn(corpus_, {".s", ".S", ".asm", ".inc"});
  for (std::uint64_t n = 0; n < settings_.count && !Enough(); ++n) {
    std::uint64_t index = settings_.first + n;
    Rng rng = Rng::ForCase(settings_.seed, kMorwenStream, index);
    SourceCase made = MakeSourceCase(rng, sources, corpus_);
    ClearCaseFiles(dir_);
    testsupport::WriteFileBytes(JoinPath(dir_, kSourceName), made.source);
    RunResult result;
    std::string problem = AssemblerProblem(made, dir_, result);
    if (!problem.empty()) {
      std::vector<std::string> command = {MORWEN_BIN};
      command.insert(command.end(), made.args.begin(), made.args.end());
      Fail({"morwen",
            settings_.seed,
            index,
            made.summary,
            problem,
            ShellLine(command),
            {{kSourceName, made.source}},
            result});
    }
    Progress("morwen", n + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Batches, MorwenFuzz, ::testing::Range(0, kBatches));

// Code files the assembler writes for the corpus sources, as unmutated
// starting points for the simulator's inputs.
std::vector<CorpusFile> AssembledCorpus(const std::vector<CorpusFile>& corpus,
                                        const std::string& dir) {
  std::vector<CorpusFile> code_files = FilesEndingIn(corpus, {".cod", ".COD"});
  for (const auto& source : FilesEndingIn(corpus, {".s"})) {
    ClearCaseFiles(dir);
    testsupport::WriteFileBytes(JoinPath(dir, kSourceName), source.bytes);
    RunResult result = RunMorwen({kSourceName, kOutputName}, dir);
    if (result.exit_code == 1) {
      code_files.push_back(
          {source.path + " (assembled)", testsupport::ReadFileBytes(JoinPath(dir, kOutputName))});
    }
  }
  return code_files;
}

using TirrelFuzz = FuzzBatch;

TEST_P(TirrelFuzz, HostileCodeFilesAndCommandsEndWithInputAndStatusZero) {
  std::vector<CorpusFile> code_files = AssembledCorpus(corpus_, dir_);
  for (std::uint64_t n = 0; n < settings_.count && !Enough(); ++n) {
    std::uint64_t index = settings_.first + n;
    Rng rng = Rng::ForCase(settings_.seed, kTirrelStream, index);
    SimulatorCase made = MakeSimulatorCase(rng, code_files);
    ClearCaseFiles(dir_);
    std::vector<std::pair<std::string, std::string>> files = {{kCodeFileName, made.code_file},
                                                              {kCommandsName, made.input}};
    if (made.has_default_file) files.push_back({kDefaultCodeFile, made.default_file});
    for (const auto& [name, bytes] : files)
      testsupport::WriteFileBytes(JoinPath(dir_, name), bytes);
    RunResult result = RunTirrel(made.args, made.input, dir_);
    std::string problem;
    if (result.timed_out || result.signal) {
      problem = "the simulator crashed or did not end with its input";
    } else if (result.exit_code != 0) {
      problem = "exit status other than 0";
    } else if (result.out.compare(0, sizeof kBanner - 1, kBanner) != 0) {
      problem = "the output does not begin with the banner";
    }
    if (!problem.empty()) {
      std::vector<std::string> command = {TIRREL_BIN};
      command.insert(command.end(), made.args.begin(), made.args.end());
      Fail({"tirrel", settings_.seed, index, made.summary, problem,
            ShellLine(command) + " < " + kCommandsName, files, result});
    }
    Progress("tirrel", n + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Batches, TirrelFuzz, ::testing::Range(0, kBatches));

// Each hostile construct at least once, whatever the seed picks.
TEST(MorwenRobustness, NamedHostileSourcesEndWithDocumentedStatus) {
  const std::string long_name(60, 'm');
  const struct {
    const char* name;
    std::string source;
  } cases[] = {
      {"macro calling itself", " NOP\nMA rec (0)\n rec\nME\n rec\n"},
      {"macro calling itself with a parameter",
       " NOP\nMA r2 (1)\n ADDI $1 $1 1\n r2 $1\nME\n r2 R1\n"},
      {"macro left open", " NOP\nMA open (1)\n ADD $1 $1 $1\n"},
      {"include of itself", "#include in.s\n"},
      {"include chain deeper than allowed", "#include " + ChainName(1) + "\n"},
      {"include chain as deep as allowed", "#include " + ChainName(kChainLength - 19) + "\n"},
      {"include of a missing file", "#include nosuch.s\n"},
      {"include of a folder", "#include sub\n NOP\n"},
      {"included file ending inside a macro", " NOP\n#include openmacro.s\nME\n openmacro R1\n"},
      {"60-character label", long_name + ": NOP\n BEQZ R0 " + long_name + "\n"},
      {"60-character macro name", " NOP\nMA " + long_name + " (0)\n NOP\nME\n " + long_name + "\n"},
      {"numbers beyond 32 bits", " ADDI R1 R0 0x100000000\n DC -2147483649\n DC 0x100000000\n"},
      {"reserve of the whole address space", "PC = 0x00800000\n DS 0xFFFFFFFF 5\n NOP\n"},
      {"register 40", " ADD R40 R1 R2\n"},
      {"NUL bytes", std::string(" NOP\n\0\0 ADD R1 R2 R3\n", 22)},
      {"a line of 100000 characters", " ADDI R1 R0 " + std::string(100000, '7') + "\n"},
      {"a comment of 100000 characters", "*" + std::string(100000, 'c') + "\n NOP\n"},
      {"token soup", "MA ME ( ) : = * DS DC DX #include PC R0 $1 0x100000000\n"},
  };
  std::string dir = testsupport::MakeTempDir();
  PrepareWorkDir(dir, LoadCorpus(SOURCE_ROOT, {"tests/robustness/corpus"}));
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    ClearCaseFiles(dir);
    testsupport::WriteFileBytes(JoinPath(dir, kSourceName), row.source);
    SourceCase made;
    made.args = {kSourceName, kOutputName};
    made.output = kOutputName;
    RunResult result;
    std::string problem = AssemblerProblem(made, dir, result);
    EXPECT_EQ(problem, "") << Describe(result) << "\n" << Tail(result.out) << Tail(result.err);
  }
  testsupport::RemoveTree(dir);
}

// What coverage-guided campaigns found (tools/afl-triage), each run as the
// campaign runs it: plainly, and with both listings, the located messages
// and the warnings.
TEST(MorwenRobustness, CampaignFindingsEndWithDocumentedStatus) {
  const std::string findings = std::string(SOURCE_ROOT) + "/tests/robustness/findings";
  std::string dir = testsupport::MakeTempDir();
  PrepareWorkDir(dir, {});
  int seen = 0;
  for (const CorpusFile& finding : LoadCorpus(SOURCE_ROOT, {"tests/robustness/findings"})) {
    if (!EndsWith(finding.path, ".s")) continue;
    ++seen;
    for (bool listings : {false, true}) {
      SCOPED_TRACE(finding.path + (listings ? " with listings" : ""));
      ClearCaseFiles(dir);
      testsupport::WriteFileBytes(JoinPath(dir, kSourceName), finding.bytes);
      SourceCase made;
      if (listings) made.args = {"-v", "-e", "-w", "-d", kDumpName, "-l", kLabelName};
      made.args.insert(made.args.end(), {kSourceName, kOutputName});
      made.output = kOutputName;
      RunResult result;
      EXPECT_EQ(AssemblerProblem(made, dir, result), "") << Describe(result);
    }
  }
  EXPECT_GT(seen, 0) << "no findings in " << findings;
  testsupport::RemoveTree(dir);
}

// Whether `name` is on the list of findings that wait for a fix
// (tests/robustness/findings/pending.txt, one file name a line).
bool IsPending(const std::string& name) {
  const std::string list =
      testsupport::ReadFileBytes(std::string(SOURCE_ROOT) + "/tests/robustness/findings/pending.txt");
  std::string::size_type start = 0;
  while (start < list.size()) {
    std::string::size_type end = list.find('\n', start);
    if (end == std::string::npos) end = list.size();
    if (list.compare(start, end - start, name) == 0) return true;
    start = end + 1;
  }
  return false;
}

// What the campaigns found in the simulator's targets, each run as its
// target runs it: a batch input (.batch) by the batch target, which aborts
// on an undocumented status, a report that does not parse or a lost name;
// a code file (.cod) compiled against plain for a long run, and by the
// bounded simulator with the campaign's script; a script (.script) by the
// bounded simulator on the corpus program. A finding on the pending list
// waits for its fix: its outcome is shown, not judged.
TEST(TirrelRobustness, CampaignFindingsOfTheSimulatorTargetsHold) {
  const std::string root = SOURCE_ROOT;
  const std::string afl = root + "/tests/robustness/afl";
  int seen = 0;
  for (const CorpusFile& finding : LoadCorpus(SOURCE_ROOT, {"tests/robustness/findings"})) {
    const std::string path = root + "/" + finding.path;
    std::vector<std::vector<std::string>> runs;
    if (EndsWith(path, ".batch")) runs = {{TIRREL_BATCH_BIN, path}};
    if (EndsWith(path, ".cod")) {
      runs = {{TIRREL_DIFFERENTIAL_BIN, path}, {TIRREL_BOUNDED_BIN, afl + "/run.script", path}};
    }
    if (EndsWith(path, ".script")) {
      runs = {{TIRREL_BOUNDED_BIN, path, root + "/tests/robustness/corpus/program.cod"}};
    }
    if (runs.empty()) continue;
    ++seen;
    const std::string name = finding.path.substr(finding.path.rfind('/') + 1);
    for (const auto& argv : runs) {
      SCOPED_TRACE(ShellLine(argv));
      const RunResult result = RunInScratchFolder(argv);
      if (IsPending(name)) {
        std::cout << name << " (pending a fix): " << Describe(result) << "\n";
      } else {
        EXPECT_EQ(Describe(result), "exit status 0") << Tail(result.err);
      }
    }
  }
  EXPECT_GT(seen, 0) << "no findings of the simulator's targets";
}

// The batch target bounds the memory of its own run only. Started by a
// process that holds much more (a triage, a test runner), it still passes
// an ordinary run: the figure the kernel keeps across execve is not its own.
TEST(TirrelRobustness, TheBatchTargetCountsOnlyItsOwnMemory) {
  std::vector<char> held(std::size_t{160} << 20);
  for (std::size_t at = 0; at < held.size(); at += 4096) held[at] = 1;
  const std::string input = std::string(SOURCE_ROOT) + "/tests/robustness/findings/batch-closed-pipe.batch";
  const RunResult result = RunInScratchFolder({TIRREL_BATCH_BIN, input});
  EXPECT_EQ(Describe(result), "exit status 0") << Tail(result.err);
  EXPECT_EQ(held[4096], 1);
}

// The table of the campaigns' targets names what exists: a known seed set
// or a seed folder, a dictionary, a status table, and a target of the build.
TEST(FuzzingSetUp, TheTargetsTableNamesWhatExists) {
  const std::string afl = std::string(SOURCE_ROOT) + "/tests/robustness/afl";
  const std::string table = testsupport::ReadFileBytes(afl + "/targets");
  const std::set<std::string> gathered = {"source", "code_file", "script", "programs"};
  const std::set<std::string> statuses = {"assembler", "simulator", "target", "batch"};
  const std::set<std::string> programs = {"morwen", "tirrel_bounded", "tirrel_batch", "tirrel_differential",
                                          "morwen_lsp_messages", "dlx_grade_tests_file", "tirrel_dap_messages"};
  std::set<std::string> names;
  std::istringstream lines(table);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    SCOPED_TRACE(line);
    std::istringstream words(line);
    std::string name, group, weight, seeds, dict, status, program;
    ASSERT_TRUE(static_cast<bool>(words >> name >> group >> weight >> seeds >> dict >> status >> program));
    EXPECT_TRUE(names.insert(name).second) << "a second line for " << name;
    EXPECT_GE(std::atoi(weight.c_str()), 1);
    if (!gathered.count(seeds)) {
      EXPECT_TRUE(std::filesystem::is_directory(afl + "/" + seeds) ||
                  std::filesystem::is_directory(afl + "/../" + seeds));
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(afl + "/" + dict));
    EXPECT_TRUE(statuses.count(status));
    EXPECT_TRUE(programs.count(program.substr(program.rfind('/') + 1))) << program;
    EXPECT_EQ(program.rfind("{build}/", 0), 0u) << program;
  }
  EXPECT_GE(names.size(), 7u);
}

// The seeds of the targets that judge their own runs pass them: a seed
// that aborted would be no seed, and a fault in the target itself shows
// here without AFL++.
TEST(FuzzingSetUp, TheBatchAndDifferentialTargetsTakeTheirSeeds) {
  const std::string root = SOURCE_ROOT;
  int seen = 0;
  for (const CorpusFile& seed : LoadCorpus(SOURCE_ROOT, {"tests/robustness/afl/batch",
                                                         "tests/robustness/afl/programs"})) {
    const std::string path = root + "/" + seed.path;
    const bool batch = EndsWith(path, ".batch");
    if (!batch && !EndsWith(path, ".cod")) continue;
    ++seen;
    const std::vector<std::string> argv = {batch ? TIRREL_BATCH_BIN : TIRREL_DIFFERENTIAL_BIN, path};
    SCOPED_TRACE(ShellLine(argv));
    const RunResult result = RunInScratchFolder(argv);
    EXPECT_EQ(Describe(result), "exit status 0") << Tail(result.err);
  }
  EXPECT_GE(seen, 20);
}

std::string ValidProgram() { return ".CODE\n0x00000000\n0x00000002\n0x2C010001\n0x10000000\n"; }

TEST(TirrelRobustness, StandardInputOnNullEndsAtOnceWithStatusZero) {
  std::string dir = testsupport::MakeTempDir();
  testsupport::WriteFileBytes(JoinPath(dir, kCodeFileName), ValidProgram());
  const std::vector<std::string> command_lines[] = {{}, {kCodeFileName}, {"nosuch.cod"}};
  for (const auto& args : command_lines) {
    SCOPED_TRACE(ShellLine(args));
    std::vector<std::string> argv = {TIRREL_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    RunOptions options;
    options.cwd = dir;
    options.input_from_null = true;
    options.timeout_seconds = kTimeBound;
    RunResult result = testsupport::Run(argv, options);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_code, 0);
  }
  testsupport::RemoveTree(dir);
}

// A long run from a script counts every step: the run neither stops early
// nor waits for a key that a script never sends, on a pipe or from a file.
TEST(TirrelRobustness, LongRunFromScriptExecutesEveryStep) {
  std::string dir = testsupport::MakeTempDir();
  const std::string script = "\nr 50000000\nq\n";
  testsupport::WriteFileBytes(JoinPath(dir, kCommandsName), script);
  RunOptions options;
  options.cwd = dir;
  options.timeout_seconds = 300;
  options.input = script;
  RunResult piped = testsupport::Run({TIRREL_BIN}, options);
  options.input.clear();
  RunResult from_file = testsupport::Run(
      {"/bin/sh", "-c", "exec \"$0\" < \"$1\"", TIRREL_BIN, kCommandsName}, options);
  for (const RunResult* result : {&piped, &from_file}) {
    SCOPED_TRACE(result == &piped ? "pipe" : "file");
    EXPECT_EQ(Describe(*result), "exit status 0");
    EXPECT_NE(result->out.find("Executed: 50000000"), std::string::npos) << Tail(result->out);
  }
  testsupport::RemoveTree(dir);
}

}  // namespace
