#include "model/progzeil.h"

#include <cstdio>
#include <cstring>

#include "diagnostics/global.h"

namespace {

// The longest text that may stand in Code before AppendCode's blank and
// argument, and the longest remark AppendRem keeps: both stay short of the
// 80-character field.
constexpr std::size_t kAppendLimit = 78;

}  // namespace

ProgZeile::ProgZeile(unsigned long hexcode, const char* code, const char* rem, const char* label,
                     int flag)
    : HexCode(static_cast<std::uint32_t>(hexcode)), Ubersetzt(flag ? 1 : 0) {
  SetCode(code);
  SetRem(rem);
  SetLabel(label);
}

ProgZeile::ProgZeile(unsigned long hexcode, long value, const char* rem, const char* label,
                     int flag)
    : HexCode(static_cast<std::uint32_t>(hexcode)), Ubersetzt(flag ? 1 : 0) {
  char text[24];
  std::snprintf(text, sizeof text, "%li", value);
  SetCode(text);
  SetRem(rem);
  SetLabel(label);
}

unsigned long ProgZeile::SetHexCode(unsigned long hexcode) {
  HexCode = static_cast<std::uint32_t>(hexcode);
  return HexCode;
}

unsigned long ProgZeile::AppendHexCode(unsigned long bits) {
  HexCode |= static_cast<std::uint32_t>(bits);
  return HexCode;
}

void ProgZeile::SetCode(const char* text) { CopyText(Code, kTextWidth, text); }

void ProgZeile::AppendCode(const char* text) {
  if (!text) text = "";
  std::size_t have = std::strlen(Code);
  std::size_t add = std::strlen(text);
  if (have + add > kAppendLimit) {
    const PlaceScope statement(Origin.Known() ? DiagnosticPlace{Origin, -1} : CurrentPlace());
    verbose_error(kErrorCodeTooLong, Code, static_cast<long>(kTextWidth));
  }
  Code[have] = ' ';
  std::memmove(Code + have + 1, text, add + 1);
}

void ProgZeile::SetRem(const char* text) { CopyText(Rem, kTextWidth, text); }

char* ProgZeile::AppendRem(const char* text) {
  if (!text) text = "";
  std::size_t have = std::strlen(Rem);
  std::size_t add = std::strlen(text);
  std::size_t total = have + add;
  if (total <= kAppendLimit) {
    std::memmove(Rem + have, text, add + 1);
    return Rem;
  }
  verbose_warn(kWarningRemTooLong, text, static_cast<long>(total));
  // Keep the last 78 characters of the old remark followed by the new text.
  std::size_t drop = total - kAppendLimit;
  char joined[kTextWidth + 1];
  std::size_t n = 0;
  if (drop < have) {
    std::memcpy(joined, Rem + drop, have - drop);
    n = have - drop;
    std::memcpy(joined + n, text, add);
  } else {
    std::memcpy(joined, text + (drop - have), kAppendLimit);
  }
  joined[kAppendLimit] = '\0';
  std::memcpy(Rem, joined, kAppendLimit + 1);
  return Rem;
}

void ProgZeile::SetLabel(const char* text) { CopyText(Label, kNameWidth, text); }

int ProgZeile::SetUbersetzt(int flag) { return Ubersetzt = flag; }

int ProgZeile::ClearUbersetzt() { return Ubersetzt = 0; }

int ProgZeile::operator==(const ProgZeile& other) const {
  return HexCode == other.HexCode || std::strcmp(Code, other.Code) == 0;
}

std::ostream& operator<<(std::ostream& out, const ProgZeile& line) {
  char word[16];
  std::snprintf(word, sizeof word, "%08lX", static_cast<unsigned long>(line.GetHexCode()));
  return out << word << ' ' << line.GetLabel() << ':' << line.GetCode() << "->"
             << static_cast<unsigned long>(line.GetHexCode()) << '*' << line.GetRem();
}
