// All text the simulator writes goes through here, so that tests can
// capture it and the screen can be written in one piece.
#pragma once

#include <string>
#include <string_view>

namespace tirrel {

void out_write(std::string_view text);
void out_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void out_flush();

/// The error number of the first write to standard output that failed
/// (a full disk, a closed pipe), or 0 while every write has succeeded.
int OutputError();

/// Appends printf-style text to `into` (the screen is built this way).
void append_printf(std::string& into, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

/// While `sink` is not null, output is appended to it instead of going to
/// standard output.
void CaptureOutput(std::string* sink);

}  // namespace tirrel
