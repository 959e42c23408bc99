// One program as the editor features see it: a main source scanned with
// every include it reaches, each word tied to the label, constant, macro
// or file it names.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "source_scan.h"
#include "text_position.h"
#include "workspace.h"

namespace lsp {

enum class SymbolKind { kLabel, kConstant, kMacro, kFile };

struct Symbol {
  SymbolKind kind = SymbolKind::kLabel;
  std::string name;          ///< the key: cut to the name width; for a file its path
  std::int32_t scope = -1;   ///< the macro (its name token) a label belongs to, -1: MAIN
  std::vector<std::int32_t> definitions;  ///< tokens, in source order
  std::vector<std::int32_t> uses;
};

/// Files larger than this are assembled but not analysed word by word.
constexpr std::size_t kAnalysisLimit = std::size_t{16} << 20;

class ProgramView {
 public:
  /// Scans the program whose main source is `main_path`.
  ProgramView(const Workspace& workspace, const std::string& main_path);

  const ProgramScan& Scan() const { return scan_; }
  const std::string& PathOf(int file) const { return paths_[static_cast<std::size_t>(file)]; }
  /// The file index of a path, or -1 when the program does not read it.
  int FileOf(const std::string& path) const;
  int FileCount() const { return static_cast<int>(paths_.size()); }
  const LineIndex& Lines(int file) const { return *lines_[static_cast<std::size_t>(file)]; }
  bool Analysed() const { return analysed_; }

  /// The token at a protocol position in a file (one that covers it, or
  /// ends right before it), or -1.
  std::int32_t TokenAt(int file, Position position) const;
  /// The tokens of a file in text order, each place once.
  const std::vector<std::int32_t>& TokensOf(int file) const {
    return by_file_[static_cast<std::size_t>(file)];
  }
  const Token& TokenNumber(std::int32_t token) const {
    return scan_.tokens[static_cast<std::size_t>(token)];
  }
  std::string TextOf(std::int32_t token) const { return scan_.TextOf(TokenNumber(token)); }
  Location LocationOf(std::int32_t token) const;

  /// The symbol a token defines or names, or -1.
  std::int32_t SymbolOf(std::int32_t token) const;
  const std::vector<Symbol>& Symbols() const { return symbols_; }
  const Symbol& SymbolNumber(std::int32_t symbol) const {
    return symbols_[static_cast<std::size_t>(symbol)];
  }
  /// The label or constant `name` as a word in `scope` finds it: the
  /// macro's own, else MAIN's; -1 when none.
  std::int32_t FindValueSymbol(const std::string& name, std::int32_t scope) const;
  std::int32_t FindMacroSymbol(const std::string& name) const;
  /// The file an include token reads, or -1.
  int IncludedFile(std::int32_t token) const;

 private:
  void BuildSymbols();
  std::int32_t SymbolFor(SymbolKind kind, const std::string& name, std::int32_t scope);

  ProgramScan scan_;
  std::vector<std::string> paths_;
  std::vector<std::shared_ptr<const std::string>> texts_;
  std::vector<std::unique_ptr<LineIndex>> lines_;
  std::vector<std::vector<std::int32_t>> by_file_;
  std::vector<std::int32_t> symbol_of_token_;
  std::vector<int> include_target_;  // per token: the file an include reads
  std::vector<Symbol> symbols_;
  struct ScopedNameHash {
    std::size_t operator()(const std::pair<std::int32_t, std::string>& key) const {
      return std::hash<std::string>()(key.second) ^ (static_cast<std::size_t>(key.first) * 0x9E3779B97F4A7C15ull);
    }
  };
  // Hashed, not ordered: a long program has a hundred thousand names.
  std::unordered_map<std::pair<std::int32_t, std::string>, std::int32_t, ScopedNameHash> value_index_;  // (scope, key)
  std::unordered_map<std::string, std::int32_t> macro_index_;
  bool analysed_ = true;
};

}  // namespace lsp
