// The assembler's command line, read and checked as a whole before any file
// is opened, so that a slip on it leaves every file as it was.
#pragma once

#include <vector>

/// What a complete command line asks for. A name is null when its option
/// was not given; of a repeated option only the last name counts.
struct CommandLine {
  const char* input_name = nullptr;
  const char* output_name = nullptr;
  const char* dump_name = nullptr;   ///< -d
  const char* label_name = nullptr;  ///< -l
  bool verbose = false;              ///< -v
  bool located = false;              ///< -e
  bool warnings = false;             ///< -w
  bool zero_when_complete = false;   ///< -z: a complete run exits 0, not 1
  std::vector<const char*> include_directories;  ///< -I, in the order given
  /// The last -l stood before the last -d, so the label file is created
  /// first: the files are created in the order of their options.
  bool labels_first = false;
};

/// Reads the options and the two file names; touches no file. Prints the
/// usage text and ends the process with status 0 (64 when -z stands
/// anywhere on the command line) for -h, an unknown option, a missing
/// option argument, or not exactly two file names.
CommandLine ReadCommandLine(int argc, char* argv[]);
