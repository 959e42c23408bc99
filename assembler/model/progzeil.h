// ProgZeile: one program line between reading and output: the text the
// translation works from, the word produced for it, its remark and label.
#pragma once

#include <cstdint>
#include <ostream>

#include "diagnostics/message_numbers.h"
#include "diagnostics/source_place.h"
#include "model/textfield.h"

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
  char* GetCode() { return Code; }
  const char* GetCode() const { return Code; }
  /// Appends a blank and the text; error 202 when the result would pass 79 characters.
  void AppendCode(const char* text);

  void SetRem(const char* text);
  char* GetRem() { return Rem; }
  const char* GetRem() const { return Rem; }
  /// Appends without separator, keeping the last 78 characters (warning 10).
  char* AppendRem(const char* text);

  void SetLabel(const char* text);
  char* GetLabel() { return Label; }
  const char* GetLabel() const { return Label; }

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
  std::uint32_t HexCode;
  char Code[kTextWidth + 1];
  char Rem[kTextWidth + 1];
  char Label[kNameWidth + 1];
  int Ubersetzt;
  SourcePlace Origin;
};
