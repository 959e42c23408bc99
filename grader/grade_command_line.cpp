/*
 * Turns the argument list into GradeOptions, or throws UsageError with a finished line at the
 * first fault. Each argument that looks like an option is looked up in one table, which says
 * whether it takes a value; the value comes from the argument itself or from the next one, and is
 * then checked and stored. Demands on the operands wait until the whole line has been read.
 */
#include "grade_command_line.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "grade_messages.h"
#include "machine/output.h"

namespace grader {
namespace {

[[noreturn]] void Fail(const char* format, const std::string& a, const std::string& b = "") {
  std::string line;
  tirrel::append_printf(line, format, a.c_str(), b.c_str());
  throw UsageError{line};
}

// A whole number from 1 to `most`, in decimal.
long Count(const std::string& text, const std::string& option, long most) {
  char* end = nullptr;
  // strtol sets errno on overflow but does not reset it on success, so it is cleared first. Empty
  // text and a leading "-" skip strtol, which leaves end null for the test below to reject.
  errno = 0;
  const long value = text.empty() || text[0] == '-' ? 0 : std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || !end || *end != '\0' || value < 1 || value > most) Fail(msg::kBadCount, text, option);
  return value;
}

double Seconds(const std::string& text, const std::string& option) {
  char* end = nullptr;
  const double value = text.empty() ? 0 : std::strtod(text.c_str(), &end);
  // Written as !(value > 0) so that NaN, which strtod accepts, fails too.
  if (!end || *end != '\0' || !(value > 0) || !std::isfinite(value) || value > 1e6) {
    Fail(msg::kBadCount, text, option);
  }
  return value;
}

enum class Takes { kNothing, kValue };

struct Known {
  const char* name;
  const char* short_name;
  Takes takes;
};

const Known kOptions[] = {{"--jobs", "-j", Takes::kValue},   {"--timeout", nullptr, Takes::kValue},
                          {"--memory", nullptr, Takes::kValue}, {"--report", nullptr, Takes::kValue},
                          {"--output", "-o", Takes::kValue}, {"--feedback", nullptr, Takes::kValue},
                          {"--keep", nullptr, Takes::kValue}, {"--help", "-h", Takes::kNothing}};

// The name is the long form from the table even when the short one was typed. The last branch
// stands for --help, so a table entry without its own branch here would ask for help.
void Apply(const std::string& name, const std::string& value, GradeOptions& options) {
  if (name == "--jobs") options.jobs = static_cast<unsigned>(Count(value, "-j", 4096));
  else if (name == "--timeout") options.timeout_seconds = Seconds(value, name);
  else if (name == "--memory") options.memory_megabytes = Count(value, name, 1L << 20);
  else if (name == "--report") {
    if (!ReportFormNamed(value, options.report)) Fail(msg::kBadReport, value);
  } else if (name == "--output") options.output = value;
  else if (name == "--feedback") options.feedback = value;
  else if (name == "--keep") options.keep = value;
  else options.help = true;
}

// The option an argument names, with the value written into it, if any.
const Known* Match(const std::string& argument, std::optional<std::string>& attached) {
  for (const Known& option : kOptions) {
    const std::string name = option.name;
    if (argument == name) return &option;
    if (option.takes == Takes::kValue && argument.compare(0, name.size() + 1, name + "=") == 0) {
      // "--output=" attaches an empty value, which still counts as given, so the next argument is
      // not consumed.
      attached = argument.substr(name.size() + 1);
      return &option;
    }
    if (option.short_name && argument.compare(0, 2, option.short_name) == 0) {
      if (argument.size() > 2) {
        // "-hx" is not -h with a value: it matches nothing and ends as an unknown option.
        if (option.takes == Takes::kNothing) continue;
        attached = argument.substr(2);
      }
      return &option;
    }
  }
  return nullptr;
}

}  // namespace

GradeOptions ParseGradeCommandLine(int argc, const char* const* argv) {
  GradeOptions options;
  std::vector<std::string> names;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (options_ended || argument.empty() || argument[0] != '-' || argument == "-") {
      names.push_back(argument);
      continue;
    }
    if (argument == "--") {
      options_ended = true;
      continue;
    }
    std::optional<std::string> value;
    const Known* option = Match(argument, value);
    if (!option) Fail(msg::kUnknownOption, argument);
    if (option->takes == Takes::kValue && !value) {
      if (i + 1 >= argc) Fail(msg::kMissingValue, argument);
      // The next argument is taken whatever it looks like: "-o --help" names --help as the output
      // file.
      value = argv[++i];
    }
    Apply(option->name, value.value_or(""), options);
  }
  // Help needs no operands, but a faulty option anywhere on the line has already thrown.
  if (options.help) return options;
  if (names.empty()) Fail(msg::kNoTests, "");
  options.tests = names[0];
  options.submissions.assign(names.begin() + 1, names.end());
  if (options.submissions.empty()) Fail(msg::kNoSubmission, "");
  if (options.report == ReportForm::kGradescope && options.submissions.size() != 1) {
    std::string line;
    tirrel::append_printf(line, msg::kGradescopeOne, options.submissions.size());
    throw UsageError{line};
  }
  return options;
}

}  // namespace grader
