// The driver: reads the command line, opens the files and runs the phases
// of the assembler in their fixed order.
#include "driver.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ausgabe.h"
#include "befehl.h"
#include "block_kind.h"
#include "global.h"
#include "lexer.h"
#include "listing.h"
#include "messages.h"
#include "scanit.h"

namespace {

constexpr int kExitUsage = 0;
constexpr int kExitCannotOpen = 10;
constexpr int kExitComplete = 1;  // a complete run ends with 1, not 0

// Options come before the two file names: scanning stops at the first word
// that is not an option, so an option written after the names is an error.
// The GNU library would otherwise move later options to the front.
// The leading ":" makes getopt quiet and tell a missing option argument
// (':') from an unknown letter ('?'), so the diagnostics are our own.
#ifdef __GLIBC__
constexpr const char* kOptions = "+:hvl:d:";
#else
constexpr const char* kOptions = ":hvl:d:";
#endif

// Listing modes of ShowMakros.
constexpr int kListDump = 1;
constexpr int kListLabels = 2;

[[noreturn]] void usage(const char* message) {
  if (message[0] != '\0') std::printf("\n%s\n\n", message);
  std::fputs(msg::kUsage, stdout);
  std::exit(kExitUsage);
}

[[noreturn]] void CannotOpen(const char* name) {
  std::fprintf(stderr, msg::kCannotOpen, name);
  std::exit(kExitCannotOpen);
}

FILE* OutputFileOpen(const char* name, FILE* fallback) {
  if (!name) return fallback;
  FILE* file = std::fopen(name, "w");
  if (!file) CannotOpen(name);
  return file;
}

FILE* OutputFileClose(FILE* file) {
  if (file && file != stdout) std::fclose(file);
  return nullptr;
}

void Progress(ProgressNumber number) {
  if (verbose) f_verbose(number, "", 0);
}

// The first listing of a file; the file stays open for the second one.
void WriteFirstListing(FILE* file, ProgressNumber progress, int mode) {
  Progress(progress);
  ShowMakros(file, mode);
  std::fflush(file);
}

// The second listing replaces the first: it is written from the start of
// the file over the first one, the file is cut to its length and closed, so
// the file holds exactly what a freshly created one would. Closing and
// creating the file anew instead would make some file systems (ext4) write
// the first listing out to the disk at once, because the file was emptied
// when it was opened, and emptying it would make them release and allocate
// all its pages again; for a big program either took a large share of the
// run. A file without positions (a pipe, a terminal) is written on.
FILE* ReplaceListing(FILE* file, ProgressNumber progress, int mode) {
  Progress(progress);
  std::fflush(file);
  const bool seekable = std::fseek(file, 0, SEEK_SET) == 0;
  ShowMakros(file, mode);
  std::fflush(file);
  if (seekable) {
    long end = std::ftell(file);
    int ignored = end < 0 ? 0 : ftruncate(fileno(file), end);
    (void)ignored;
  }
  return OutputFileClose(file);
}

// getopt's diagnostic, named by the program's file name without directories.
void OptionDiagnostic(const char* argv0, int option) {
  const char* slash = std::strrchr(argv0, '/');
  const char* program = slash ? slash + 1 : argv0;
  std::fprintf(stderr, option == ':' ? msg::kOptionNeedsArgument : msg::kIllegalOption, program,
               optopt);
}

}  // namespace

void MorwenMain(int argc, char* argv[]) {
  const char* dump_name = nullptr;
  const char* label_name = nullptr;
  FILE* dump = nullptr;
  FILE* labels = nullptr;

  // Each listing file is created as soon as its option is read, so it exists
  // even when a later phase stops with an error.
  int option;
  while ((option = getopt(argc, argv, kOptions)) != -1) {
    switch (option) {
      case 'v':
        verbose = 1;
        break;
      case 'l':
        OutputFileClose(labels);
        label_name = optarg;
        labels = OutputFileOpen(label_name, stderr);
        break;
      case 'd':
        OutputFileClose(dump);
        dump_name = optarg;
        dump = OutputFileOpen(dump_name, stderr);
        break;
      case 'h':
        usage("");
      default:  // an unknown letter, or -l or -d without its file name
        OptionDiagnostic(argv[0], option);
        usage("");
    }
  }
  int remaining = argc - optind;
  if (remaining < 2) usage(msg::kMissingArguments);
  if (remaining > 2) usage(msg::kUnknownOption);
  const char* input_name = argv[optind];
  const char* output_name = argv[optind + 1];

  FILE* input = std::fopen(input_name, "r");
  if (!input) CannotOpen(input_name);
  FILE* output = OutputFileOpen(output_name, stdout);

  Progress(kProgressDefiningInstructions);
  DefineCommands();

  yyin = input;
  Progress(kProgressLexerWorking);
  yylex();
  Progress(kProgressLexerDone);

  if (dump_name) WriteFirstListing(dump, kProgressFirstDump, kListDump);
  if (label_name) WriteFirstListing(labels, kProgressFirstLabels, kListLabels);

  Progress(kProgressTranslating);
  TranslateMakro(kMainName, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                 nullptr);
  Progress(kProgressCode);
  File_Output(output, 0);

  // The listings of the translated program replace the first ones.
  if (dump_name) dump = ReplaceListing(dump, kProgressDump, kListDump);
  if (label_name) labels = ReplaceListing(labels, kProgressLabels, kListLabels);

  Progress(kProgressFinished);
  if (input != stdin) std::fclose(input);
  OutputFileClose(output);
  // Every output is written and every file closed. Releasing the program
  // model node by node would take a large share of the run for a big
  // source, and the end of the process returns the memory anyway, so the
  // process ends here without running the destructors of the global lists.
  std::fflush(nullptr);
  _exit(kExitComplete);
}
