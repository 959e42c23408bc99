// The number notations of the simulator: code file number lines and the
// numbers a user types. Values are taken modulo 2^32.
#pragma once

#include <cstdint>

namespace tirrel {

/// The value of a hexadecimal digit (either case), or -1 for any other
/// character.
int HexDigitValue(char c);

/// "%" and digits: each digit is one bit ("0" a 0 bit, "1".."9" a 1 bit),
/// most significant first; only the last 32 count; no digit gives 0.
/// `text` points at the "%". Returns the value.
std::uint32_t ParseBinary(const char* text);

/// Like the C library's hexadecimal conversion: leading white space, an
/// optional sign ("-" negates), an optional "0x"/"0X", then hex digits up to
/// the first other character. Only the last 8 digits count; none gives 0.
std::uint32_t ParseHex(const char* text);

/// The same for decimal digits, without a prefix.
std::uint32_t ParseDecimal(const char* text);

}  // namespace tirrel
