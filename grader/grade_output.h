// Where the reports go: standard output or -o FILE, the feedback folder and
// the kept files; every write is checked.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace grader {

/// A failed write: the line for standard error.
struct WriteError {
  std::string message;
};

class ReportSink {
 public:
  /// Opens `path`, or takes standard output. Throws WriteError.
  explicit ReportSink(const std::optional<std::string>& path);
  ~ReportSink();
  ReportSink(const ReportSink&) = delete;
  ReportSink& operator=(const ReportSink&) = delete;

  void Write(const std::string& text);  ///< throws WriteError
  void Close();                         ///< flushes (and closes a file); throws WriteError

 private:
  [[noreturn]] void Failed();
  std::FILE* file_;
  std::string name_;
  bool owned_;
};

/// Makes the folder `dir` unless it is there. Throws WriteError.
void MakeFolder(const std::string& dir);

/// Writes `bytes` as the file `name` in the folder `dir` (made when
/// missing). Throws WriteError.
void WriteFileIn(const std::string& dir, const std::string& name, const std::string& bytes);

}  // namespace grader
