#include "batch/batch_command_line.h"

#include <cstring>

#include "batch/batch_error.h"
#include "machine/messages.h"

namespace tirrel {
namespace {

constexpr char kRunOption[] = "--run";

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
    {"--report", nullptr, nullptr},
    {"--dump", nullptr, &BatchRequest::dumps},
    {"--expect", nullptr, &BatchRequest::expects},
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

}  // namespace

bool IsBatchCommandLine(int argc, const char* const* argv) {
  return argc >= 2 && std::strcmp(argv[1], kRunOption) == 0;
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
    const std::string::size_type equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const OptionSlot* option = FindOption(name);
    if (!option) throw MakeBatchError(kBatchUsage, msg::kBatchUnknownOption, argument);
    if (equals != std::string::npos) {
      Store(*option, argument.substr(equals + 1), request);
    } else if (i + 1 < argc) {
      Store(*option, argv[++i], request);
    } else {
      throw MakeBatchError(kBatchUsage, msg::kBatchMissingValue, name);
    }
  }
  if (!have_code_file) throw MakeBatchError(kBatchUsage, msg::kBatchNoCodeFile, "");
  return request;
}

}  // namespace tirrel
