// The end of a run that has run out of memory: one line on standard error
// and its own exit status, wherever the allocation failed, with the code
// file left empty as after any error.
#pragma once

#include <cstdio>

constexpr int kExitOutOfMemory = 99;

/// From now on a failed allocation ends the process through OutOfMemory;
/// `code_file` is emptied then.
void InstallOutOfMemoryHandler(std::FILE* code_file);
/// Empties the code file, prints the message and ends the process.
[[noreturn]] void OutOfMemory();
