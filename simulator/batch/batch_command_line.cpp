#include "batch/batch_command_line.h"

#include <cstring>

#include "batch/batch_error.h"
#include "batch/batch_values.h"
#include "machine/messages.h"

namespace tirrel {
namespace {

constexpr char kRunOption[] = "--run";
constexpr char kQuietOption[] = "--quiet";
constexpr char kReportOption[] = "--report";
constexpr char kReportJson[] = "json";
constexpr char kDumpSeparator = ':';

// Where each option's value goes: a single value or one more of a list.
struct OptionSlot {
  const char* name;
  std::optional<std::string> BatchRequest::*single;
  std::vector<std::string> BatchRequest::*list;
};

const OptionSlot kOptions[] = {
    {"--steps", &BatchRequest::steps, nullptr},
    {"--until", &BatchRequest::until, nullptr},
    {"--labels", &BatchRequest::labels, nullptr},
    {"--trace", &BatchRequest::trace, nullptr},
    {kReportOption, nullptr, nullptr},
    {"--dump", nullptr, &BatchRequest::dumps},
    {"--expect", nullptr, &BatchRequest::expects},
    {"--set", nullptr, &BatchRequest::sets},
};

const OptionSlot* FindOption(const std::string& name) {
  for (const OptionSlot& option : kOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

void Store(const OptionSlot& option, const std::string& value, BatchRequest& request) {
  if (option.single) {
    request.*option.single = value;
  } else if (option.list) {
    (request.*option.list).push_back(value);
  } else {
    request.report = value;
  }
}

// "-" alone names a file; every other text that begins with "-" is an
// option.
bool IsOption(const char* argument) { return argument[0] == '-' && argument[1] != '\0'; }

// The option name of an argument: all of it, or what stands before "=".
std::string NameOf(const char* argument) {
  const char* equals = std::strchr(argument, '=');
  return equals ? std::string(argument, static_cast<std::size_t>(equals - argument)) : argument;
}

bool IsBatchWord(const char* argument) {
  const std::string name = NameOf(argument);
  return name == kRunOption || name == kQuietOption || FindOption(name) != nullptr;
}

// A count is written without a sign: a negative one is a slip, never a
// number of steps near 2^32.
bool IsCount(const std::string& text) {
  Word value = 0;
  return !text.empty() && text[0] != '-' && ParseBatchNumber(text, value);
}

void CheckCount(const std::string& text) {
  if (!IsCount(text)) throw MakeBatchError(kBatchUsage, msg::kBatchBadNumber, text);
}

// A dump of zero words would show nothing: its COUNT must be 1 or more.
void CheckDump(const std::string& dump) {
  const std::string::size_type colon = dump.find(kDumpSeparator);
  if (colon == std::string::npos) throw MakeBatchError(kBatchUsage, msg::kBatchBadDump, dump);
  const std::string count = dump.substr(colon + 1);
  CheckCount(count);
  Word value = 0;
  ParseBatchNumber(count, value);
  if (value == 0) throw MakeBatchError(kBatchUsage, msg::kBatchBadNumber, count);
}

// What can be told of a value without the label list is checked as soon
// as it is read, so that the first slip on the command line is the one
// named: a count or a WHAT=VALUE written with a blank ("--steps p.cod",
// "--expect R3 55") is reported as what it is, not as a second code file.
void CheckShape(const std::string& name, const std::string& value) {
  if (name == "--steps") {
    CheckCount(value);
  } else if (name == "--dump") {
    CheckDump(value);
  } else if (name == "--expect" && !HasTargetAndValue(value)) {
    throw MakeBatchError(kBatchUsage, msg::kBatchBadExpect, value);
  } else if (name == "--set" && !HasTargetAndValue(value)) {
    throw MakeBatchError(kBatchUsage, msg::kBatchBadSet, value);
  }
}

}  // namespace

bool IsBatchCommandLine(int argc, const char* const* argv) {
  return argc >= 2 && std::strcmp(argv[1], kRunOption) == 0;
}

bool HoldsBatchWord(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (IsBatchWord(argv[i])) return true;
  }
  return false;
}

bool AsksForJsonReport(int argc, const char* const* argv) {
  bool json = false;
  for (int i = 1; i < argc; ++i) {
    if (!IsOption(argv[i])) continue;
    const std::string argument = argv[i];
    const std::string name = NameOf(argv[i]);
    const OptionSlot* option = FindOption(name);
    if (!option) continue;
    std::string value;
    if (name.size() < argument.size()) {
      value = argument.substr(name.size() + 1);
    } else if (i + 1 < argc) {
      value = argv[++i];
    }
    if (name == kReportOption) json = value == kReportJson;
  }
  return json;
}

BatchRequest ParseBatchCommandLine(int argc, const char* const* argv) {
  BatchRequest request;
  bool have_code_file = false;
  for (int i = 2; i < argc; ++i) {
    const std::string argument = argv[i];
    if (!IsOption(argv[i])) {
      if (have_code_file) throw MakeBatchError(kBatchUsage, msg::kBatchTwoCodeFiles, argument);
      request.code_file = argument;
      have_code_file = true;
      continue;
    }
    const std::string name = NameOf(argv[i]);
    if (name == kQuietOption) {
      if (name != argument) throw MakeBatchError(kBatchUsage, msg::kBatchNoValueWanted, name);
      request.quiet = true;
      continue;
    }
    const OptionSlot* option = FindOption(name);
    if (!option) throw MakeBatchError(kBatchUsage, msg::kBatchUnknownOption, argument);
    std::string value;
    if (name != argument) {
      value = argument.substr(name.size() + 1);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      throw MakeBatchError(kBatchUsage, msg::kBatchMissingValue, name);
    }
    CheckShape(name, value);
    Store(*option, value, request);
  }
  if (!have_code_file) throw MakeBatchError(kBatchUsage, msg::kBatchNoCodeFile, "");
  return request;
}

}  // namespace tirrel
