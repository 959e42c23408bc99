// The simulator's start-up sequence, callable from tests.
#pragma once

namespace tirrel {

class Console;

/// Whether the command line is the screen's with a label list:
/// "--labels FILE" (or "--labels=FILE") and at most one code file.
bool IsScreenWithLabels(int argc, const char* const* argv);

/// Banner, command line, memory, machine, the default and the named code
/// file, the Return wait, the command loop, and the release of memory.
/// Returns the exit status.
int TirrelMain(int argc, const char* const* argv, Console& console);

}  // namespace tirrel
