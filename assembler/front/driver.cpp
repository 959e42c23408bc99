// The driver: reads the command line, opens the files and runs the phases
// of the assembler in their fixed order.
#include "front/driver.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>

#include "output/ausgabe.h"
#include "model/befehl.h"
#include "model/block_kind.h"
#include "front/command_line.h"
#include "front/file_identity.h"
#include "diagnostics/exit_status.h"
#include "diagnostics/global.h"
#include "front/include_search.h"
#include "front/lexer.h"
#include "output/listing.h"
#include "diagnostics/located.h"
#include "diagnostics/messages.h"
#include "front/out_of_memory.h"
#include "front/output_files.h"
#include "translation/scanit.h"
#include "diagnostics/source_place.h"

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

// Everything written to the file so far has reached it, or the run fails.
void CheckWritten(FILE* file, const char* name) {
  if (std::fflush(file) != 0 || std::ferror(file)) FileFailure(msg::kCannotWrite, name);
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

void Progress(ProgressNumber number) {
  if (verbose) f_verbose(number, "", 0);
}

// The first listing of a file; the file stays open for the second one.
void WriteFirstListing(FILE* file, const char* name, ProgressNumber progress, ListingMode mode) {
  Progress(progress);
  ShowMakros(file, mode);
  CheckWritten(file, name);
}

// The second listing replaces the first: it is written from the start of
// the file over the first one and the file is cut to its length, so the
// file holds exactly what a freshly created one would. Creating the file
// anew instead would make some file systems (ext4) write the first listing
// out to the disk at once, because the file was emptied when it was opened,
// and emptying it would make them release and allocate all its pages again;
// for a big program either took a large share of the run. A file without
// positions (a pipe, a terminal) is written on, and only a regular file is
// cut (a device such as /dev/null cannot be).
void ReplaceListing(FILE* file, const char* name, ProgressNumber progress, ListingMode mode) {
  Progress(progress);
  const bool seekable = std::fseek(file, 0, SEEK_SET) == 0;
  ShowMakros(file, mode);
  CheckWritten(file, name);
  if (seekable && !CutOutputAtPosition(file)) FileFailure(msg::kCannotWrite, name);
}

void WriteCode(FILE* code, const char* name) {
  Progress(kProgressCode);
  if (!File_Output(code, 0)) FileFailure(msg::kCannotWrite, name);
  CheckWritten(code, name);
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

  Progress(kProgressDefiningInstructions);
  DefineCommands();

  SetMainSourceName(line.input_name);
  yyin = input;
  Progress(kProgressLexerWorking);
  yylex();
  SourceIsRead();
  Progress(kProgressLexerDone);

  if (files.dump) WriteFirstListing(files.dump, line.dump_name, kProgressFirstDump, kListDump);
  if (files.labels)
    WriteFirstListing(files.labels, line.label_name, kProgressFirstLabels, kListLabels);

  Progress(kProgressTranslating);
  TranslateMakro(kMainName, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                 nullptr);
  WriteCode(files.code, line.output_name);

  // The listings of the translated program replace the first ones.
  if (files.dump) ReplaceListing(files.dump, line.dump_name, kProgressDump, kListDump);
  if (files.labels) ReplaceListing(files.labels, line.label_name, kProgressLabels, kListLabels);
  // Closed and moved into place before the run says it finished: a failure
  // may show only now.
  CommitOutputs();

  Progress(kProgressFinished);
  if (input != stdin) std::fclose(input);
  // Every output is written and every file closed. Releasing the program
  // model node by node would take a large share of the run for a big
  // source, and the end of the process returns the memory anyway, so the
  // process ends here without running the destructors of the global lists.
  std::fflush(nullptr);
  _exit(line.zero_when_complete ? kExitCompleteZero : kExitComplete);
}
