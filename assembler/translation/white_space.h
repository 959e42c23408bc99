// White space between the words of a line.
#pragma once

/// White space as isspace sees it in the C locale, which the assembler
/// never leaves; written out because every word of every line passes here.
inline bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
