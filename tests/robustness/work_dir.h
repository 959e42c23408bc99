// The folder a case runs in: the files that hostile sources include (a
// chain deeper than the include limit, a folder, a file that ends inside a
// macro definition ...), written once per test, and the record of a failure,
// a folder from which the failing run can be repeated by hand.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "corpus.h"
#include "run_process.h"

namespace robustness {

inline constexpr char kSourceName[] = "in.s";
inline constexpr char kOutputName[] = "out.cod";
inline constexpr char kDumpName[] = "dump.txt";
inline constexpr char kLabelName[] = "labels.txt";
inline constexpr char kDirectoryName[] = "sub";
inline constexpr char kMissingName[] = "nosuch.s";
inline constexpr char kMacroLibName[] = "lib.s";
inline constexpr char kOpenMacroName[] = "openmacro.s";
inline constexpr char kHalfStatementName[] = "half.s";
inline constexpr char kEmptyName[] = "empty.s";
inline constexpr char kCodeFileName[] = "prog.cod";
inline constexpr char kDefaultCodeFile[] = "eprom.cod";
inline constexpr char kCommandsName[] = "commands.txt";
inline constexpr int kChainLength = 25;  // deeper than the 20 nested includes allowed

inline std::string ChainName(int k) {
  return "chain" + std::string(k < 10 ? "0" : "") + std::to_string(k) + ".s";
}

inline std::string JoinPath(const std::string& dir, const std::string& name) {
  return (std::filesystem::path(dir) / name).string();
}

/// Copies the corpus into `dir` by file name, so includes between corpus
/// files resolve, then writes the fixed include targets over them.
inline void PrepareWorkDir(const std::string& dir, const std::vector<CorpusFile>& corpus) {
  std::error_code ignored;
  std::filesystem::create_directories(JoinPath(dir, kDirectoryName), ignored);
  for (const auto& file : corpus) {
    std::string name = std::filesystem::path(file.path).filename().string();
    if (name != kDefaultCodeFile) testsupport::WriteFileBytes(JoinPath(dir, name), file.bytes);
  }
  for (int k = 1; k <= kChainLength; ++k) {
    std::string body = "* link " + std::to_string(k) + " of a chain of includes\n ADDI R1 R1 1\n";
    if (k < kChainLength) body += "#include " + ChainName(k + 1) + "\n";
    testsupport::WriteFileBytes(JoinPath(dir, ChainName(k)), body);
  }
  testsupport::WriteFileBytes(JoinPath(dir, kMacroLibName),
                              "MA lib (2)\nagain: ADD $1 $1 $2\n BNEZ $1 again\nME\n");
  testsupport::WriteFileBytes(JoinPath(dir, kOpenMacroName), "MA unclosed (1)\n ADDI $1 $1 1\n");
  testsupport::WriteFileBytes(JoinPath(dir, kHalfStatementName), " ADD R1 R2");
  testsupport::WriteFileBytes(JoinPath(dir, kEmptyName), "");
  std::filesystem::remove(JoinPath(dir, kDefaultCodeFile), ignored);
  std::filesystem::remove(JoinPath(dir, kMissingName), ignored);
}

/// Removes what the previous case left behind.
inline void ClearCaseFiles(const std::string& dir) {
  std::error_code ignored;
  for (const char* name : {kSourceName, kOutputName, kDumpName, kLabelName, kCodeFileName,
                           kDefaultCodeFile, kCommandsName}) {
    std::filesystem::remove(JoinPath(dir, name), ignored);
  }
  std::filesystem::remove_all(JoinPath(dir, kMissingName), ignored);
}

inline std::string Quote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

inline std::string ShellLine(const std::vector<std::string>& words) {
  std::string line;
  for (const auto& word : words) line += (line.empty() ? "" : " ") + Quote(word);
  return line;
}

inline std::string Describe(const testsupport::RunResult& result) {
  if (result.timed_out) return "no end within the time bound (killed)";
  if (result.signal) return "ended by signal " + std::to_string(result.signal);
  return "exit status " + std::to_string(result.exit_code);
}

// Keeps the last part of a long output, which holds the interesting end.
inline std::string Tail(const std::string& text, std::size_t limit = 4000) {
  return text.size() <= limit ? text : "[...]" + text.substr(text.size() - limit);
}

struct FailureRecord {
  std::string program;  // "morwen" or "tirrel"
  std::uint64_t seed = 0;
  std::uint64_t index = 0;
  std::string summary;  // how the input was made
  std::string problem;  // what went wrong
  std::string command;  // the command line to repeat it in the folder
  std::vector<std::pair<std::string, std::string>> files;  // input files by name
  testsupport::RunResult result;
};

/// Writes a folder below `root` with the failing inputs, the include targets
/// and a case.txt telling how to repeat the run; returns the folder's path.
inline std::string SaveFailure(const std::string& root, const FailureRecord& failure,
                               const std::vector<CorpusFile>& corpus) {
  std::string dir = JoinPath(root, failure.program + "-seed" + std::to_string(failure.seed) +
                                       "-case" + std::to_string(failure.index));
  std::filesystem::create_directories(dir);
  PrepareWorkDir(dir, corpus);
  for (const auto& [name, bytes] : failure.files)
    testsupport::WriteFileBytes(JoinPath(dir, name), bytes);
  std::string text = "program: " + failure.program + "\ninput: " + failure.summary +
                     "\nproblem: " + failure.problem + "\nresult: " + Describe(failure.result) +
                     "\nrepeat in this folder: " + failure.command +
                     "\nrepeat from the repository: tools/fuzz --program " + failure.program +
                     " --seed " + std::to_string(failure.seed) + " --first " +
                     std::to_string(failure.index) + " --count 1\n--- standard output (end)\n" +
                     Tail(failure.result.out) + "\n--- standard error (end)\n" +
                     Tail(failure.result.err) + "\n";
  testsupport::WriteFileBytes(JoinPath(dir, "case.txt"), text);
  return dir;
}

}  // namespace robustness
