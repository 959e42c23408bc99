// One assembly in memory: the assembler's tables are emptied, the streams
// and the source opener pointed at memory, the phases run as on the command
// line, and everything they left is gathered into the result before the
// tables are emptied again.
#include "library/assemble.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>

#include "diagnostics/comma_note.h"
#include "diagnostics/diagnostic_sink.h"
#include "diagnostics/exit_status.h"
#include "diagnostics/global.h"
#include "diagnostics/located.h"
#include "diagnostics/messages.h"
#include "diagnostics/run_end.h"
#include "diagnostics/source_place.h"
#include "front/file_identity.h"
#include "front/include_search.h"
#include "front/lexer.h"
#include "front/phases.h"
#include "library/memory_stream.h"
#include "model/block_kind.h"
#include "model/makro.h"
#include "model/program_size.h"
#include "model/textfield.h"

namespace morwen {
namespace {

// The one assembly at work; the opener and the sink are plain functions,
// so they find it here.
const AssemblyOptions* current_options = nullptr;
AssemblyResult* current_result = nullptr;

std::FILE* OpenText(const std::string& text) {
  if (text.empty()) return std::fopen("/dev/null", "r");
  return fmemopen(const_cast<char*>(text.data()), text.size(), "r");
}

std::FILE* OpenForAssembly(const char* path) {
  for (const SourceText& source : current_options->texts)
    if (source.path == path) return OpenText(source.text);
  if (current_options->may_read && !current_options->may_read(path)) {
    if (current_result->refused.empty() && access(path, F_OK) == 0) current_result->refused = path;
    return nullptr;
  }
  return std::fopen(path, "r");
}

std::vector<CallPlace> CallsOf(int expansion) {
  std::vector<CallPlace> calls;
  for (int at = expansion; at >= 0; at = ExpansionAt(at).outer) {
    const Expansion& call = ExpansionAt(at);
    calls.push_back(CallPlace{SourceFileName(call.call.file), call.call.line, call.macro});
  }
  return calls;
}

void RecordDiagnostic(bool error, int number, const std::string& text) {
  const DiagnosticPlace here = CurrentPlace();
  Diagnostic record;
  record.kind = error ? Diagnostic::Kind::kError : Diagnostic::Kind::kWarning;
  record.number = number;
  record.file = SourceFileName(here.place.Known() ? here.place.file : 0);
  record.line = here.place.Known() ? here.place.line : 0;
  record.text = text;
  record.calls = CallsOf(here.expansion);
  if (error) {
    const SourcePlace comma = CommaNoteFor(here);
    if (comma.Known()) {
      record.comma_file = SourceFileName(comma.file);
      record.comma_line = comma.line;
    }
  }
  current_result->diagnostics.push_back(std::move(record));
}

// The outermost place of a line: the call in the main program or an
// include that its expansion started from, or its own place.
void OuterPlace(const SourcePlace& origin, int expansion, WordPlace* word) {
  word->outer_file = origin.file;
  word->outer_line = origin.line;
  for (int at = expansion; at >= 0; at = ExpansionAt(at).outer) {
    word->outer_file = ExpansionAt(at).call.file;
    word->outer_line = ExpansionAt(at).call.line;
  }
}

std::vector<WordPlace> PlacesOfWords() {
  std::vector<WordPlace> places;
  Makro& main = MakroNamed(kMainName);
  for (int b = 0; b < main.LenghtBlockListe(); ++b) {
    Block& block = main.GetBlock(b);
    const BlockKind kind = ClassifyKind(block.GetArt());
    if (kind != BlockKind::kProgram && kind != BlockKind::kData) continue;
    Liste<ProgZeile>& lines = block.GetProgZeileListe();
    for (int i = 0; i < lines.anzahl; ++i) {
      const SourcePlace& origin = lines[i].GetOrigin();
      WordPlace word;
      word.address = static_cast<std::uint32_t>(block.GetAdresse() + i);
      word.file = origin.file;
      word.line = origin.line;
      OuterPlace(origin, block.GetExpansion(), &word);
      places.push_back(word);
    }
  }
  return places;
}

// Every table of the assembler as before the first run, its memory given back.
void ForgetEverything() {
  ResetScanner();
  makros.dest();
  ForgetMakroIndex();
  ForgetProgramSizes();
  ForgetCommaOperands();
  ForgetExpansions();
  ForgetIncludeDirectories();
  SetMainSourceName("");
  ReleaseTextStores();
}

// The switches and hooks of the command line, set for one assembly and
// set back when it ends, however it ends.
class AssemblySetting {
 public:
  AssemblySetting(const AssemblyOptions& options, AssemblyResult* result, MemoryStream& out,
                  MemoryStream& err) {
    current_options = &options;
    current_result = result;
    verbose = options.verbose;
    located = options.located;
    warning = options.warnings;
    for (const std::string& directory : options.include_directories)
      AddIncludeDirectory(directory.c_str());
    SetSourceOpener(OpenForAssembly);
    SetDiagnosticSink(RecordDiagnostic);
    SetDiagnosticsPrinted(options.print_diagnostics);
    SetMessageStreams(out.Stream(), err.Stream());
    SetOutOfMemoryEndsRun(true);
  }
  ~AssemblySetting() {
    SetOutOfMemoryEndsRun(false);
    SetMessageStreams(nullptr, nullptr);
    SetDiagnosticsPrinted(true);
    SetDiagnosticSink(nullptr);
    SetSourceOpener(nullptr);
    verbose = located = warning = 0;
    current_options = nullptr;
    current_result = nullptr;
  }
  AssemblySetting(const AssemblySetting&) = delete;
  AssemblySetting& operator=(const AssemblySetting&) = delete;
};

struct Streams {
  MemoryStream out, err, code, dump, labels;
  bool Open() { return out && err && code && dump && labels; }
};

// Runs the phases; the status morwen would end with.
int RunInMemory(const std::string& main_path, const AssemblyOptions& options, Streams& streams,
                AssemblyResult* result) {
  std::FILE* input = OpenForAssembly(main_path.c_str());
  if (!input || IsOpenFolder(input)) {
    if (input) std::fclose(input);
    std::fprintf(MessageErr(), msg::kCannotOpen, main_path.c_str());
    return kExitFileFailure;
  }
  PhaseOutputs outputs;
  outputs.code = streams.code.Stream();
  outputs.code_name = "";
  if (options.dump) outputs.dump = streams.dump.Stream(), outputs.dump_name = "";
  if (options.labels) outputs.labels = streams.labels.Stream(), outputs.label_name = "";
  int status = kExitComplete;
  try {
    RunPhases(input, main_path.c_str(), outputs);
    result->places = PlacesOfWords();
    if (verbose) f_verbose(kProgressFinished, "", 0);
  } catch (const RunEnded& ended) {
    status = ended.status;
  } catch (const std::bad_alloc&) {
    std::fputs(msg::kOutOfMemory, MessageErr());
    status = kExitOutOfMemory;
  }
  std::fclose(input);
  for (int file = 0; file < SourceFileCount(); ++file) result->files.push_back(SourceFileName(file));
  return status;
}

}  // namespace

AssemblyResult Assemble(const std::string& main_path, const AssemblyOptions& options) {
  static std::mutex one_at_a_time;
  const std::lock_guard<std::mutex> lock(one_at_a_time);
  AssemblyResult result;
  Streams streams;
  if (!streams.Open()) {
    result.status = kExitOutOfMemory;
    result.err = msg::kOutOfMemory;
    return result;
  }
  ForgetEverything();
  {
    const AssemblySetting setting(options, &result, streams.out, streams.err);
    result.status = RunInMemory(main_path, options, streams, &result);
    ForgetEverything();
  }
  result.out = streams.out.Take();
  result.err = streams.err.Take();
  // A run that ends early leaves the code file empty, as morwen does.
  result.code = result.Complete() ? streams.code.Take() : std::string();
  result.dump = streams.dump.Take();
  result.labels = streams.labels.Take();
  if (!result.Complete()) result.places.clear();
  return result;
}

}  // namespace morwen
