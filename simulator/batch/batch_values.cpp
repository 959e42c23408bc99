/*
 * Turns batch texts into 32-bit words: plain numbers, label names, and names with an offset. One
 * loop, ReadOpenLabelList, reads a label list from disk and from memory alike, and its addresses
 * follow the number rules of the command line through ParseBatchNumber. Bad input comes back as a
 * result, not as a BatchError, so the callers choose the message.
 */
#include "batch/batch_values.h"

#include <cstdio>

#include "batch/bounded_lines.h"
#include "label_list.h"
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
    // Tested after each digit, so `sum` fits in 32 bits before the next multiplication and cannot
    // overflow its 64 bits; 4294967296 is refused at its last digit.
    if (sum > 0xFFFFFFFFu) return false;
  }
  value = static_cast<Word>(sum);
  return true;
}

// Closing the file is the caller's task. Labels read before a bad line stay in `labels`, so the
// list is complete only with kRead.
LabelListStatus ReadOpenLabelList(std::FILE* file, LabelList& labels) {
  BoundedLines lines(file, dlx::label_list::kMaxLineLength, kMaxLabelListBytes);
  LabelListStatus status = LabelListStatus::kRead;
  for (std::string line;;) {
    const BoundedLines::Result result = lines.Next(line);
    if (result == BoundedLines::Result::kEnd) break;
    if (result == BoundedLines::Result::kReadFailed) {
      status = LabelListStatus::kCannotOpen;
      break;
    }
    if (result == BoundedLines::Result::kTooLong) {
      status = LabelListStatus::kNotLabelList;
      break;
    }
    // A lone "\r" is what a blank line leaves in a file with CR LF line ends.
    if (line.empty() || line == "\r") continue;
    std::string_view address_text, name;
    Word address = 0;
    if (!dlx::label_list::SplitLine(line, address_text, name) ||
        !ParseBatchNumber(address_text, address)) {
      status = LabelListStatus::kNotLabelList;
      break;
    }
    labels.Add(std::string(name), address);
  }
  return status;
}

}  // namespace

bool ParseBatchNumber(std::string_view text, Word& value) {
  bool negative = false;
  // Each minus flips the sign, so --5 is 5 and -5 is $FFFFFFFB. Signs go before the prefix: -$10
  // is read, $-10 is not.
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

bool HasTargetAndValue(std::string_view text) {
  const std::string_view::size_type equals = text.find('=');
  return equals != std::string_view::npos && equals != 0;
}

const Word* LabelList::Find(const std::string& name) const {
  const auto found = addresses_.find(name);
  return found == addresses_.end() ? nullptr : &found->second;
}

NameValue ValueOfName(const std::string& text, const LabelList& labels, Word& value,
                      std::string& bad_offset) {
  // The whole text is tried first, so a label that itself holds a + or - is found before any
  // splitting. Otherwise the last sign splits: with loop at $100, loop+8 gives $108.
  if (const Word* address = labels.Find(text)) {
    value = *address;
    return NameValue::kFound;
  }
  const std::string::size_type sign = text.find_last_of("+-");
  if (sign == std::string::npos || sign == 0) return NameValue::kNoName;
  const Word* base = labels.Find(text.substr(0, sign));
  if (!base) return NameValue::kNoName;
  const std::string offset_text = text.substr(sign + 1);
  Word offset = 0;
  if (offset_text.empty() || offset_text[0] == '-' || !ParseBatchNumber(offset_text, offset)) {
    // "loop+" and "loop+9z" are bad offsets, but "loop+x" counts as an unknown name.
    if (!LooksLikeNumber(offset_text)) return NameValue::kNoName;
    bad_offset = offset_text;
    return NameValue::kBadOffset;
  }
  // The arithmetic wraps at 32 bits: a label at 0 minus 4 gives $FFFFFFFC.
  value = text[sign] == '+' ? *base + offset : *base - offset;
  return NameValue::kFound;
}

LabelListStatus ReadLabelList(const std::string& path, LabelList& labels) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return LabelListStatus::kCannotOpen;
  const LabelListStatus status = ReadOpenLabelList(file, labels);
  std::fclose(file);
  return status;
}

LabelListStatus ReadLabelListText(std::string_view text, LabelList& labels) {
  // An empty text is a list without labels; it is answered here because fmemopen may refuse a size
  // of 0. The const_cast below writes nothing, as mode "r" only reads the buffer.
  if (text.empty()) return LabelListStatus::kRead;
  std::FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  if (!file) return LabelListStatus::kCannotOpen;
  const LabelListStatus status = ReadOpenLabelList(file, labels);
  std::fclose(file);
  return status;
}

}  // namespace tirrel
