// The command line of dlx-grade.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "reports.h"

namespace grader {

struct GradeOptions {
  unsigned jobs = 0;  ///< 0: one per online processor
  double timeout_seconds = 10;
  long memory_megabytes = 256;
  ReportForm report = ReportForm::kText;
  std::optional<std::string> output;    ///< -o FILE
  std::optional<std::string> feedback;  ///< --feedback DIR
  std::optional<std::string> keep;      ///< --keep DIR
  bool help = false;
  std::string tests;
  std::vector<std::string> submissions;
};

/// A wrong command line: the line for standard error.
struct UsageError {
  std::string message;
};

/// Reads the arguments after argv[0]: options as "--name VALUE" or
/// "--name=VALUE" (-j and -o also as "-jN", "-oFILE"), then TESTS and the
/// submissions; "--" ends the options. Throws UsageError.
GradeOptions ParseGradeCommandLine(int argc, const char* const* argv);

}  // namespace grader
