// The assembler as a library: one call assembles one program from texts in
// memory and returns everything a run of morwen would leave (the code file,
// the listings, what it prints, its status) together with the diagnostics
// as records and the source place of every word. Nothing is written to a
// file and nothing ends the process: an error, a file that cannot be read
// and a failed allocation each end only that assembly, with morwen's status.
//
// The assembler's model lives in one set of tables, so assemblies in one
// process run one after another: calls from several threads are safe and
// wait for each other. Every table is emptied before the call returns.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace morwen {

/// A text that stands in for the file of that path (an editor's unsaved
/// buffer, a submission read into memory).
struct SourceText {
  std::string path;
  std::string text;
};

struct AssemblyOptions {
  bool located = true;    ///< -e: diagnostics in the located form
  bool warnings = true;   ///< -w: warnings are reported
  bool verbose = false;   ///< -v: progress lines and error texts on `out`
  bool dump = false;      ///< -d: make the dump
  bool labels = false;    ///< -l: make the label list
  /// false: the numbered errors and warnings are only kept as records in
  /// `diagnostics`, not printed into `out` and `err` (which then hold only
  /// the other messages, such as a file that cannot be opened).
  bool print_diagnostics = true;
  std::vector<std::string> include_directories;  ///< -I, in order
  /// Texts read instead of the files of the same path (the main source too).
  std::vector<SourceText> texts;
  /// Files not among `texts` are read from the disk only when this allows
  /// it (all of them when it is empty). A refused file counts as one that
  /// cannot be opened; `refused` below says which it was.
  std::function<bool(const std::string& path)> may_read;
};

/// One macro call that brought a line in, innermost first.
struct CallPlace {
  std::string file;
  long line = 0;
  std::string macro;
};

struct Diagnostic {
  enum class Kind { kError, kWarning };
  Kind kind = Kind::kError;
  int number = 0;
  std::string file;   ///< as opened (the main source as given); "" for none
  long line = 0;      ///< 1-based; 0 where it names the file alone
  std::string text;   ///< the message text, line breaks turned into blanks
  std::vector<CallPlace> calls;
  /// The place of a comma that the comma note points at (line 0: none).
  std::string comma_file;
  long comma_line = 0;
};

/// Where the word at `address` came from: the statement's own file and
/// line, and the outermost statement of the main program or an include
/// that brought it in (the macro call's line, or the same place).
struct WordPlace {
  std::uint32_t address = 0;
  int file = -1;          ///< an index into AssemblyResult::files
  long line = 0;
  int outer_file = -1;
  long outer_line = 0;
};

struct AssemblyResult {
  int status = 0;         ///< morwen's exit status: 1 complete, else as morwen(1) says
  std::string code;       ///< the code file as morwen leaves it (empty after an error)
  std::string dump;       ///< the dump, when asked for, as morwen leaves it
  std::string labels;     ///< the label list, when asked for, as morwen leaves it
  std::string out;        ///< what morwen prints on standard output
  std::string err;        ///< what morwen prints on standard error
  std::vector<Diagnostic> diagnostics;
  std::vector<std::string> files;  ///< every file read, the main source first
  std::vector<WordPlace> places;   ///< one per word of the code, in address order
  std::string refused;    ///< the path that `may_read` refused, if one was
  bool Complete() const { return status == 1; }
};

/// Assembles the program whose main source is `main_path`.
AssemblyResult Assemble(const std::string& main_path, const AssemblyOptions& options);

}  // namespace morwen
