// One assembly of a program's unsaved texts by the assembler itself, in a
// child process: what `morwen -e -w` reports, and the label addresses. A
// crash, a hang or the growth limit ends the child, never the server.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "workspace.h"

namespace lsp {

struct DiagnosticNote {
  std::string path;
  int line = 0;  ///< 1-based, as the assembler counts
  std::string message;
};

/// A located line of the assembler, its file made absolute.
struct AssemblerDiagnostic {
  std::string path;
  int line = 0;  ///< 1-based; 0 where the message names the file alone
  bool warning = false;
  int number = 0;       ///< 0 for a message of the server's own
  std::string message;
  std::vector<DiagnosticNote> notes;  ///< the macro calls, innermost first
};

struct AssemblyResult {
  std::vector<AssemblerDiagnostic> diagnostics;
  /// Labels and constants by name ("NAME", or "MACRO/NAME" inside a macro).
  std::map<std::string, std::uint32_t> addresses;
  int exit_status = -1;  ///< -1 when the run did not end by itself
};

/// Reads the located lines of `morwen -e`: file names relative to `root`.
/// Lines of another form become diagnostics of the main source.
std::vector<AssemblerDiagnostic> ParseLocatedLines(const std::string& text, const std::string& root,
                                                   const std::string& main_path);
/// Reads a label list of `morwen -l`.
std::map<std::string, std::uint32_t> ParseLabelList(const std::string& text);

class Assembler {
 public:
  /// Runs in a private folder below the system's temporary folder.
  Assembler();
  ~Assembler();
  Assembler(const Assembler&) = delete;
  Assembler& operator=(const Assembler&) = delete;

  /// Assembles `main_path` with `-e -w -l` and the workspace's -I folders,
  /// in the workspace's root, reading open documents from their unsaved
  /// texts; a run longer than `time_limit_ms` is stopped.
  AssemblyResult Run(const Workspace& workspace, const std::string& main_path, int time_limit_ms);

 private:
  std::string folder_;
};

}  // namespace lsp
