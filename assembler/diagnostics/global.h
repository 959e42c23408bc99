// Numbered diagnostics of the assembler: errors end the process with their
// number as exit status, warnings and progress messages return.
#pragma once

#include "diagnostics/exit_status.h"

extern int verbose;  // set by -v: progress messages and error texts are printed
extern int warning;  // set by -w: warnings are printed

/// The exit status an error ends the process with: its number, but
/// kExitUnknownWord for error 1.
int ErrorExitStatus(int number);

/// Prints the error (only when verbose) and ends the process with
/// ErrorExitStatus(number).
[[noreturn]] void verbose_error(int number, const char* text, long line);
/// Prints the warning on standard error when `warning` is set: in the
/// located form with -e.
void verbose_warn(int number, const char* text, long line);
/// The same for a warning that also names a value (the warnings about cut
/// values and distances).
void verbose_warn_value(int number, const char* text, long line, long value);
/// Prints one progress line on standard output; callers test `verbose`.
void f_verbose(int number, const char* text, long line);
