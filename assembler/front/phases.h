// The phases of one assembly in their fixed order, over streams that the
// caller opened: the command line's files, or memory in the library.
#pragma once

#include <cstdio>

/// The outputs of a run; a listing not asked for stays null. The names are
/// those the messages show.
struct PhaseOutputs {
  std::FILE* dump = nullptr;
  const char* dump_name = nullptr;
  std::FILE* labels = nullptr;
  const char* label_name = nullptr;
  std::FILE* code = nullptr;
  const char* code_name = nullptr;
};

/// Defines the instructions, reads the main source from `input` (named
/// `main_name`), writes the first listings, translates, writes the code
/// file and replaces the listings with those of the translated program.
/// Ends early through EndRun (diagnostics/run_end.h).
void RunPhases(std::FILE* input, const char* main_name, const PhaseOutputs& outputs);
