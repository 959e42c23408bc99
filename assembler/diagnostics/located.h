// Diagnostics in the form editors and build tools read: FILE:LINE: on
// standard error, one line per diagnostic and one per macro call level.
#pragma once

#include <string>

extern int located;  // set by -e: every error, and every warning shown, gets its located line

/// Writes "FILE:LINE: KIND N: TEXT" for the place the diagnostic names now
/// ("FILE: KIND N: TEXT", the main source, where no statement is behind
/// it), the message's line breaks turned into blanks, then one note for
/// every macro call that brought the line in, innermost first.
/// The message as the located line shows it: its last line break ends the
/// line, the others become blanks.
std::string LocatedText(std::string message);

void WriteLocated(const char* kind, int number, const std::string& message);
