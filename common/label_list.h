// The label list: the contract between the assembler, which writes it with
// -l, and the simulator's batch mode, which reads its names.
//
// One line per label, "0x%08lX NAME\n": the address in eight upper-case
// hexadecimal digits, one blank and the name. A label of the main program
// is written with its absolute address and its name alone; a label of any
// other macro with its address counted from the macro's start and the
// macro's name before a "/" ("0x00000003 MUL/loop"). The two forms cannot be
// told apart by a reader, as a label of the main program may hold a "/".
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "dlx.h"

namespace dlx::label_list {

constexpr char kAddressPrefix[] = "0x";
constexpr std::size_t kAddressDigits = 8;
constexpr char kSeparator = ' ';
constexpr char kMacroSeparator = '/';
constexpr char kLineEnd = '\n';
constexpr char kCarriageReturn = '\r';

/// The longest line a reader takes, its line end included: far more than
/// the longest line written (a macro's and a label's name of 20 characters
/// each), little enough that a file of any other kind is told apart at once.
constexpr std::size_t kMaxLineLength = 256;

/// The longest line written: address, separator, macro name, "/", label
/// name, line end.
constexpr std::size_t kLongestWrittenLine(std::size_t name_width) {
  return (sizeof kAddressPrefix - 1) + kAddressDigits + 1 + name_width + 1 + name_width + 1;
}

/// Writes one line at `at` for `name`, with `macro` and "/" before it when
/// `macro` is not empty; returns the position after the line end. Room for
/// kLongestWrittenLine of the names' lengths is the caller's.
inline char* WriteLine(char* at, Word address, std::string_view macro, std::string_view name) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::memcpy(at, kAddressPrefix, sizeof kAddressPrefix - 1);
  at += sizeof kAddressPrefix - 1;
  for (std::size_t i = 0; i < kAddressDigits; ++i) {
    at[i] = kDigits[(address >> (4 * (kAddressDigits - 1 - i))) & 0xF];
  }
  at += kAddressDigits;
  *at++ = kSeparator;
  if (!macro.empty()) {
    std::memcpy(at, macro.data(), macro.size());
    at += macro.size();
    *at++ = kMacroSeparator;
  }
  std::memcpy(at, name.data(), name.size());
  at += name.size();
  *at++ = kLineEnd;
  return at;
}

/// Whether `c` may stand in a name of the list: any byte but NUL and the
/// white space of the C locale (a name is one word of the source).
constexpr bool IsNameByte(char c) {
  return c != '\0' && c != ' ' && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r';
}

/// Splits one line, without its line feed (a carriage return before it is
/// taken off here), into its address text and its name. False for a line
/// that is none of the list: no blank, an empty address or name, or a name
/// with white space or a NUL byte. The address text is left to the
/// reader's own number notation; the written form is "0x" and 8 digits.
inline bool SplitLine(std::string_view line, std::string_view& address, std::string_view& name) {
  if (!line.empty() && line.back() == kCarriageReturn) line.remove_suffix(1);
  const std::size_t blank = line.find(kSeparator);
  if (blank == std::string_view::npos || blank == 0) return false;
  address = line.substr(0, blank);
  name = line.substr(blank + 1);
  if (name.empty()) return false;
  for (char c : name) {
    if (!IsNameByte(c)) return false;
  }
  return true;
}

}  // namespace dlx::label_list
