/*
 * Recognises a batch mode line by the message format it is built from, so that the wording is kept
 * in one place, and strips a line down to its bare message.
 */
#include "batch_messages.h"

#include <cstring>

#include "machine/messages.h"

namespace grader {
namespace {

constexpr char kProgramPrefix[] = "tirrel: ";

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

// The format is split at its "%s", which it must contain. Without the length check, the parts
// before and after could match overlapping characters of a short line.
bool IsUnknownName(const std::string& line) {
  const std::string format = tirrel::msg::kBatchUnknownName;
  const std::string::size_type hole = format.find("%s");
  const std::string before = format.substr(0, hole), after = format.substr(hole + 2);
  return line.size() >= before.size() + after.size() && StartsWith(line, before) && EndsWith(line, after);
}

std::string BatchMessageText(const std::string& line) {
  std::string text = line;
  if (StartsWith(text, kProgramPrefix)) text.erase(0, std::strlen(kProgramPrefix));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace grader
