/*
 * Scans a main source with the includes it reaches and answers questions about places and names in
 * it. The constructor does all the work, in a fixed order: it scans, notes which file each include
 * reads, sorts the tokens by file and text position, and ties names to symbols last, since that
 * step needs the include targets. After that nothing changes, and the lookups only read. Files,
 * tokens and symbols are known by their index in lists, and a lookup that finds nothing gives -1.
 */
#include "program_view.h"

#include <algorithm>
#include <map>

namespace lsp {

ProgramView::ProgramView(const Workspace& workspace, const std::string& main_path) {
  // Registers a file in paths_, texts_, lines_ and the scan together; the index it returns must
  // mean the same file in all four. A text that cannot be read counts as empty but still gets an
  // index, so a second include of it finds it by path.
  auto add = [&](const std::string& path, std::shared_ptr<const std::string> text) {
    paths_.push_back(path);
    if (!text) text = std::make_shared<const std::string>();
    // The reads ask for 16777217 bytes, one beyond the limit, so a text of exactly 16777216 bytes
    // is told from a longer one and still analysed.
    if (text->size() > kAnalysisLimit) {
      analysed_ = false;
      text = std::make_shared<const std::string>();
    }
    // The scan gets a bare pointer to the string, so texts_ must share its ownership for as long
    // as the view lives.
    texts_.push_back(text);
    lines_.push_back(std::make_unique<LineIndex>(*texts_.back()));
    scan_.AddFile(texts_.back().get());
    return static_cast<int>(paths_.size()) - 1;
  };
  add(main_path, workspace.Read(main_path, kAnalysisLimit + 1));
  // Gathered aside because the number of tokens is not known until the scan is over; only the
  // token index in the key is read afterwards.
  std::map<std::pair<std::int32_t, std::size_t>, int> targets;  // (including file, token count)
  scan_.Run([&](const IncludeRequest& request) {
    std::string found = workspace.FindInclude(request.name, PathOf(request.file));
    int file = found.empty() ? -1 : FileOf(found);
    if (!found.empty() && file < 0) file = add(found, workspace.Read(found, kAnalysisLimit + 1));
    // The include's name is the token added last.
    targets[{request.file, scan_.tokens.size() - 1}] = file;
    return file;
  });
  include_target_.assign(scan_.tokens.size(), -1);
  for (const auto& entry : targets) include_target_[entry.first.second] = entry.second;

  by_file_.resize(paths_.size());
  for (std::size_t i = 0; i < scan_.tokens.size(); ++i)
    by_file_[static_cast<std::size_t>(scan_.tokens[i].file)].push_back(static_cast<std::int32_t>(i));
  // A file included twice is scanned twice, so its tokens run through the text again: offsets 0,
  // 8, 0, 8 become 0, 0, 8, 8 and then 0, 8. Equal offsets sort by token index, so the token of
  // the first pass is the one kept.
  for (auto& list : by_file_) {
    auto before = [&](std::int32_t a, std::int32_t b) {
      const Token& x = TokenNumber(a);
      const Token& y = TokenNumber(b);
      return x.offset != y.offset ? x.offset < y.offset : a < b;
    };
    // A file read once is in text order already.
    if (!std::is_sorted(list.begin(), list.end(), before)) std::stable_sort(list.begin(), list.end(), before);
    list.erase(std::unique(list.begin(), list.end(),
                           [&](std::int32_t a, std::int32_t b) {
                             return TokenNumber(a).offset == TokenNumber(b).offset &&
                                    TokenNumber(a).kind == TokenNumber(b).kind;
                           }),
               list.end());
  }
  BuildSymbols();
}

int ProgramView::FileOf(const std::string& path) const {
  for (std::size_t i = 0; i < paths_.size(); ++i)
    if (paths_[i] == path) return static_cast<int>(i);
  return -1;
}

int ProgramView::IncludedFile(std::int32_t token) const {
  if (token < 0 || static_cast<std::size_t>(token) >= include_target_.size()) return -1;
  return include_target_[static_cast<std::size_t>(token)];
}

std::int32_t ProgramView::TokenAt(int file, Position position) const {
  if (file < 0 || file >= static_cast<int>(by_file_.size())) return -1;
  const LineIndex& lines = Lines(file);
  if (position.line < 0 || position.line >= lines.LineCount()) return -1;
  const int column = lines.ByteColumn(position.line, position.character);
  std::int32_t touching = -1;
  const std::vector<std::int32_t>& tokens = by_file_[static_cast<std::size_t>(file)];
  // In text order the lines never go down: the line's first token is found by halving.
  auto first = std::lower_bound(tokens.begin(), tokens.end(), position.line,
                                [&](std::int32_t token, int line) { return TokenNumber(token).line < line; });
  // A position between two touching words belongs to the right one. With a token at columns 3 to
  // 6, column 7 only marks it as touching, and the loop goes on in case another token starts at 7.
  for (auto it = first; it != tokens.end(); ++it) {
    const std::int32_t token = *it;
    const Token& t = TokenNumber(token);
    if (t.line > position.line) break;
    if (t.kind == TokenKind::kError) continue;
    const int end = t.column + static_cast<int>(t.length);
    if (column >= t.column && column < end) return token;
    if (column == end) touching = token;
  }
  return touching;
}

Location ProgramView::LocationOf(std::int32_t token) const {
  const Token& t = TokenNumber(token);
  const LineIndex& lines = Lines(t.file);
  Location location;
  location.path = PathOf(t.file);
  location.range.start = {t.line, lines.Utf16Column(t.line, t.column)};
  location.range.end = {t.line, lines.Utf16Column(t.line, t.column + static_cast<int>(t.length))};
  return location;
}

std::int32_t ProgramView::SymbolOf(std::int32_t token) const {
  if (token < 0 || static_cast<std::size_t>(token) >= symbol_of_token_.size()) return -1;
  return symbol_of_token_[static_cast<std::size_t>(token)];
}

// Appends without looking for an equal symbol; the caller checks its index first. The list may
// move as it grows, so callers keep the number and not a reference.
std::int32_t ProgramView::SymbolFor(SymbolKind kind, const std::string& name, std::int32_t scope) {
  Symbol symbol;
  symbol.kind = kind;
  symbol.name = name;
  symbol.scope = scope;
  symbols_.push_back(symbol);
  return static_cast<std::int32_t>(symbols_.size() - 1);
}

std::int32_t ProgramView::FindValueSymbol(const std::string& name, std::int32_t scope) const {
  const std::string key = NameKey(name);
  auto own = value_index_.find({scope, key});
  if (own != value_index_.end()) return own->second;
  auto main = value_index_.find({-1, key});
  return main != value_index_.end() ? main->second : -1;
}

std::int32_t ProgramView::FindMacroSymbol(const std::string& name) const {
  auto found = macro_index_.find(NameKey(name));
  return found != macro_index_.end() ? found->second : -1;
}

void ProgramView::BuildSymbols() {
  const std::vector<Token>& tokens = scan_.tokens;
  symbol_of_token_.assign(tokens.size(), -1);
  value_index_.reserve(tokens.size() / 4);
  auto& values = value_index_;
  auto& macros = macro_index_;
  std::map<std::string, std::int32_t> files;
  // Definitions first: a label may be used before the line that defines it.
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    const bool defines = t.kind == TokenKind::kLabelDefinition || t.kind == TokenKind::kConstantDefinition ||
                         t.kind == TokenKind::kMacroDefinition;
    if (!defines) continue;
    const std::string key = NameKey(scan_.TextOf(t));
    std::int32_t symbol = -1;
    if (t.kind == TokenKind::kLabelDefinition || t.kind == TokenKind::kConstantDefinition) {
      auto found = values.find({t.scope, key});
      // The first definition in a scope makes the symbol and settles its kind. A later one of the
      // same key, label or constant, joins it, so one symbol can have several definitions.
      if (found == values.end()) {
        symbol = SymbolFor(t.kind == TokenKind::kLabelDefinition ? SymbolKind::kLabel
                                                                 : SymbolKind::kConstant,
                           key, t.scope);
        values[{t.scope, key}] = symbol;
      } else {
        symbol = found->second;
      }
    } else if (t.kind == TokenKind::kMacroDefinition) {
      auto found = macros.find(key);
      symbol = found != macros.end() ? found->second : (macros[key] = SymbolFor(SymbolKind::kMacro, key, -1));
    } else {
      continue;
    }
    symbol_of_token_[i] = symbol;
    std::vector<std::int32_t>& definitions = symbols_[static_cast<std::size_t>(symbol)].definitions;
    if (std::find(definitions.begin(), definitions.end(), static_cast<std::int32_t>(i)) == definitions.end())
      definitions.push_back(static_cast<std::int32_t>(i));
  }
  // The second pass ties uses, now that every definition is known. A name that matches none keeps
  // the -1 it was given at the start.
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    std::int32_t symbol = -1;
    if (t.kind == TokenKind::kNameUse) {
      const std::string key = NameKey(scan_.TextOf(t));
      auto own = values.find({t.scope, key});
      if (own != values.end()) symbol = own->second;
      else if (t.scope >= 0 && values.count({-1, key})) symbol = values.at({-1, key});
    } else if (t.kind == TokenKind::kMacroCall) {
      auto found = macros.find(NameKey(scan_.TextOf(t)));
      if (found != macros.end()) symbol = found->second;
    } else if (t.kind == TokenKind::kIncludeName) {
      // Keyed by path, so all includes of one file share a symbol; it has uses but no definitions.
      int file = include_target_[i];
      if (file >= 0) {
        auto found = files.find(PathOf(file));
        symbol = found != files.end() ? found->second
                                      : (files[PathOf(file)] = SymbolFor(SymbolKind::kFile, PathOf(file), -1));
      }
    } else {
      continue;
    }
    if (symbol < 0) continue;
    symbol_of_token_[i] = symbol;
    symbols_[static_cast<std::size_t>(symbol)].uses.push_back(static_cast<std::int32_t>(i));
  }
}

}  // namespace lsp
