// One assembly of a program's unsaved texts by the assembler's own library,
// in the server's process: its diagnostics as the assembler records them,
// and the label addresses.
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
  std::string macro;  ///< for the note of a macro call: the macro called there
};

/// A diagnostic of the assembler, its file made absolute.
struct AssemblerDiagnostic {
  std::string path;
  int line = 0;  ///< 1-based; 0 where the message names the file alone
  bool warning = false;
  int number = 0;       ///< 0 for a message of the server's own
  std::string message;
  std::vector<DiagnosticNote> notes;  ///< the macro calls, innermost first, and a comma's place
};

struct AssemblyResult {
  std::vector<AssemblerDiagnostic> diagnostics;
  /// Labels and constants by name ("NAME", or "MACRO/NAME" inside a macro).
  std::map<std::string, std::uint32_t> addresses;
  int exit_status = -1;  ///< morwen's status
};

/// Reads the located lines of `morwen -e`: file names relative to `root`.
/// Lines of another form become diagnostics of the main source.
std::vector<AssemblerDiagnostic> ParseLocatedLines(const std::string& text, const std::string& root,
                                                   const std::string& main_path);
/// Reads a label list of `morwen -l`.
std::map<std::string, std::uint32_t> ParseLabelList(const std::string& text);

/// Assembles the program of the main source `main` with warnings
/// and the workspace's -I folders, reading open documents from their
/// unsaved texts and includes written relative from the workspace's root,
/// as `morwen -e -w` run in the root would.
AssemblyResult Assemble(const Workspace& workspace, const std::string& main);

}  // namespace lsp
