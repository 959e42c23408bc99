// The three reporting functions: texts come from the message table, the
// switches decide what is shown, and errors always end the process.
#include "diagnostics/global.h"

#include <cstdio>
#include <cstdlib>

#include "diagnostics/located.h"
#include "diagnostics/message_numbers.h"
#include "diagnostics/messages.h"

int verbose = 0;
int warning = 0;

namespace {

std::string ErrorText(int number, const char* text, long line) {
  const msg::Message* message = msg::FindError(number);
  return message ? msg::FormatMessage(*message, text, line) : std::string();
}

}  // namespace

int ErrorExitStatus(int number) {
  return number == kErrorUnknownWord ? kExitUnknownWord : number;
}

void verbose_error(int number, const char* text, long line) {
  const std::string shown = verbose || located ? ErrorText(number, text, line) : std::string();
  if (verbose) {
    std::printf(msg::kErrorHeader, number);
    std::fputs(shown.c_str(), stdout);
  }
  if (located) WriteLocated(msg::kLocatedError, number, shown);
  // exit(), not _exit(): whatever was written so far must reach its file.
  std::exit(ErrorExitStatus(number));
}

void verbose_warn(int number, const char* text, long line) {
  verbose_warn_value(number, text, line, 0);
}

void verbose_warn_value(int number, const char* text, long line, long value) {
  if (!warning) return;
  const msg::Message* message = msg::FindWarning(number);
  std::string shown = message ? msg::FormatMessage(*message, text, line, value) : std::string();
  if (located) {
    WriteLocated(msg::kLocatedWarning, number, shown);
    return;
  }
  std::fprintf(stderr, msg::kWarningHeader, number);
  std::fputs(shown.c_str(), stderr);
}

void f_verbose(int number, const char* text, long line) {
  if (const msg::Message* message = msg::FindProgress(number))
    std::fputs(msg::FormatMessage(*message, text, line).c_str(), stdout);
}
