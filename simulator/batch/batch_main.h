// tirrel --run: a batch run without a screen, for grading and scripts.
#pragma once

namespace tirrel {

/// Reads the batch command line, loads eprom.cod (when present) and the
/// code file with the loader's messages on standard error, runs, and
/// writes the report to standard output. Returns the exit status.
int BatchMain(int argc, const char* const* argv);

}  // namespace tirrel
