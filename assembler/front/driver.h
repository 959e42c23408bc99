// The whole assembler behind one call: the command line in, the files out.
#pragma once

/// Runs morwen on its command line and ends the process: with 1 after a
/// complete run (0 with -z), 0 after the usage text, 10 for a file that cannot be
/// opened or written, kExitOutOfMemory (99) when the memory runs out, and
/// ErrorExitStatus of an error after that error.
[[noreturn]] void MorwenMain(int argc, char* argv[]);
