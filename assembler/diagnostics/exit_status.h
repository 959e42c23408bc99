// Every exit status of the assembler in one place. An error ends the run
// with its number (ErrorExitStatus, global.h); every other way out ends
// with one of these, which scripts and make rules tell apart.
#pragma once

enum ExitStatus : int {
  kExitUsage = 0,            ///< after the usage text, also for a slip on the command line
  kExitUsageFailure = 64,    ///< after the usage text with -z: nothing was assembled
  kExitCompleteZero = 0,     ///< a complete run with -z
  kExitComplete = 1,         ///< a complete run ends with 1, not 0
  kExitScannerFailure = 2,   ///< the scanner's input machinery failed
  kExitFileFailure = 10,     ///< a file that cannot be opened or written, or must not be
  kExitUnknownWord = 14,     ///< error 1: 1 itself is the status of a complete run
  kExitOutOfMemory = 99,     ///< the memory ran out
};
