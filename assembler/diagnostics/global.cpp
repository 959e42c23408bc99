// The three reporting functions: texts come from the message table, the
// switches decide what is shown, and errors always end the process.
#include "diagnostics/global.h"

#include <cstdio>

#include "diagnostics/diagnostic_sink.h"
#include "diagnostics/located.h"
#include "diagnostics/message_numbers.h"
#include "diagnostics/messages.h"
#include "diagnostics/run_end.h"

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
  const DiagnosticSink sink = CurrentDiagnosticSink();
  const bool printed = DiagnosticsPrinted();
  const std::string shown =
      ((verbose || located) && printed) || sink ? ErrorText(number, text, line) : std::string();
  if (verbose && printed) {
    std::fprintf(MessageOut(), msg::kErrorHeader, number);
    std::fputs(shown.c_str(), MessageOut());
  }
  if (located && printed) WriteLocated(msg::kLocatedError, number, shown);
  if (sink) sink(true, number, LocatedText(shown));
  // The command line ends the process with exit(), not _exit(): whatever
  // was written so far must reach its file.
  EndRun(ErrorExitStatus(number));
}

void verbose_warn(int number, const char* text, long line) {
  verbose_warn_value(number, text, line, 0);
}

void verbose_warn_value(int number, const char* text, long line, long value) {
  if (!warning) return;
  const msg::Message* message = msg::FindWarning(number);
  std::string shown = message ? msg::FormatMessage(*message, text, line, value) : std::string();
  if (const DiagnosticSink sink = CurrentDiagnosticSink()) sink(false, number, LocatedText(shown));
  if (!DiagnosticsPrinted()) return;
  if (located) {
    WriteLocated(msg::kLocatedWarning, number, shown);
    return;
  }
  std::fprintf(MessageErr(), msg::kWarningHeader, number);
  std::fputs(shown.c_str(), MessageErr());
}

void f_verbose(int number, const char* text, long line) {
  if (const msg::Message* message = msg::FindProgress(number))
    std::fputs(msg::FormatMessage(*message, text, line).c_str(), MessageOut());
}
