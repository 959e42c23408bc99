// The simulator's start-up sequence, callable from tests.
#pragma once

namespace tirrel {

class Console;

/// Banner, command line, memory, machine, the default and the named code
/// file, the Return wait, the command loop, and the release of memory.
/// Returns the exit status.
int TirrelMain(int argc, const char* const* argv, Console& console);

}  // namespace tirrel
