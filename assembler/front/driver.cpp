// The driver: reads the command line, opens the files and runs the phases
// of the assembler in their fixed order.
#include "front/driver.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>

#include "front/command_line.h"
#include "front/file_identity.h"
#include "diagnostics/exit_status.h"
#include "diagnostics/global.h"
#include "front/include_search.h"
#include "diagnostics/located.h"
#include "diagnostics/messages.h"
#include "front/out_of_memory.h"
#include "front/output_files.h"
#include "front/phases.h"
#include "diagnostics/run_end.h"

namespace {

[[noreturn]] void FileFailure(const char* format, const char* name) {
  std::fprintf(stderr, format, name);
  std::exit(kExitFileFailure);
}

FILE* OpenInput(const char* name) {
  FILE* input = OpenSource(name);
  if (!input || IsOpenFolder(input)) FileFailure(msg::kCannotOpen, name);
  return input;
}

// The output files of a run; a listing not asked for stays null.
struct Outputs {
  FILE* dump = nullptr;
  FILE* labels = nullptr;
  FILE* code = nullptr;
};

// The names of the listing files in the order in which they are created.
std::array<const char*, 2> ListingsInOrder(const CommandLine& line) {
  if (line.labels_first) return {line.label_name, line.dump_name};
  return {line.dump_name, line.label_name};
}

// Checked before any output is created, so a refused run changes no file.
// One name for both listings stays allowed: the label list then follows
// the dump into the same file.
void RefuseToOverwrite(const CommandLine& line, FILE* input) {
  const std::array<const char*, 2> listings = ListingsInOrder(line);
  for (const char* name : {listings[0], listings[1], line.output_name})
    if (name && NamesOpenFile(name, input)) FileFailure(msg::kIsTheInputFile, name);
  for (const char* name : listings)
    if (name && NameTheSameFile(name, line.output_name)) FileFailure(msg::kIsTheCodeFile, name);
}

FILE* CreateListing(OutputRole role, const char* name) {
  return name ? CreateOutput(role, name) : nullptr;
}

Outputs CreateOutputs(const CommandLine& line) {
  Outputs files;
  if (line.labels_first) {
    files.labels = CreateListing(OutputRole::kLabels, line.label_name);
    files.dump = CreateListing(OutputRole::kDump, line.dump_name);
  } else {
    files.dump = CreateListing(OutputRole::kDump, line.dump_name);
    files.labels = CreateListing(OutputRole::kLabels, line.label_name);
  }
  files.code = CreateOutput(OutputRole::kCode, line.output_name);
  return files;
}

PhaseOutputs NamedOutputs(const Outputs& files, const CommandLine& line) {
  PhaseOutputs outputs;
  outputs.dump = files.dump;
  outputs.dump_name = line.dump_name;
  outputs.labels = files.labels;
  outputs.label_name = line.label_name;
  outputs.code = files.code;
  outputs.code_name = line.output_name;
  return outputs;
}

}  // namespace

void MorwenMain(int argc, char* argv[]) {
  // The whole command line is checked, then the input opened, and only then
  // are the outputs created, so a slip on the command line changes no file.
  const CommandLine line = ReadCommandLine(argc, argv);
  if (line.verbose) verbose = 1;
  if (line.located) located = 1;
  if (line.warnings) warning = 1;
  for (const char* directory : line.include_directories) AddIncludeDirectory(directory);
  FILE* input = OpenInput(line.input_name);
  RefuseToOverwrite(line, input);
  const Outputs files = CreateOutputs(line);
  InstallOutOfMemoryHandler();

  try {
    RunPhases(input, line.input_name, NamedOutputs(files, line));
    // Closed and moved into place before the run says it finished: a
    // failure may show only now.
    CommitOutputs();
  } catch (const RunEnded& ended) {
    // exit(), not _exit(): whatever was written so far must reach its file.
    std::exit(ended.status);
  }

  if (verbose) f_verbose(kProgressFinished, "", 0);
  if (input != stdin) std::fclose(input);
  // Every output is written and every file closed. Releasing the program
  // model node by node would take a large share of the run for a big
  // source, and the end of the process returns the memory anyway, so the
  // process ends here without running the destructors of the global lists.
  std::fflush(nullptr);
  _exit(line.zero_when_complete ? kExitCompleteZero : kExitComplete);
}
