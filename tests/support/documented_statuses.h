// The exit statuses of both programs, read from the headers that define
// them: the assembler's exit statuses and error numbers, and the statuses
// of a batch run. Tests that judge a status take it from here rather than
// from a list of their own.
#pragma once

#include <regex>
#include <set>
#include <string>

#include "run_process.h"

namespace testsupport {

/// The numbers given to the names that start with `prefix` in a header of
/// the source tree, as in "kExitComplete = 1," or "kBatchUsage = 64;",
/// leaving out the names that start with `but` (when given).
inline std::set<int> NumbersNamed(const std::string& header, const std::string& prefix,
                                  const std::string& but = "") {
  const std::string text = ReadFileBytes(std::string(SOURCE_ROOT) + "/" + header);
  const std::regex definition("\\b(" + prefix + "\\w*) = (\\d+)[,;]");
  std::set<int> numbers;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), definition); it != std::sregex_iterator(); ++it)
    if (but.empty() || (*it)[1].str().rfind(but, 0) != 0) numbers.insert(std::stoi((*it)[2]));
  return numbers;
}

/// Every status of exit_status.h.
inline std::set<int> AssemblerExitStatuses() {
  return NumbersNamed("assembler/diagnostics/exit_status.h", "kExit");
}

/// Every status a run of the assembler with a correct command line can end
/// with: the exit statuses but those of the usage text (a complete run with
/// -z ends with 0 too, but the runs judged here have no -z), and the error
/// numbers but 1, which ends with 14.
inline std::set<int> AssemblerRunStatuses() {
  std::set<int> statuses = NumbersNamed("assembler/diagnostics/exit_status.h", "kExit", "kExitUsage");
  statuses.erase(0);
  for (int number : NumbersNamed("assembler/diagnostics/message_numbers.h", "kError"))
    if (number != 1) statuses.insert(number);
  return statuses;
}

/// Every status of a batch run (batch_error.h).
inline std::set<int> BatchStatuses() { return NumbersNamed("simulator/batch/batch_error.h", "kBatch"); }

}  // namespace testsupport
