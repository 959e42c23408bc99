/*
 * Turns the client's texts into values, places and conditions, and reads or writes those places on
 * the live machine. ResolveValue handles numbers and labels; ResolvePlace puts registers and pc in
 * front of it; Condition::Parse uses both. Names are resolved once, when a condition is parsed,
 * while the place is read anew each time Holds is called.
 */
#include "values.h"

#include <cstdio>

#include "batch/batch_values.h"
#include "dap_texts.h"
#include "machine/core.h"
#include "machine/memory.h"

namespace dap {
namespace {

std::string Format(const char* format, const std::string& text) {
  char buffer[256];
  // The text is cut to 200 characters so that the wording around it still has room in the buffer.
  std::snprintf(buffer, sizeof buffer, format, text.substr(0, 200).c_str());
  return buffer;
}

bool IsUnsigned(const std::string& text, Word* value) {
  // The minus is refused here because a value may be negative, whereas an offset already has its
  // sign and a hit count has none.
  return !text.empty() && text[0] != '-' && tirrel::ParseBatchNumber(text, *value);
}

// NAME+N or NAME-N at the last sign, when NAME is a label.
bool NameWithOffset(const std::string& text, const ProgramLabels& labels, Word* value) {
  // The last sign splits the text, so a label may itself contain one: "A-B+4" is label "A-B" plus
  // 4. A sign in front leaves no name and is refused.
  const std::string::size_type sign = text.find_last_of("+-");
  if (sign == std::string::npos || sign == 0) return false;
  const Word* base = labels.Find(text.substr(0, sign));
  Word offset = 0;
  if (!base || !IsUnsigned(text.substr(sign + 1), &offset)) return false;
  *value = text[sign] == '+' ? *base + offset : *base - offset;
  return true;
}

}  // namespace

std::string Trimmed(const std::string& text) {
  const std::string::size_type first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A number wins over a label, and a whole label over a label with an offset, so a label "A-1" is
// found before "A" minus 1 is tried. `error` is set only on failure.
bool ResolveValue(const std::string& raw, const ProgramLabels& labels, Word* value, std::string* error) {
  const std::string text = Trimmed(raw);
  if (tirrel::ParseBatchNumber(text, *value)) return true;
  if (const Word* address = labels.Find(text)) {
    *value = *address;
    return true;
  }
  if (NameWithOffset(text, labels, value)) return true;
  *error = Format(tirrel::LooksLikeNumber(text) ? texts::kBadNumber : texts::kUnknownName, text);
  return false;
}

int RegisterNumber(const std::string& text) {
  // At most two digits can follow the letter, so the conversion below cannot overflow.
  if (text.size() < 2 || text.size() > 3 || (text[0] != 'R' && text[0] != 'r')) return -1;
  if (text.find_first_not_of("0123456789", 1) != std::string::npos) return -1;
  const int number = std::stoi(text.substr(1));
  return number < static_cast<int>(tirrel::kRegisterCount) ? number : -1;
}

bool ResolvePlace(const std::string& raw, const ProgramLabels& labels, Place* place, std::string* error) {
  const std::string text = Trimmed(raw);
  const int number = RegisterNumber(text);
  // A label named like a register hides the register; the same holds for pc below.
  if (number >= 0 && !labels.Find(text)) {
    *place = {Place::Kind::kRegister, static_cast<Word>(number)};
    return true;
  }
  if ((text == "pc" || text == "PC") && !labels.Find(text)) {
    *place = {Place::Kind::kPc, 0};
    return true;
  }
  Word address = 0;
  if (!ResolveValue(text, labels, &address, error)) return false;
  *place = {Place::Kind::kMemory, address};
  return true;
}

// A memory place holds an address, not a register number, and leaves the switch for the read
// below.
Word ReadPlace(const Place& place) {
  switch (place.kind) {
    case Place::Kind::kRegister: return tirrel::machine.reg[place.where];
    case Place::Kind::kPc: return static_cast<Word>(tirrel::machine.pc);
    case Place::Kind::kMemory: break;
  }
  return tirrel::mem_read(place.where);
}

bool WritePlace(const Place& place, Word value) {
  switch (place.kind) {
    case Place::Kind::kRegister:
      // R0 cannot be written; the caller learns of it by the false.
      if (place.where == 0) return false;
      tirrel::machine.reg[place.where] = value;
      return true;
    case Place::Kind::kPc: tirrel::machine.pc = static_cast<std::int32_t>(value); return true;
    case Place::Kind::kMemory: break;
  }
  tirrel::mem_write(place.where, value);
  return true;
}

// Splits the text at an operator into a place on the left and a value on the right. The left side
// may be a register, pc or a memory address, so "R3 < 10" compares a register and "COUNT = 0" the
// word at label COUNT.
std::optional<Condition> Condition::Parse(const std::string& text, const ProgramLabels& labels,
                                          std::string* error) {
  struct Spelling {
    const char* text;
    Op op;
  };
  // Two-character operators first, so that "<=" is not read as "<".
  static const Spelling kOperators[] = {{"==", Op::kEqual},      {"!=", Op::kNotEqual},
                                        {"<>", Op::kNotEqual},   {"<=", Op::kLessEqual},
                                        {">=", Op::kGreaterEqual}, {"=", Op::kEqual},
                                        {"<", Op::kLess},        {">", Op::kGreater}};
  for (const Spelling& spelling : kOperators) {
    // The operators are tried in the order of the table, not in the order of the text, and the
    // first that occurs anywhere makes the split.
    const std::string::size_type at = text.find(spelling.text);
    if (at == std::string::npos) continue;
    Condition condition;
    condition.op_ = spelling.op;
    const std::string what = text.substr(0, at);
    const std::string value = text.substr(at + std::char_traits<char>::length(spelling.text));
    // A missing side ends the search, and the whole text is reported as a bad condition.
    if (Trimmed(what).empty() || Trimmed(value).empty()) break;
    if (!ResolvePlace(what, labels, &condition.what_, error)) return std::nullopt;
    if (!ResolveValue(value, labels, &condition.value_, error)) return std::nullopt;
    return condition;
  }
  *error = Format(texts::kBadCondition, text);
  return std::nullopt;
}

bool Condition::Holds() const {
  // Both sides are compared as signed numbers: a register holding 0xFFFFFFFF counts as -1 and is
  // less than 0.
  const auto left = static_cast<std::int32_t>(ReadPlace(what_));
  const auto right = static_cast<std::int32_t>(value_);
  switch (op_) {
    case Op::kEqual: return left == right;
    case Op::kNotEqual: return left != right;
    case Op::kLess: return left < right;
    case Op::kLessEqual: return left <= right;
    case Op::kGreater: return left > right;
    case Op::kGreaterEqual: return left >= right;
  }
  return false;
}

// Reads an optional operator and a count. Without an operator the condition keeps the op_ it was
// created with, and the whole text must be the number.
std::optional<HitCondition> HitCondition::Parse(const std::string& raw, std::string* error) {
  const std::string text = Trimmed(raw);
  HitCondition condition;
  std::string number = text;
  struct Prefix {
    const char* text;
    Op op;
  };
  // The longer spelling has to come first: if ">" took ">=3", the rest "=3" would be no number.
  static const Prefix kPrefixes[] = {{">=", Op::kFrom}, {"==", Op::kOnly}, {"=", Op::kOnly},
                                     {">", Op::kAfter}, {"%", Op::kEvery}};
  for (const Prefix& prefix : kPrefixes) {
    if (text.rfind(prefix.text, 0) == 0) {
      condition.op_ = prefix.op;
      number = Trimmed(text.substr(std::char_traits<char>::length(prefix.text)));
      break;
    }
  }
  Word count = 0;
  // A zero after "%" is refused because Stops divides by the count.
  if (!IsUnsigned(number, &count) || (condition.op_ == Op::kEvery && count == 0)) {
    *error = Format(texts::kBadHitCondition, text);
    return std::nullopt;
  }
  condition.count_ = count;
  return condition;
}

// For a count of 3, kFrom stops at hits 3, 4, 5 and on, kOnly at 3, kAfter from 4 on, and kEvery
// at 3, 6, 9. The caller raises the count before asking, so the first hit is 1.
bool HitCondition::Stops(unsigned long hit) const {
  switch (op_) {
    case Op::kFrom: return hit >= count_;
    case Op::kOnly: return hit == count_;
    case Op::kAfter: return hit > count_;
    case Op::kEvery: return hit % count_ == 0;
  }
  return false;
}

}  // namespace dap
