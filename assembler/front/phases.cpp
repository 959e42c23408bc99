#include "front/phases.h"

#include "diagnostics/exit_status.h"
#include "diagnostics/global.h"
#include "diagnostics/messages.h"
#include "diagnostics/run_end.h"
#include "diagnostics/source_place.h"
#include "front/lexer.h"
#include "front/output_files.h"
#include "model/befehl.h"
#include "model/block_kind.h"
#include "output/ausgabe.h"
#include "output/listing.h"
#include "translation/scanit.h"

namespace {

[[noreturn]] void CannotWrite(const char* name) {
  std::fprintf(MessageErr(), msg::kCannotWrite, name);
  EndRun(kExitFileFailure);
}

// Everything written to the file so far has reached it, or the run fails.
void CheckWritten(std::FILE* file, const char* name) {
  if (std::fflush(file) != 0 || std::ferror(file)) CannotWrite(name);
}

void Progress(ProgressNumber number) {
  if (verbose) f_verbose(number, "", 0);
}

// The first listing of a file; the file stays open for the second one.
void WriteFirstListing(std::FILE* file, const char* name, ProgressNumber progress, ListingMode mode) {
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
// cut (a device such as /dev/null cannot be; a stream in memory ends at
// its position by itself).
void ReplaceListing(std::FILE* file, const char* name, ProgressNumber progress, ListingMode mode) {
  Progress(progress);
  const bool seekable = std::fseek(file, 0, SEEK_SET) == 0;
  ShowMakros(file, mode);
  CheckWritten(file, name);
  if (seekable && !CutOutputAtPosition(file)) CannotWrite(name);
}

void WriteCode(std::FILE* code, const char* name) {
  Progress(kProgressCode);
  if (!File_Output(code, 0)) CannotWrite(name);
  CheckWritten(code, name);
}

// The instruction table never changes, so a process fills it once.
void DefineInstructionsOnce() {
  if (befehl_liste.anzahl == 0) DefineCommands();
}

}  // namespace

void RunPhases(std::FILE* input, const char* main_name, const PhaseOutputs& outputs) {
  Progress(kProgressDefiningInstructions);
  DefineInstructionsOnce();

  SetMainSourceName(main_name);
  yyin = input;
  Progress(kProgressLexerWorking);
  yylex();
  SourceIsRead();
  Progress(kProgressLexerDone);

  if (outputs.dump) WriteFirstListing(outputs.dump, outputs.dump_name, kProgressFirstDump, kListDump);
  if (outputs.labels)
    WriteFirstListing(outputs.labels, outputs.label_name, kProgressFirstLabels, kListLabels);

  Progress(kProgressTranslating);
  TranslateMakro(kMainName, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                 nullptr);
  WriteCode(outputs.code, outputs.code_name);

  // The listings of the translated program replace the first ones.
  if (outputs.dump) ReplaceListing(outputs.dump, outputs.dump_name, kProgressDump, kListDump);
  if (outputs.labels) ReplaceListing(outputs.labels, outputs.label_name, kProgressLabels, kListLabels);
}
