// Fixed-width text fields of the program model. A field of width W holds up
// to W characters and its terminator; longer texts are cut silently.
#pragma once

#include <cstddef>
#include <cstring>

constexpr std::size_t kNameWidth = 20;  // macro, label and instruction names
constexpr std::size_t kArtWidth = 30;   // block kinds
constexpr std::size_t kTextWidth = 80;  // code texts and remarks
constexpr std::size_t kArgWidth = 30;   // argument texts: 29 characters and the terminator

/// Copies at most `width` characters of `text` (null counts as empty) into
/// `field`, which has room for width + 1 characters.
inline void CopyText(char* field, std::size_t width, const char* text) {
  std::size_t n = 0;
  if (text)
    while (n < width && text[n]) ++n;
  std::memcpy(field, text ? text : "", n);
  field[n] = '\0';
}
