// The batch command line, tirrel --run [options] CODE-FILE, as texts:
// which option gave which value. Numbers and names are resolved later,
// once the label list is read (batch_plan.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tirrel {

struct BatchRequest {
  std::string code_file;
  std::optional<std::string> steps;   // --steps N
  std::optional<std::string> until;   // --until WHERE
  std::optional<std::string> labels;  // --labels FILE
  std::optional<std::string> trace;   // --trace FILE ("-": standard error)
  std::string report = "text";        // --report text|json
  std::vector<std::string> dumps;     // --dump WHERE:COUNT, in order
  std::vector<std::string> expects;   // --expect WHAT=VALUE, in order
};

/// Whether the arguments ask for a batch run: the first one is "--run".
bool IsBatchCommandLine(int argc, const char* const* argv);

/// Reads the options after "--run", each as "--name VALUE" or
/// "--name=VALUE"; a later --steps, --until, --labels, --trace or --report
/// replaces an earlier one. Throws a BatchError for an unknown option, a
/// missing value, and no or a second code file.
BatchRequest ParseBatchCommandLine(int argc, const char* const* argv);

}  // namespace tirrel
