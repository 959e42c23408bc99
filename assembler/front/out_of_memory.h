// The end of a run that has run out of memory: one line on standard error
// and its own exit status, wherever the allocation failed, with the code
// file left empty as after any error.
#pragma once

#include "diagnostics/exit_status.h"

/// From now on a failed allocation ends the process through OutOfMemory.
void InstallOutOfMemoryHandler();
/// Leaves the outputs as after any error (the code file empty), prints the
/// message and ends the process; in the library, ends only the assembly.
[[noreturn]] void OutOfMemory();
