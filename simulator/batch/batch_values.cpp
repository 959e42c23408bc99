#include "batch/batch_values.h"

#include <cctype>
#include <filesystem>
#include <fstream>

#include "machine/numbers.h"

namespace tirrel {
namespace {

int DigitValue(char c, unsigned base) {
  const int value = HexDigitValue(c);
  return value >= 0 && static_cast<unsigned>(value) < base ? value : -1;
}

// At least one digit, nothing else, and a value that fits in 32 bits.
bool ParseDigits(std::string_view digits, unsigned base, Word& value) {
  if (digits.empty()) return false;
  std::uint64_t sum = 0;
  for (char c : digits) {
    const int digit = DigitValue(c, base);
    if (digit < 0) return false;
    sum = sum * base + static_cast<unsigned>(digit);
    if (sum > 0xFFFFFFFFu) return false;
  }
  value = static_cast<Word>(sum);
  return true;
}

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The macros' labels carry their macro's name before a "/".
constexpr char kMacroSeparator = '/';

}  // namespace

bool ParseBatchNumber(std::string_view text, Word& value) {
  bool negative = false;
  for (; !text.empty() && text.front() == '-'; text.remove_prefix(1)) negative = !negative;
  unsigned base = 10;
  if (text.substr(0, 2) == "0x") {
    base = 16;
    text.remove_prefix(2);
  } else if (!text.empty() && (text.front() == '$' || text.front() == '%')) {
    base = text.front() == '$' ? 16 : 2;
    text.remove_prefix(1);
  }
  Word magnitude = 0;
  if (!ParseDigits(text, base, magnitude)) return false;
  value = negative ? 0u - magnitude : magnitude;
  return true;
}

bool LooksLikeNumber(std::string_view text) {
  if (text.empty()) return true;
  const char first = text.front();
  return (first >= '0' && first <= '9') || first == '$' || first == '%' || first == '-';
}

const Word* LabelList::Find(const std::string& name) const {
  const auto found = addresses_.find(name);
  return found == addresses_.end() ? nullptr : &found->second;
}

LabelListStatus ReadLabelList(const std::string& path, LabelList& labels) {
  std::error_code error;
  std::ifstream file(path);
  if (!file || std::filesystem::is_directory(path, error)) return LabelListStatus::kCannotOpen;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const std::string::size_type blank = line.find(' ');
    Word address = 0;
    if (blank == std::string::npos || !ParseBatchNumber(line.substr(0, blank), address)) {
      return LabelListStatus::kNotLabelList;
    }
    const std::string name = line.substr(blank + 1);
    for (char c : name) {
      if (IsSpace(c)) return LabelListStatus::kNotLabelList;
    }
    if (name.empty()) return LabelListStatus::kNotLabelList;
    if (name.find(kMacroSeparator) == std::string::npos) labels.Add(name, address);
  }
  return file.bad() ? LabelListStatus::kCannotOpen : LabelListStatus::kRead;
}

}  // namespace tirrel
