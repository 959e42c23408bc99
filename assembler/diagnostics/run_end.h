// How a run of the assembler ends early: every way out that morwen ends
// the process with (an error, a file failure, the scanner's failure, the
// memory running out) throws RunEnded with that status instead. The
// command line turns it into the process's exit status; the library ends
// only the one assembly with it.
#pragma once

#include <cstdio>

struct RunEnded {
  int status;
};

/// Flushes the message streams and throws RunEnded{status}.
[[noreturn]] void EndRun(int status);

/// Where the assembler prints: progress lines and error texts (standard
/// output) and diagnostics (standard error), unless a caller chose others.
std::FILE* MessageOut();
std::FILE* MessageErr();
/// Chooses the two streams; null restores standard output or error.
void SetMessageStreams(std::FILE* out, std::FILE* err);

/// While set, running out of memory ends the run through EndRun instead
/// of ending the process.
void SetOutOfMemoryEndsRun(bool ends_run);
bool OutOfMemoryEndsRun();
