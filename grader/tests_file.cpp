#include "tests_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include <toml++/toml.h>

#include "batch/batch_error.h"
#include "batch/batch_plan.h"
#include "batch/batch_values.h"
#include "batch_messages.h"
#include "grade_messages.h"
#include "machine/memory.h"
#include "machine/messages.h"
#include "machine/output.h"

namespace grader {
namespace {

// The keys of a run, in a test or as defaults at the top level.
const std::set<std::string> kRunKeys = {"set", "expect", "steps", "until", "dump"};

std::string Format(const char* format, const std::string& text) {
  std::string out;
  tirrel::append_printf(out, format, text.c_str());
  return out;
}

class Located {
 public:
  explicit Located(std::string path) : path_(std::move(path)) {}
  [[noreturn]] void Fail(const toml::source_region& where, const std::string& text) const {
    std::string line;
    tirrel::append_printf(line, msg::kLocated, path_.c_str(), static_cast<long>(where.begin.line),
                          static_cast<long>(where.begin.column), text.c_str());
    throw TestsFileError{line};
  }

 private:
  std::string path_;
};

// A number as the batch options write it: a TOML integer in decimal, or
// the text of a string.
std::optional<std::string> ValueText(const toml::node& node) {
  if (const auto* text = node.as_string()) return text->get();
  if (const auto* number = node.as_integer()) return std::to_string(number->get());
  return std::nullopt;
}

// The entries of a table in the order they stand in the file (the library
// keeps them sorted by key), as WHAT=VALUE texts with each value's place.
struct Entry {
  std::string text;
  toml::source_region where;
};

std::vector<Entry> TargetEntries(const std::string& key, const toml::node& node, const Located& file) {
  const toml::table* table = node.as_table();
  if (!table) file.Fail(node.source(), Format(msg::kWantsTable, key));
  std::vector<std::pair<toml::source_position, Entry>> entries;
  for (const auto& [what, value] : *table) {
    const std::optional<std::string> text = ValueText(value);
    if (!text) file.Fail(value.source(), Format(msg::kWantsNumber, std::string(what.str())));
    entries.push_back({what.source().begin, {std::string(what.str()) + "=" + *text, value.source()}});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return a.first.line != b.first.line ? a.first.line < b.first.line : a.first.column < b.first.column;
  });
  std::vector<Entry> ordered;
  for (auto& entry : entries) ordered.push_back(std::move(entry.second));
  return ordered;
}

std::vector<Entry> DumpEntries(const toml::node& node, const Located& file) {
  std::vector<Entry> entries;
  if (const auto* text = node.as_string()) return {{text->get(), node.source()}};
  const toml::array* list = node.as_array();
  if (!list) file.Fail(node.source(), Format(msg::kWantsTexts, "dump"));
  for (const toml::node& item : *list) {
    const auto* text = item.as_string();
    if (!text) file.Fail(item.source(), Format(msg::kWantsTexts, "dump"));
    entries.push_back({text->get(), item.source()});
  }
  return entries;
}

// The batch options of one run key, each with the place of its value.
struct Option {
  std::string argument;  // "--name=VALUE"
  toml::source_region where;
};

std::vector<Option> RunOptions(const std::string& key, const toml::node& node, const Located& file) {
  std::vector<Option> options;
  if (key == "set" || key == "expect") {
    for (const Entry& entry : TargetEntries(key, node, file)) options.push_back({"--" + key + "=" + entry.text, entry.where});
  } else if (key == "dump") {
    for (const Entry& entry : DumpEntries(node, file)) options.push_back({"--dump=" + entry.text, entry.where});
  } else {
    const std::optional<std::string> text = ValueText(node);
    if (!text) file.Fail(node.source(), Format(msg::kWantsNumber, key));
    options.push_back({"--" + key + "=" + *text, node.source()});
  }
  return options;
}

// The batch mode's refusal of this value alone against `labels`, if any.
std::optional<std::string> BatchRefusal(const Option& option, const tirrel::LabelList& labels) {
  const char* argv[] = {"tirrel", "--run", option.argument.c_str(), "code"};
  try {
    const tirrel::BatchRequest request = tirrel::ParseBatchCommandLine(4, argv);
    tirrel::CheckSettingsInMemory(tirrel::ResolveRequest(request, labels));
  } catch (const tirrel::BatchError& error) {
    return error.message;
  }
  return std::nullopt;
}

// The parts of an option's value that may be names (WHAT, VALUE, WHERE,
// and each without its offset), every one at the start of the RAM.
tirrel::LabelList NamesItMayUse(const std::string& argument) {
  tirrel::LabelList names;
  const std::string value = argument.substr(argument.find('=') + 1);
  for (std::string::size_type start = 0; start <= value.size();) {
    const std::string::size_type end = std::min(value.find_first_of("=:", start), value.size());
    const std::string part = value.substr(start, end - start);
    names.Add(part, tirrel::kRamBase);
    const std::string::size_type sign = part.find_last_of("+-");
    if (sign != std::string::npos && sign > 0) names.Add(part.substr(0, sign), tirrel::kRamBase);
    start = end + 1;
  }
  return names;
}

// What the batch options would refuse in this value alone. An unknown name
// is no fault of the tests file: each submission brings its own names.
// Without labels every name ends the check with an exception, which costs
// more than the rest of reading the file; so the value is tried first with
// its names made up. Until the first name both tries run alike, and
// without labels that name ends the check with no fault: a value that
// passes with made-up names passes without them. Only a refused one is
// tried again without labels, which decides.
void CheckWithBatchMode(const Option& option, const Located& file) {
  if (!BatchRefusal(option, NamesItMayUse(option.argument))) return;
  const std::optional<std::string> refusal = BatchRefusal(option, tirrel::LabelList());
  if (refusal && !IsUnknownName(*refusal)) file.Fail(option.where, BatchMessageText(*refusal));
}

std::string RequireText(const toml::node& node, const std::string& key, const Located& file) {
  const auto* text = node.as_string();
  if (!text) file.Fail(node.source(), Format(msg::kWantsText, key));
  return text->get();
}

long Points(const toml::node& node, const Located& file) {
  const auto* number = node.as_integer();
  if (!number || number->get() < 0) file.Fail(node.source(), Format(msg::kWantsPoints, "points"));
  return static_cast<long>(number->get());
}

// Options of a test: its own value of a key, else the default.

void Store(tirrel::BatchRequest& request, const std::vector<std::string>& arguments) {
  std::vector<const char*> argv = {"tirrel", "--run"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back("code");
  request = tirrel::ParseBatchCommandLine(static_cast<int>(argv.size()), argv.data());
}

TestCase ReadTest(const toml::table& table, const std::map<std::string, std::vector<std::string>>& defaults,
                  const toml::source_region& where, const Located& file) {
  TestCase test;
  std::map<std::string, std::vector<std::string>> own = defaults;
  bool named = false;
  for (const auto& [key_name, value] : table) {
    const std::string key(key_name.str());
    if (key == "name") {
      test.name = RequireText(value, key, file);
      named = true;
    } else if (key == "points") {
      test.points = Points(value, file);
    } else if (kRunKeys.count(key)) {
      std::vector<std::string>& arguments = own[key];
      arguments.clear();
      for (const Option& option : RunOptions(key, value, file)) {
        CheckWithBatchMode(option, file);
        arguments.push_back(option.argument);
      }
    } else {
      file.Fail(key_name.source(), Format(msg::kUnknownKey, key));
    }
  }
  if (!named) file.Fail(where, msg::kNoName);
  std::vector<std::string> arguments;
  for (const char* key : {"steps", "until", "dump", "expect", "set"}) {
    const auto found = own.find(key);
    if (found != own.end()) arguments.insert(arguments.end(), found->second.begin(), found->second.end());
  }
  Store(test.request, arguments);
  return test;
}

std::string Joined(const std::string& base_dir, const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  return base_dir.empty() ? path : base_dir + "/" + path;
}

std::string RealFolder(const toml::node& node, const std::string& base_dir, const Located& file) {
  const std::string text = RequireText(node, "include", file);
  char* real = realpath(Joined(base_dir, text).c_str(), nullptr);
  struct stat info;
  const bool folder = real && stat(real, &info) == 0 && S_ISDIR(info.st_mode);
  const std::string result = real ? real : "";
  std::free(real);
  if (!folder) file.Fail(node.source(), Format(msg::kNotAFolder, text));
  return result;
}

std::vector<std::string> IncludeDirs(const toml::node& node, const std::string& base_dir, const Located& file) {
  std::vector<std::string> dirs;
  if (node.is_string()) return {RealFolder(node, base_dir, file)};
  const toml::array* list = node.as_array();
  if (!list) file.Fail(node.source(), Format(msg::kWantsTexts, "include"));
  for (const toml::node& item : *list) dirs.push_back(RealFolder(item, base_dir, file));
  return dirs;
}

// A main source is a name inside the submission's folder, never a way out.
std::string MainName(const toml::node& node, const Located& file) {
  const std::string name = RequireText(node, "main", file);
  const bool plain = !name.empty() && name[0] != '/' && name != "." && name != ".." &&
                     name.find("../") == std::string::npos && name.find("/..") == std::string::npos;
  if (!plain) file.Fail(node.source(), Format(msg::kMainNotPlain, name));
  return name;
}

TestsFile ReadTable(const toml::table& root, const std::string& base_dir, const Located& file) {
  TestsFile tests;
  std::map<std::string, std::vector<std::string>> defaults;
  const toml::node* list = nullptr;
  for (const auto& [key_name, value] : root) {
    const std::string key(key_name.str());
    if (key == "main") {
      tests.main = MainName(value, file);
    } else if (key == "include") {
      tests.include_dirs = IncludeDirs(value, base_dir, file);
    } else if (key == "test") {
      list = &value;
    } else if (kRunKeys.count(key)) {
      for (const Option& option : RunOptions(key, value, file)) {
        CheckWithBatchMode(option, file);
        defaults[key].push_back(option.argument);
      }
    } else {
      file.Fail(key_name.source(), Format(msg::kUnknownKey, key));
    }
  }
  if (!list) file.Fail(root.source(), msg::kNoTest);
  const toml::array* tables = list->as_array();
  if (!tables || !tables->is_array_of_tables()) file.Fail(list->source(), msg::kWantsTests);
  std::set<std::string> names;
  for (const toml::node& item : *tables) {
    TestCase test = ReadTest(*item.as_table(), defaults, item.source(), file);
    if (!names.insert(test.name).second) {
      const toml::node* name = item.as_table()->get("name");
      file.Fail(name->source(), Format(msg::kDuplicateName, test.name));
    }
    tests.tests.push_back(std::move(test));
  }
  if (tests.tests.empty()) file.Fail(list->source(), msg::kNoTest);
  return tests;
}

std::string FolderOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

long TestsFile::MaxScore() const {
  long sum = 0;
  for (const TestCase& test : tests) sum += test.points;
  return sum;
}

TestsFile ParseTestsText(const std::string& text, const std::string& path, const std::string& base_dir) {
  const Located file(path);
  try {
    const toml::table root = toml::parse(text, path);
    return ReadTable(root, base_dir, file);
  } catch (const toml::parse_error& error) {
    file.Fail(error.source(), std::string(error.description()));
  }
}

TestsFile ReadTestsFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in || in.bad()) throw TestsFileError{Format(msg::kCannotReadTests, path)};
  return ParseTestsText(text.str(), path, FolderOf(path));
}

}  // namespace grader
