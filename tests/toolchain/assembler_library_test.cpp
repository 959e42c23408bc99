// The assembler called as a library: many assemblies in one process give,
// byte for byte, what the morwen binary gives for the same source and
// options (code file, listings, both output streams, exit status), also
// after runs that ended in an error, in an include, or out of bounds; the
// records of the diagnostics and the places of the words say what the
// located lines say.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../robustness/corpus.h"
#include "../robustness/random.h"
#include "../robustness/source_generator.h"
#include "../robustness/work_dir.h"
#include "library/assemble.h"
#include "run_process.h"
#include "sanitized.h"

namespace {

using morwen::AssemblyOptions;
using morwen::AssemblyResult;
using testsupport::RunResult;

constexpr std::uint64_t kLibraryStream = 7;

// One command line of morwen, read into the library's options.
struct Invocation {
  std::vector<std::string> args;
  AssemblyOptions options;
  std::string main, code, dump, labels;
};

// Reads the options the tests use: clusters of -v, -e, -w, and -d or -l
// with their file name in the rest of the word or in the next one.
Invocation Read(const std::vector<std::string>& args) {
  Invocation call;
  call.args = args;
  call.options.located = call.options.warnings = false;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word.size() < 2 || word[0] != '-') {
      names.push_back(word);
      continue;
    }
    for (std::size_t k = 1; k < word.size(); ++k) {
      const char flag = word[k];
      if (flag == 'v') call.options.verbose = true;
      if (flag == 'e') call.options.located = true;
      if (flag == 'w') call.options.warnings = true;
      if (flag == 'd' || flag == 'l') {
        const std::string name = k + 1 < word.size() ? word.substr(k + 1) : args[++i];
        (flag == 'd' ? call.dump : call.labels) = name;
        (flag == 'd' ? call.options.dump : call.options.labels) = true;
        break;
      }
    }
  }
  call.main = names.at(0);
  call.code = names.at(1);
  return call;
}

// What the binary left: its streams and status, and each output file.
struct Left {
  int status = -1;
  std::string out, err, code, dump, labels;
};

std::string ReadIfThere(const std::string& dir, const std::string& name) {
  if (name.empty()) return "";
  const std::string path = robustness::JoinPath(dir, name);
  return testsupport::FileExists(path) ? testsupport::ReadFileBytes(path) : "";
}

Left RunBinary(const Invocation& call, const std::string& dir) {
  for (const std::string& name : {call.code, call.dump, call.labels})
    if (!name.empty()) std::filesystem::remove(robustness::JoinPath(dir, name));
  std::vector<std::string> argv = {MORWEN_BIN};
  argv.insert(argv.end(), call.args.begin(), call.args.end());
  testsupport::RunOptions options;
  options.cwd = dir;
  const RunResult run = testsupport::Run(argv, options);
  Left left;
  left.status = run.exit_code;
  left.out = run.out;
  left.err = run.err;
  left.code = ReadIfThere(dir, call.code);
  // One name for both listings: the label list follows the dump.
  left.dump = call.dump == call.labels ? "" : ReadIfThere(dir, call.dump);
  left.labels = ReadIfThere(dir, call.labels);
  return left;
}

Left InLibrary(const Invocation& call) {
  const AssemblyResult result = morwen::Assemble(call.main, call.options);
  Left left;
  left.status = result.status;
  left.out = result.out;
  left.err = result.err;
  left.code = result.code;
  left.dump = call.dump == call.labels ? "" : result.dump;
  left.labels = call.dump == call.labels ? result.dump + result.labels : result.labels;
  return left;
}

void ExpectSame(const Left& binary, const Left& library, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(binary.status, library.status);
  EXPECT_EQ(binary.out, library.out);
  EXPECT_EQ(binary.err, library.err);
  EXPECT_EQ(binary.code, library.code);
  EXPECT_EQ(binary.dump, library.dump);
  EXPECT_EQ(binary.labels, library.labels);
}

// Runs in `dir` while it lives: the library opens names as the binary
// does, from the working directory.
class InFolder {
 public:
  explicit InFolder(const std::string& dir) : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InFolder() { std::filesystem::current_path(before_); }

 private:
  std::filesystem::path before_;
};

class AssemblerLibrary : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::MakeTempDir();
    corpus_ = robustness::LoadCorpus(SOURCE_ROOT, {"tests/robustness/corpus"});
    robustness::PrepareWorkDir(dir_, corpus_);
  }
  void TearDown() override { testsupport::RemoveTree(dir_); }

  std::string dir_;
  std::vector<robustness::CorpusFile> corpus_;
};

// Each example with every output and the located messages, and generated
// hostile sources with the robustness suite's command lines; then the same
// cases again and again in the one process, ten thousand assemblies in all.
TEST_F(AssemblerLibrary, ManyAssembliesInOneProcessGiveWhatTheBinaryGives) {
  struct Case {
    Invocation call;
    std::string source;  // written as in.s; empty for an example
    std::string what;
    Left binary;
  };
  std::vector<Case> cases;
  const std::string examples = std::string(SOURCE_ROOT) + "/examples";
  for (const char* name : {"sum.s", "mul.s", "sort.s"}) {
    Case made;
    made.call = Read({"-e", "-w", "-d", "out.dump", "-l", "out.lab", examples + "/" + name, "out.cod"});
    made.what = name;
    cases.push_back(made);
  }
  const std::vector<robustness::CorpusFile> sources =
      robustness::FilesEndingIn(corpus_, {".s", ".S", ".asm", ".inc"});
  for (std::uint64_t index = 0; index < 600; ++index) {
    robustness::Rng rng = robustness::Rng::ForCase(1, kLibraryStream, index);
    robustness::SourceCase made = robustness::MakeSourceCase(rng, sources, corpus_);
    if (made.output.find('/') != std::string::npos) continue;  // no file to write: not ours
    made.args.insert(made.args.begin(), index % 2 ? "-ew" : "-e");
    cases.push_back(Case{Read(made.args), made.source, made.summary, {}});
  }
  for (Case& made : cases) {
    if (!made.source.empty())
      testsupport::WriteFileBytes(robustness::JoinPath(dir_, robustness::kSourceName), made.source);
    made.binary = RunBinary(made.call, dir_);
    const InFolder here(dir_);
    ExpectSame(made.binary, InLibrary(made.call), made.what);
    if (HasFailure()) return;
  }
  const InFolder here(dir_);
  int assemblies = static_cast<int>(cases.size());
  while (assemblies < 10000) {
    for (const Case& made : cases) {
      if (made.source.empty() || ++assemblies > 10000) continue;
      testsupport::WriteFileBytes(robustness::kSourceName, made.source);
      ExpectSame(made.binary, InLibrary(made.call), "again: " + made.what);
      if (HasFailure()) return;
    }
  }
}

TEST_F(AssemblerLibrary, TwoThreadsAtOnceGiveWhatOneAfterTheOtherGives) {
  const std::string examples = std::string(SOURCE_ROOT) + "/examples/";
  AssemblyOptions options;
  options.labels = options.dump = true;
  const std::vector<std::string> names = {examples + "sum.s", examples + "sort.s", examples + "mul.s"};
  std::vector<AssemblyResult> alone;
  for (const std::string& name : names) alone.push_back(morwen::Assemble(name, options));
  std::vector<std::vector<AssemblyResult>> together(2);
  std::vector<std::thread> threads;
  for (auto& results : together)
    threads.emplace_back([&] {
      for (int round = 0; round < 50; ++round)
        for (const std::string& name : names) results.push_back(morwen::Assemble(name, options));
    });
  for (std::thread& thread : threads) thread.join();
  for (const auto& results : together)
    for (std::size_t i = 0; i < results.size(); ++i) {
      const AssemblyResult& expected = alone[i % names.size()];
      ASSERT_EQ(expected.status, results[i].status);
      ASSERT_EQ(expected.code, results[i].code);
      ASSERT_EQ(expected.dump, results[i].dump);
      ASSERT_EQ(expected.labels, results[i].labels);
      ASSERT_EQ(expected.err, results[i].err);
    }
}

// Unsaved texts stand in for files, the main source and its includes alike.
TEST_F(AssemblerLibrary, TextsInMemoryStandInForTheirFiles) {
  AssemblyOptions options;
  options.labels = true;
  options.warnings = false;
  options.texts = {{"main.s", "start: ADDI R1 R0 2\n#include part.inc\nhalt: BEQZ R0 halt\n"},
                   {"part.inc", "ADD R3 R1 R1\n"}};
  const AssemblyResult result = morwen::Assemble("main.s", options);
  ASSERT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(result.code,
            ".CODE\n0x00000000\n0x00000003\n0x2C010002\n0x00211823\n0x1000FFFF\n");
  EXPECT_EQ(result.files, (std::vector<std::string>{"main.s", "part.inc"}));
  EXPECT_NE(result.labels.find("halt"), std::string::npos);
  options.texts[1].text = "ADDD R3 R1 R1\n";
  const AssemblyResult broken = morwen::Assemble("main.s", options);
  EXPECT_EQ(broken.status, 14);
  EXPECT_EQ(broken.code, "");
  EXPECT_EQ(broken.err, "part.inc:1: error 1: Line 2: String 'ADDD' has not been found, but is requested.\n");
}

// The records say what the located lines say: the place, the number, the
// text, each macro call and the comma; the places of the words name the
// line of each statement and the call it was expanded for.
TEST_F(AssemblerLibrary, DiagnosticsAndWordsKnowTheirPlaces) {
  AssemblyOptions options;
  options.texts = {{"m.s",
                    "MA TWICE (1)\n ADD $1 $1 $1\n ADD $1 $1 $1\nME\n"
                    "start: ADDI R1 R0 1\n TWICE R1\n SLLI R2,R1 1\n"}};
  const AssemblyResult result = morwen::Assemble("m.s", options);
  ASSERT_FALSE(result.Complete());
  ASSERT_FALSE(result.diagnostics.empty());
  const morwen::Diagnostic& last = result.diagnostics.back();
  EXPECT_EQ(last.kind, morwen::Diagnostic::Kind::kError);
  EXPECT_EQ(last.file, "m.s");
  EXPECT_EQ(last.comma_file, "m.s");
  EXPECT_EQ(last.comma_line, 7);
  EXPECT_NE(result.err.find("m.s:7: note: "), std::string::npos) << result.err;

  options.texts[0].text = "MA TWICE (1)\n ADD $1 $1 $1\n ADD $1 $1 $1\nME\n"
                          "start: ADDI R1 R0 1\n TWICE R1\nhalt: BEQZ R0 halt\n";
  const AssemblyResult built = morwen::Assemble("m.s", options);
  ASSERT_TRUE(built.Complete()) << built.err;
  ASSERT_EQ(built.places.size(), 4u);
  const long lines[] = {5, 2, 3, 7};
  const long outer[] = {5, 6, 6, 7};
  for (std::size_t i = 0; i < built.places.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(built.places[i].address, i);
    EXPECT_EQ(built.places[i].file, 0);
    EXPECT_EQ(built.places[i].line, lines[i]);
    EXPECT_EQ(built.places[i].outer_line, outer[i]);
  }

  // The records stay the same when the lines are not printed.
  AssemblyOptions unprinted = options;
  unprinted.print_diagnostics = false;
  const AssemblyResult quiet = morwen::Assemble("m.s", unprinted);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.code, built.code);
  ASSERT_EQ(quiet.diagnostics.size(), built.diagnostics.size());
  for (std::size_t i = 0; i < quiet.diagnostics.size(); ++i) {
    EXPECT_EQ(quiet.diagnostics[i].text, built.diagnostics[i].text);
    EXPECT_EQ(quiet.diagnostics[i].line, built.diagnostics[i].line);
  }

  options.texts[0].text = "MA BAD (1)\n ADDI $1 R0 nowhere\nME\n BAD R1\n";
  const AssemblyResult in_macro = morwen::Assemble("m.s", options);
  ASSERT_FALSE(in_macro.diagnostics.empty()) << in_macro.err;
  const morwen::Diagnostic& error = in_macro.diagnostics.back();
  EXPECT_EQ(error.number, 104);
  EXPECT_EQ(error.line, 2);
  ASSERT_EQ(error.calls.size(), 1u);
  EXPECT_EQ(error.calls[0].line, 4);
  EXPECT_EQ(error.calls[0].macro, "BAD");
}

// A caller may keep files out of reach: a refused include cannot be
// opened, and the result names it; the next assembly is not affected.
TEST_F(AssemblerLibrary, ARefusedFileIsNamedAndCannotBeOpened) {
  testsupport::WriteFileBytes(robustness::JoinPath(dir_, "secret.inc"), " ADD R1 R1 R1\n");
  AssemblyOptions options;
  const std::string secret = robustness::JoinPath(dir_, "secret.inc");
  options.texts = {{"main.s", "#include " + secret + "\n"}};
  options.may_read = [&](const std::string& path) { return path != secret; };
  const AssemblyResult refused = morwen::Assemble("main.s", options);
  EXPECT_EQ(refused.status, 6);  // the include cannot be opened
  EXPECT_EQ(refused.refused, secret);
  options.may_read = nullptr;
  EXPECT_EQ(morwen::Assemble("main.s", options).status, 1);
  EXPECT_EQ(morwen::Assemble(robustness::JoinPath(dir_, "nosuch.s"), options).status, 10);
}

// Macros that call each other `width` times per level: width^levels words.
std::string NestedCalls(int levels, int width) {
  std::string source = "MA l0 (0)\n ADD R1 R2 R3\nME\n";
  for (int level = 1; level <= levels; ++level) {
    source += "MA l" + std::to_string(level) + " (0)\n";
    for (int k = 0; k < width; ++k) source += " l" + std::to_string(level - 1) + "\n";
    source += "ME\n";
  }
  return source + "PC = 0\n l" + std::to_string(levels) + "\n";
}

AssemblyResult AssembleText(const std::string& source) {
  AssemblyOptions options;
  options.texts = {{"in.s", source}};
  return morwen::Assemble("in.s", options);
}

// The limits end one assembly, never the caller: the next one is as good
// as the first. The growth limit directly; the memory running out in a
// child whose address space is bounded (the sanitizers reserve more than
// such a bound allows).
TEST(AssemblerLibraryLimits, AnAssemblyPastALimitEndsAloneWithItsStatus) {
  const std::string small = "PC = 0\n ADD R1 R2 R3\n";
  const std::string small_code = AssembleText(small).code;
  ASSERT_FALSE(small_code.empty());
  const AssemblyResult grown = AssembleText(NestedCalls(7, 10));
  EXPECT_EQ(grown.status, 15);
  EXPECT_EQ(grown.code, "");
  EXPECT_EQ(AssembleText(small).code, small_code);

  if (testsupport::kSanitized) GTEST_SKIP() << "address space limits do not work under AddressSanitizer";
  const pid_t child = fork();
  if (child == 0) {
    long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    const rlim_t bound = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (rlim_t{96} << 20);
    const struct rlimit limit = {bound, bound};
    setrlimit(RLIMIT_AS, &limit);
    const AssemblyResult starved = AssembleText(NestedCalls(6, 10));
    if (starved.status != 99) _exit(1);
    if (starved.err != "Out of memory!\n" || !starved.code.empty()) _exit(2);
    if (AssembleText(small).code != small_code) _exit(3);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not status 99, 2: other messages or a code file, "
                                       "3: the next assembly differs";
}

}  // namespace
