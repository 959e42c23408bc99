#include "assembly.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "label_list.h"
#include "library/assemble.h"
#include "lsp_texts.h"

namespace lsp {

namespace {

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

// The texts the assembly reads instead of files: every open document by its
// path, and every include that the assembler opens by a relative name (as
// written, or beside an include opened so), for which the name is taken
// from the root, not from the server's own working folder.
std::vector<morwen::SourceText> TextsFor(const Workspace& workspace, const ProgramView& view) {
  std::vector<morwen::SourceText> texts;
  for (const std::string& path : workspace.OpenPaths()) texts.push_back({path, *workspace.OpenText(path)});
  std::vector<std::string> opened_as(static_cast<std::size_t>(view.FileCount()));
  opened_as[0] = view.PathOf(0);
  std::map<std::string, bool> given;
  for (std::int32_t token = 0; token < static_cast<std::int32_t>(view.Scan().tokens.size()); ++token) {
    const int target = view.IncludedFile(token);
    if (target < 0) continue;
    const std::string name = view.TextOf(token);
    const std::string& including = opened_as[static_cast<std::size_t>(view.TokenNumber(token).file)];
    auto names_target = [&](const std::string& candidate) {
      return AbsolutePath(workspace.Root(), candidate) == view.PathOf(target);
    };
    std::string as_opened = view.PathOf(target);  // found in an -I folder
    if (names_target(name)) as_opened = name;
    else if (IsRelative(name) && names_target(DirectoryPart(including) + name)) as_opened = DirectoryPart(including) + name;
    if (opened_as[static_cast<std::size_t>(target)].empty()) opened_as[static_cast<std::size_t>(target)] = as_opened;
    if (!IsRelative(as_opened) || given[as_opened]) continue;
    given[as_opened] = true;
    auto text = workspace.Read(view.PathOf(target), std::size_t{256} << 20);
    if (text) texts.push_back({as_opened, *text});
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
    if (address.compare(0, sizeof list::kAddressPrefix - 1, list::kAddressPrefix) != 0) return;
    const std::string digits(address.substr(sizeof list::kAddressPrefix - 1));
    labels[std::string(name)] = static_cast<std::uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
  });
  return labels;
}

AssemblyResult Assemble(const Workspace& workspace, const ProgramView& view) {
  const std::string main = view.PathOf(0);
  const std::string root = workspace.Root().empty() ? FolderOf(main) : workspace.Root();
  morwen::AssemblyOptions options;
  options.located = true;
  options.warnings = true;
  options.labels = true;
  for (const std::string& folder : workspace.IncludeFolders())
    options.include_directories.push_back(AbsolutePath(root, folder));
  options.texts = TextsFor(workspace, view);
  // A name relative to the server's own working folder is none of the program's.
  options.may_read = [](const std::string& path) { return !IsRelative(path); };
  morwen::AssemblyResult run = morwen::Assemble(main, options);
  AssemblyResult result;
  result.exit_status = run.status;
  result.addresses = ParseLabelList(run.labels);
  bool any_error = false;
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
