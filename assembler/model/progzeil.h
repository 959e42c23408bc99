// ProgZeile: one program line between reading and output: the text the
// translation works from, the word produced for it, its remark and label.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>

#include "diagnostics/message_numbers.h"
#include "diagnostics/source_place.h"
#include "model/textfield.h"

/// The code text, remark and label of a line, kept together as one stored
/// record (see textfield.h): the lengths of the code text and the remark,
/// then the three texts, each with its terminator. Most lines have no
/// remark and no label; those cost a byte each. Copies of a line share the record.
class LineTexts {
 public:
  enum Part { kCode, kRem, kLabel, kParts };

  const char* Code() const { return Record() + kLengths; }
  const char* Rem() const { return Code() + Length(kCode) + 1; }
  const char* Label() const { return Rem() + Length(kRem) + 1; }
  const char* Text(Part part) const { return part == kCode ? Code() : part == kRem ? Rem() : Label(); }
  std::size_t Length(Part part) const {
    return part == kLabel ? std::strlen(Label()) : static_cast<unsigned char>(Record()[part]);
  }

  /// Stores the three texts, which the caller has cut to their widths, with
  /// room for `growth` more bytes when they take a fresh slot.
  void SetAll(const char* const texts[kParts], const std::size_t lengths[kParts], std::size_t growth);
  /// The same for one of them; the other two stay.
  void Set(Part part, const char* text, std::size_t length, std::size_t growth);

 private:
  const char* Record() const { return record_.Bytes() ? record_.Bytes() : kEmpty; }

  // The lengths a record starts with: the label's is not kept, a label
  // being short and rarely read.
  static constexpr std::size_t kLengths = 2;
  // The record of three empty texts, which is not stored.
  static const char kEmpty[kLengths + kParts];
  SharedRecord record_;
};

class ProgZeile {
 public:
  ProgZeile(unsigned long hexcode, const char* code, const char* rem, const char* label, int flag);
  /// As above, with `Code` the value written in decimal ("%li").
  ProgZeile(unsigned long hexcode, long value, const char* rem, const char* label, int flag);
  ProgZeile(const ProgZeile& other) = default;
  ProgZeile& operator=(const ProgZeile& other) = default;

  unsigned long SetHexCode(unsigned long hexcode);
  unsigned long AppendHexCode(unsigned long bits);  ///< ORs the bits in
  unsigned long GetHexCode() const { return HexCode; }

  void SetCode(const char* text);
  const char* GetCode() const { return Texts.Code(); }
  /// Appends a blank and the text; error 202 when the result would pass 79 characters.
  void AppendCode(const char* text);
  /// AppendCode for each of the first `count` texts, in order.
  void AppendCodes(const char (*texts)[kArgWidth], int count);

  void SetRem(const char* text);
  const char* GetRem() const { return Texts.Rem(); }
  /// Appends without separator, keeping the last 78 characters (warning 10).
  const char* AppendRem(const char* text);

  void SetLabel(const char* text);
  const char* GetLabel() const { return Texts.Label(); }

  int SetUbersetzt(int flag);
  int ClearUbersetzt();
  int GetUbersetzt() const { return Ubersetzt; }

  /// Where the line's statement stands in the source. Only diagnostics
  /// read it: listings, code file and equality never look at it.
  const SourcePlace& GetOrigin() const { return Origin; }
  void SetOrigin(const SourcePlace& origin) { Origin = origin; }

  /// Equal words, or else equal code texts.
  int operator==(const ProgZeile& other) const;

  friend std::ostream& operator<<(std::ostream& out, const ProgZeile& line);

 private:
  /// Sets the three texts, or one of them, each cut to its width.
  void SetTexts(const char* code, const char* rem, const char* label);
  void SetText(LineTexts::Part part, const char* text, std::size_t growth = 0);

  std::uint32_t HexCode;
  int Ubersetzt;
  LineTexts Texts;
  SourcePlace Origin;
};
