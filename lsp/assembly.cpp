#include "assembly.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "label_list.h"
#include "library/assemble.h"
#include "lsp_texts.h"

namespace lsp {

namespace {

constexpr std::size_t kReadLimit = std::size_t{256} << 20;

// Calls `take` with each line of `text`, without its line end.
template <typename Take>
void ForEachLine(const std::string& text, Take take) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    take(line);
  }
}

std::string Formatted(const char* format, const std::string& text) {
  std::vector<char> buffer(std::strlen(format) + text.size() + 1);
  std::snprintf(buffer.data(), buffer.size(), format, text.c_str());
  return buffer.data();
}

bool IsRelative(const std::string& path) { return path.empty() || path[0] != '/'; }

std::string DirectoryPart(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Every name written after "#include" or "#INCLUDE" in a text, wherever it
// stands: more than the assembler reads (one in a comment, say) does no harm.
std::vector<std::string> IncludeNamesIn(const std::string& text) {
  std::vector<std::string> names;
  for (std::size_t at = text.find('#'); at != std::string::npos; at = text.find('#', at + 1)) {
    if (text.compare(at, 8, "#include") != 0 && text.compare(at, 8, "#INCLUDE") != 0) continue;
    std::size_t start = text.find_first_not_of(" \t", at + 8);
    if (start == std::string::npos) break;
    std::size_t end = text.find_first_of(" \t\r\n*:", start);
    if (end == std::string::npos) end = text.size();
    if (end > start) names.push_back(text.substr(start, end - start));
  }
  return names;
}

// The texts the assembly reads instead of files: every open document by its
// path, and every include that the assembler opens by a relative name (as
// written, or beside an include opened so), for which the name is taken
// from the root, not from the server's own working folder.
std::vector<morwen::SourceText> TextsFor(const Workspace& workspace, const std::string& main) {
  std::vector<morwen::SourceText> texts;
  for (const std::string& path : workspace.OpenPaths()) texts.push_back({path, *workspace.OpenText(path)});
  std::vector<std::pair<std::string, std::string>> to_read = {{main, main}};  // (path, name it is opened by)
  std::set<std::string> seen = {main}, given;
  auto names = [&](const std::string& candidate, const std::string& path) {
    return AbsolutePath(workspace.Root(), candidate) == path;
  };
  while (!to_read.empty()) {
    const auto file = to_read.back();
    to_read.pop_back();
    auto text = workspace.Read(file.first, kReadLimit);
    if (!text) continue;
    for (const std::string& name : IncludeNamesIn(*text)) {
      const std::string target = workspace.FindInclude(name, file.first);
      if (target.empty()) continue;
      std::string opened = target;  // found in an -I folder
      if (names(name, target)) opened = name;
      else if (IsRelative(name) && names(DirectoryPart(file.second) + name, target)) opened = DirectoryPart(file.second) + name;
      if (IsRelative(opened) && given.insert(opened).second)
        if (auto included = workspace.Read(target, kReadLimit)) texts.push_back({opened, *included});
      if (seen.insert(target).second) to_read.push_back({target, opened});
    }
  }
  return texts;
}

AssemblerDiagnostic FromRecord(const morwen::Diagnostic& record, const std::string& root, const std::string& main) {
  AssemblerDiagnostic diagnostic;
  diagnostic.path = record.file.empty() ? main : AbsolutePath(root, record.file);
  diagnostic.line = static_cast<int>(record.line);
  diagnostic.warning = record.kind == morwen::Diagnostic::Kind::kWarning;
  diagnostic.number = record.number;
  diagnostic.message = record.text;
  for (const morwen::CallPlace& call : record.calls)
    diagnostic.notes.push_back({AbsolutePath(root, call.file), static_cast<int>(call.line),
                                Formatted(texts::kNoteExpansion, call.macro), call.macro});
  if (record.comma_line > 0)
    diagnostic.notes.push_back({AbsolutePath(root, record.comma_file), static_cast<int>(record.comma_line),
                                texts::kNoteComma, std::string()});
  return diagnostic;
}

}  // namespace

std::map<std::string, std::uint32_t> ParseLabelList(const std::string& text) {
  namespace list = dlx::label_list;
  std::map<std::string, std::uint32_t> labels;
  ForEachLine(text, [&](const std::string& line) {
    std::string_view address, name;
    if (!list::SplitLine(line, address, name)) return;
    // Entries whose address lacks the prefix are passed over. What follows the prefix is read as
    // hexadecimal, and a name listed twice keeps its last value.
    if (address.compare(0, sizeof list::kAddressPrefix - 1, list::kAddressPrefix) != 0) return;
    const std::string digits(address.substr(sizeof list::kAddressPrefix - 1));
    labels[std::string(name)] = static_cast<std::uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
  });
  return labels;
}

AssemblyResult Assemble(const Workspace& workspace, const std::string& main) {
  const std::string root = workspace.Root().empty() ? FolderOf(main) : workspace.Root();
  morwen::AssemblyOptions options;
  options.warnings = true;
  options.labels = true;
  // The records are what the server reads: the printed lines would only
  // cost their formatting.
  options.print_diagnostics = false;
  for (const std::string& folder : workspace.IncludeFolders())
    options.include_directories.push_back(AbsolutePath(root, folder));
  options.texts = TextsFor(workspace, main);
  // A name relative to the server's own working folder is none of the program's.
  options.may_read = [](const std::string& path) { return !IsRelative(path); };
  morwen::AssemblyResult run = morwen::Assemble(main, options);
  AssemblyResult result;
  result.exit_status = run.status;
  result.addresses = ParseLabelList(run.labels);
  bool any_error = false;
  result.diagnostics.reserve(run.diagnostics.size());
  for (const morwen::Diagnostic& record : run.diagnostics) {
    result.diagnostics.push_back(FromRecord(record, root, main));
    any_error = any_error || record.kind == morwen::Diagnostic::Kind::kError;
  }
  if (!run.Complete() && !any_error) {
    // Ended without a numbered error (a source that cannot be read, no
    // memory left): what the assembler said, on the main source.
    AssemblerDiagnostic stopped;
    stopped.path = main;
    std::string said = run.err.substr(0, run.err.find('\n'));
    stopped.message = said.empty() ? Formatted(texts::kAssemblyEnded, std::to_string(run.status)) : said;
    result.diagnostics.push_back(stopped);
  }
  return result;
}

}  // namespace lsp
