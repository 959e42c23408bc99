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
  std::vector<std::string> sets;      // --set WHAT=VALUE, in order
  bool quiet = false;                 // --quiet
};

/// Whether the arguments ask for a batch run: the first one is "--run".
bool IsBatchCommandLine(int argc, const char* const* argv);

/// Whether an argument list that is no batch command line still holds a
/// word of one: "--run" or a batch option, alone or as "--name=VALUE". Such
/// a list is a slip, never a start of the command loop.
bool HoldsBatchWord(int argc, const char* const* argv);

/// Whether the report of the arguments after argv[0] would be JSON: the
/// last --report given, read as the parser reads it, is "json". Known also
/// when the command line is wrong, so that its error is a JSON report too.
bool AsksForJsonReport(int argc, const char* const* argv);

/// Reads the options after "--run", each as "--name VALUE" or
/// "--name=VALUE" (--quiet takes no value); a later --steps, --until,
/// --labels, --trace or --report replaces an earlier one. Throws a
/// BatchError for an unknown option, a missing or unwanted value, a count
/// (--steps, the COUNT of --dump) that is no count, and no or a second
/// code file.
BatchRequest ParseBatchCommandLine(int argc, const char* const* argv);

}  // namespace tirrel
