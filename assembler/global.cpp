// The three reporting functions: texts come from the message table, the
// switches decide what is shown, and errors always end the process.
#include "global.h"

#include <cstdio>
#include <cstdlib>

#include "message_numbers.h"
#include "messages.h"

int verbose = 0;
int warning = 0;

int ErrorExitStatus(int number) {
  return number == kErrorUnknownWord ? kExitUnknownWord : number;
}

void verbose_error(int number, const char* text, long line) {
  if (verbose) {
    std::printf(msg::kErrorHeader, number);
    if (const msg::Message* message = msg::FindError(number))
      std::fputs(msg::FormatMessage(*message, text, line).c_str(), stdout);
  }
  // exit(), not _exit(): whatever was written so far must reach its file.
  std::exit(ErrorExitStatus(number));
}

void verbose_warn(int number, const char* text, long line) {
  if (!warning) return;
  std::fprintf(stderr, msg::kWarningHeader, number);
  if (const msg::Message* message = msg::FindWarning(number))
    std::fputs(msg::FormatMessage(*message, text, line).c_str(), stderr);
}

void f_verbose(int number, const char* text, long line) {
  if (const msg::Message* message = msg::FindProgress(number))
    std::fputs(msg::FormatMessage(*message, text, line).c_str(), stdout);
}
