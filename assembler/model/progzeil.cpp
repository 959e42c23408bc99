#include "model/progzeil.h"

#include <cstdio>
#include <cstring>

#include "diagnostics/global.h"

namespace {

// The longest text that may stand in Code before AppendCode's blank and
// argument, and the longest remark AppendRem keeps: both stay short of the
// 80-character field.
constexpr std::size_t kAppendLimit = 78;

// The translation rebuilds a code text as " mnemonic slot1 ... slot8": of
// a statement with n <= 8 arguments, 9 - n characters longer than it was
// read. Its record keeps that much room, so that the rebuilt text takes
// the place of the one it replaces.
constexpr std::size_t kRebuildSlots = 8;
std::size_t RebuildGrowth(int arguments) {
  return arguments < static_cast<int>(kRebuildSlots) ? kRebuildSlots + 1 - arguments : 0;
}

// The length of `text` (null counts as empty) cut to `width`.
std::size_t CutLength(const char* text, std::size_t width) {
  return text && *text ? strnlen(text, width) : 0;
}

constexpr std::size_t kWidths[LineTexts::kParts] = {kTextWidth, kTextWidth, kNameWidth};

static_assert(kTextWidth <= 255, "a text's length fits into a byte of its record");
constexpr std::size_t kLargestLine = 2 + 2 * (kTextWidth + 1) + kNameWidth + 1;
static_assert(kLargestLine + kRebuildSlots + 1 <= kLargestRecord, "a line's texts fit into a record");

}  // namespace

const char LineTexts::kEmpty[kLengths + kParts] = {};

void LineTexts::SetAll(const char* const texts[kParts], const std::size_t lengths[kParts],
                       std::size_t growth) {
  char record[kLargestLine];
  char* at = record + kLengths;
  for (int part = 0; part < kParts; ++part) {
    if (part < static_cast<int>(kLengths)) record[part] = static_cast<char>(lengths[part]);
    if (lengths[part]) std::memcpy(at, texts[part], lengths[part]);
    at[lengths[part]] = '\0';
    at += lengths[part] + 1;
  }
  const std::size_t size = static_cast<std::size_t>(at - record);
  record_.Set(size == sizeof kEmpty ? nullptr : record, size, size + growth);
}

void LineTexts::Set(Part part, const char* text, std::size_t length, std::size_t growth) {
  // Setting a text a line already has (a rebuilt code text that came out
  // the same, say) stores nothing.
  if (length == Length(part) && std::memcmp(Text(part), text, length) == 0) return;
  const char* texts[kParts] = {Code(), Rem(), Label()};
  std::size_t lengths[kParts] = {Length(kCode), Length(kRem), Length(kLabel)};
  texts[part] = text;
  lengths[part] = length;
  SetAll(texts, lengths, growth);
}

void ProgZeile::SetTexts(const char* code, const char* rem, const char* label) {
  const char* const given[LineTexts::kParts] = {code, rem, label};
  const char* texts[LineTexts::kParts];
  std::size_t lengths[LineTexts::kParts];
  for (int part = 0; part < LineTexts::kParts; ++part) {
    texts[part] = given[part] ? given[part] : "";
    lengths[part] = CutLength(given[part], kWidths[part]);
  }
  Texts.SetAll(texts, lengths, 0);
}

void ProgZeile::SetText(LineTexts::Part part, const char* text, std::size_t growth) {
  Texts.Set(part, text ? text : "", CutLength(text, kWidths[part]), growth);
}

ProgZeile::ProgZeile(unsigned long hexcode, const char* code, const char* rem, const char* label,
                     int flag)
    : HexCode(static_cast<std::uint32_t>(hexcode)), Ubersetzt(flag ? 1 : 0) {
  SetTexts(code, rem, label);
}

ProgZeile::ProgZeile(unsigned long hexcode, long value, const char* rem, const char* label,
                     int flag)
    : HexCode(static_cast<std::uint32_t>(hexcode)), Ubersetzt(flag ? 1 : 0) {
  char text[24];
  std::snprintf(text, sizeof text, "%li", value);
  SetTexts(text, rem, label);
}

unsigned long ProgZeile::SetHexCode(unsigned long hexcode) {
  HexCode = static_cast<std::uint32_t>(hexcode);
  return HexCode;
}

unsigned long ProgZeile::AppendHexCode(unsigned long bits) {
  HexCode |= static_cast<std::uint32_t>(bits);
  return HexCode;
}

void ProgZeile::SetCode(const char* text) { SetText(LineTexts::kCode, text); }

namespace {

// A blank and `text` after the `have` characters of `code`, which has room
// for kTextWidth + 1; error 202 when that would pass kAppendLimit + 1.
std::size_t AppendWord(char* code, std::size_t have, const char* text, const SourcePlace& origin) {
  if (!text) text = "";
  const std::size_t add = std::strlen(text);
  if (have + add > kAppendLimit) {
    const PlaceScope statement(origin.Known() ? DiagnosticPlace{origin, -1} : CurrentPlace());
    verbose_error(kErrorCodeTooLong, code, static_cast<long>(kTextWidth));
  }
  code[have] = ' ';
  std::memcpy(code + have + 1, text, add + 1);
  return have + 1 + add;
}

}  // namespace

void ProgZeile::AppendCode(const char* text) {
  char code[kTextWidth + 1];
  const std::size_t have = Texts.Length(LineTexts::kCode);
  std::memcpy(code, GetCode(), have + 1);
  AppendWord(code, have, text, Origin);
  SetCode(code);
}

// The words are joined here and stored as one text.
void ProgZeile::AppendCodes(const char (*texts)[kArgWidth], int count) {
  if (count <= 0) return;
  char code[kTextWidth + 1];
  std::size_t have = Texts.Length(LineTexts::kCode);
  std::memcpy(code, GetCode(), have + 1);
  for (int i = 0; i < count; ++i) have = AppendWord(code, have, texts[i], Origin);
  SetText(LineTexts::kCode, code, RebuildGrowth(count));
}

void ProgZeile::SetRem(const char* text) { SetText(LineTexts::kRem, text); }

const char* ProgZeile::AppendRem(const char* text) {
  if (!text) text = "";
  const char* rem = GetRem();
  std::size_t have = std::strlen(rem);
  std::size_t add = std::strlen(text);
  std::size_t total = have + add;
  char joined[kTextWidth + 1];
  if (total <= kAppendLimit) {
    std::memcpy(joined, rem, have);
    std::memcpy(joined + have, text, add + 1);
  } else {
    verbose_warn(kWarningRemTooLong, text, static_cast<long>(total));
    // Keep the last 78 characters of the old remark followed by the new text.
    std::size_t drop = total - kAppendLimit;
    if (drop < have) {
      std::memcpy(joined, rem + drop, have - drop);
      std::memcpy(joined + (have - drop), text, add);
    } else {
      std::memcpy(joined, text + (drop - have), kAppendLimit);
    }
    joined[kAppendLimit] = '\0';
  }
  SetRem(joined);
  return GetRem();
}

void ProgZeile::SetLabel(const char* text) { SetText(LineTexts::kLabel, text); }

int ProgZeile::SetUbersetzt(int flag) { return Ubersetzt = flag; }

int ProgZeile::ClearUbersetzt() { return Ubersetzt = 0; }

int ProgZeile::operator==(const ProgZeile& other) const {
  return HexCode == other.HexCode || std::strcmp(GetCode(), other.GetCode()) == 0;
}

std::ostream& operator<<(std::ostream& out, const ProgZeile& line) {
  char word[16];
  std::snprintf(word, sizeof word, "%08lX", static_cast<unsigned long>(line.GetHexCode()));
  return out << word << ' ' << line.GetLabel() << ':' << line.GetCode() << "->"
             << static_cast<unsigned long>(line.GetHexCode()) << '*' << line.GetRem();
}
