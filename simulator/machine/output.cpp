/*
 * Sends text to standard output or, while a sink is set, to the end of that string. out_printf
 * formats into a temporary string for out_write, which picks the destination; append_printf shares
 * the formatter but bypasses the sink. Only the first write error is kept.
 */
#include "machine/output.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

namespace tirrel {
namespace {

// Not owned: the string must outlive the capture.
std::string* captured = nullptr;

// The error number of the first write to standard output that failed, or 0.
int first_write_error = 0;

void NoteWriteError() {
  // EIO replaces an errno of 0, so a failure never reads as success.
  if (first_write_error == 0) first_write_error = errno != 0 ? errno : EIO;
}

void append_vprintf(std::string& into, const char* format, va_list args) {
  char buffer[512];
  va_list copy;
  // The first pass uses up args, so the second needs its own copy.
  va_copy(copy, args);
  int length = std::vsnprintf(buffer, sizeof buffer, format, args);
  if (length < 0) {
    va_end(copy);
    return;
  }
  if (static_cast<size_t>(length) < sizeof buffer) {
    into.append(buffer, static_cast<size_t>(length));
  } else {
    // Long texts (a path in a loader message) take a second pass.
    size_t old_size = into.size();
    // One byte more for the terminating NUL: 600 characters grow the string by 601, then it is
    // trimmed.
    into.resize(old_size + static_cast<size_t>(length) + 1);
    std::vsnprintf(&into[old_size], static_cast<size_t>(length) + 1, format, copy);
    into.resize(old_size + static_cast<size_t>(length));
  }
  va_end(copy);
}

}  // namespace

void out_write(std::string_view text) {
  if (captured) {
    captured->append(text);
  } else if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
    NoteWriteError();
  }
}

void out_printf(const char* format, ...) {
  std::string text;
  va_list args;
  va_start(args, format);
  append_vprintf(text, format, args);
  va_end(args);
  out_write(text);
}

void out_flush() {
  if (!captured && std::fflush(stdout) != 0) NoteWriteError();
}

int OutputError() { return first_write_error; }

void append_printf(std::string& into, const char* format, ...) {
  va_list args;
  va_start(args, format);
  append_vprintf(into, format, args);
  va_end(args);
}

void CaptureOutput(std::string* sink) {
  if (!captured) std::fflush(stdout);
  captured = sink;
}

}  // namespace tirrel
