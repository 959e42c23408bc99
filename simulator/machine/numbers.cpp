#include "machine/numbers.h"

#include <cctype>

namespace tirrel {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Skips white space and reads a sign; returns true for "-".
bool SkipSpaceAndSign(const char*& text) {
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  if (*text == '-') {
    ++text;
    return true;
  }
  if (*text == '+') ++text;
  return false;
}

}  // namespace

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::uint32_t ParseBinary(const char* text) {
  std::uint32_t value = 0;
  for (++text; IsDigit(*text); ++text) value = (value << 1) | (*text == '0' ? 0u : 1u);
  return value;
}

std::uint32_t ParseHex(const char* text) {
  const bool negative = SkipSpaceAndSign(text);
  // "0x" counts as a prefix only when a hex digit follows; "0xg" is the
  // number 0 followed by other text.
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && HexDigitValue(text[2]) >= 0) {
    text += 2;
  }
  std::uint32_t value = 0;
  for (int digit; (digit = HexDigitValue(*text)) >= 0; ++text) {
    value = (value << 4) | static_cast<std::uint32_t>(digit);
  }
  return negative ? 0u - value : value;
}

std::uint32_t ParseDecimal(const char* text) {
  const bool negative = SkipSpaceAndSign(text);
  std::uint32_t value = 0;
  for (; IsDigit(*text); ++text) value = value * 10 + static_cast<std::uint32_t>(*text - '0');
  return negative ? 0u - value : value;
}

}  // namespace tirrel
