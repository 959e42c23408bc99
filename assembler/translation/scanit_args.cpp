// Argument evaluation: the one place that reads numbers, registers and label
// references of the source language.
#include <cstdint>
#include <cstring>

#include "diagnostics/global.h"
#include "model/liste.h"
#include "translation/scanit.h"
#include "translation/white_space.h"

namespace {

constexpr std::uint32_t kNoRegister = 32;
constexpr std::uint32_t kLastRegister = 31;
constexpr char kRegisterLetters[] = "RrDd";

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// Digits of one base from `text` on; the count read goes to `digits`.
std::uint32_t Accumulate(const char* text, unsigned base, int* digits) {
  std::uint32_t value = 0;
  *digits = 0;
  for (; DigitValue(*text) < static_cast<int>(base); ++text, ++*digits)
    value = value * base + static_cast<std::uint32_t>(DigitValue(*text));
  return value;
}

void Store(unsigned long* result, std::uint32_t value) {
  if (result) *result = value;
}

// A label of the macro (null: none) as a value.
int LabelValue(Makro* makro, const char* name, unsigned long* result) {
  if (!makro) return 0;
  const Label* label = makro->FindLabel(name);
  if (!label) return 0;
  Store(result, static_cast<std::uint32_t>(label->GetAdresse()));
  return 1;
}

int Register(const char* text, unsigned long* result) {
  // The letter must come first; what follows is read as a number.
  unsigned long number = kNoRegister;
  bool letter = text && *text && std::strchr(kRegisterLetters, *text);
  if (!letter || !ReadNumber(text + 1, &number)) number = kNoRegister;
  Store(result, static_cast<std::uint32_t>(number));
  return number <= kLastRegister ? 1 : 0;
}

int Value(const char* text, unsigned long* result, Makro* own, bool also_main) {
  unsigned long number = 0;
  if (ReadNumber(text, &number)) {
    Store(result, static_cast<std::uint32_t>(number));
    return 1;
  }
  if (!text) return 0;
  if (LabelValue(own, text, result)) return 1;
  return also_main && LabelValue(&MakroNamed(kMainName), text, result);
}

}  // namespace

int ReadNumber(const char* text, unsigned long* value) {
  if (!text) return 0;
  while (IsSpace(*text)) ++text;
  bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  int digits = 0;
  std::uint32_t number;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    // "0x" without a hexadecimal digit after it is the number 0.
    number = Accumulate(text + 2, 16, &digits);
    digits = 1;
  } else if (text[0] == '0') {
    number = Accumulate(text, 8, &digits);
  } else {
    number = Accumulate(text, 10, &digits);
  }
  if (digits == 0) return 0;
  if (negative) number = 0u - number;
  if (value) *value = number;
  return 1;
}

int TranslateArgs(const char* text, int kind, unsigned long* result, const char* makro) {
  Makro* own = makro ? &MakroNamed(makro) : nullptr;
  switch (kind) {
    case kArgRegister:
      return Register(text, result);
    case kArgValue:
      return Value(text, result, own, true);
    case kArgOwnValue:
      return Value(text, result, own, false);
    case kArgNumber: {
      unsigned long number = 0;
      if (!ReadNumber(text, &number)) return 0;
      Store(result, static_cast<std::uint32_t>(number));
      return 1;
    }
    default:
      return 0;
  }
}
