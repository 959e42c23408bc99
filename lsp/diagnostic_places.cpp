/*
 * Adds copies of diagnostics at places the reader can see. Each copy is moved first from a macro's
 * body to the outermost call, then from file to including file until an open one is reached. The
 * message gains a prefix text at each move, and the inner place becomes the copy's only note. The
 * originals stay in the list unchanged.
 */
#include "diagnostic_places.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "lsp_texts.h"

namespace lsp {

namespace {

std::string Formatted(const char* format, const std::string& a, const std::string& b) {
  std::vector<char> buffer(std::strlen(format) + a.size() + b.size() + 1);
  std::snprintf(buffer.data(), buffer.size(), format, a.c_str(), b.c_str());
  return buffer.data();
}

// The diagnostic moved out of the macro calls and the files not open, or
// false when it stands where the reader looks already.
bool MoveOutwards(const AssemblerDiagnostic& inner, const ProgramView& view, const Workspace& workspace,
                  const std::map<int, std::int32_t>& include_of, AssemblerDiagnostic* outer) {
  *outer = inner;
  outer->notes.clear();
  bool moved = false;
  const DiagnosticNote* outermost_call = nullptr;
  // Calls are listed innermost first, so the last note with a macro is the outermost call; the
  // note of a comma has no macro and is passed over.
  for (const DiagnosticNote& note : inner.notes)
    if (!note.macro.empty()) outermost_call = &note;
  if (outermost_call) {
    outer->path = outermost_call->path;
    outer->line = outermost_call->line;
    outer->message = Formatted(texts::kInExpansion, outermost_call->macro, outer->message);
    moved = true;
  }
  // An error in a closed file, included by a second closed file that an open one includes, takes
  // two steps. The bound on steps ends the walk where files include each other in a circle.
  for (int steps = 0; steps < view.FileCount() && !workspace.IsOpen(outer->path); ++steps) {
    auto include = include_of.find(view.FileOf(outer->path));
    if (include == include_of.end()) break;
    const Token& token = view.TokenNumber(include->second);
    outer->message = Formatted(texts::kInIncludedFile, view.TextOf(include->second), outer->message);
    outer->path = view.PathOf(token.file);
    // Token lines count from 0, diagnostic lines from 1.
    outer->line = token.line + 1;
    moved = true;
  }
  if (!moved) return false;
  outer->notes.push_back({inner.path, inner.line, inner.message, std::string()});
  return true;
}

}  // namespace

bool NeedsOuterPlaces(const std::vector<AssemblerDiagnostic>& diagnostics, const Workspace& workspace) {
  for (const AssemblerDiagnostic& diagnostic : diagnostics) {
    if (!workspace.IsOpen(diagnostic.path)) return true;
    for (const DiagnosticNote& note : diagnostic.notes)
      if (!note.macro.empty()) return true;
  }
  return false;
}

void AddOuterPlaces(std::vector<AssemblerDiagnostic>& diagnostics, const ProgramView& view,
                    const Workspace& workspace) {
  // Each file's first #include line, by the file it reads.
  std::map<int, std::int32_t> include_of;
  for (std::int32_t token = 0; token < static_cast<std::int32_t>(view.Scan().tokens.size()); ++token) {
    const int target = view.IncludedFile(token);
    if (target >= 0 && target != view.TokenNumber(token).file) include_of.emplace(target, token);
  }
  // The count is taken before copies are appended, so that copies are not moved outwards again.
  const std::size_t count = diagnostics.size();
  for (std::size_t i = 0; i < count; ++i) {
    AssemblerDiagnostic outer;
    if (MoveOutwards(diagnostics[i], view, workspace, include_of, &outer)) diagnostics.push_back(std::move(outer));
  }
}

}  // namespace lsp
