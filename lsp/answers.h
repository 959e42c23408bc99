// The answers of the language server, as plain values: each takes a view of
// the program and a place in one of its files. The protocol layer turns
// them into messages; tests call them directly.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "program_view.h"
#include "text_position.h"

namespace lsp {

/// Label addresses of the last assembly ("NAME", "MACRO/NAME").
using AddressTable = std::map<std::string, std::uint32_t>;

std::vector<Location> Definition(const ProgramView& view, const std::string& path, Position at);
std::vector<Location> References(const ProgramView& view, const std::string& path, Position at,
                                 bool with_definitions);

struct Highlight {
  Range range;
  bool write = false;  ///< a definition
  bool operator==(const Highlight& o) const { return range == o.range && write == o.write; }
};
std::vector<Highlight> DocumentHighlight(const ProgramView& view, const std::string& path, Position at);

/// Symbol kinds as the protocol numbers them.
enum OutlineKind : int { kOutlineFunction = 12, kOutlineConstant = 14, kOutlineKey = 20 };

struct OutlineSymbol {
  std::string name;
  int kind = kOutlineKey;
  std::string detail;
  Range range;      ///< the whole definition (a macro: its MA to its ME line)
  Range selection;  ///< the name
  std::vector<OutlineSymbol> children;  ///< a macro's labels and constants
};
std::vector<OutlineSymbol> DocumentSymbols(const ProgramView& view, const std::string& path);

struct HoverAnswer {
  bool found = false;
  std::string markdown;
  Range range;
};
HoverAnswer Hover(const ProgramView& view, const std::string& path, Position at,
                  const AddressTable& addresses, const std::string& root);

/// Completion item kinds as the protocol numbers them.
enum CompletionKind : int {
  kCompletionFunction = 3,
  kCompletionVariable = 6,
  kCompletionKeyword = 14,
  kCompletionReference = 18,
  kCompletionConstant = 21,
};
struct CompletionItem {
  std::string label;
  int kind = kCompletionKeyword;
  std::string detail;
};
struct CompletionAnswer {
  std::vector<CompletionItem> items;
  bool incomplete = false;  ///< more would fit the typed prefix than are given
};
/// At most this many items are given; typing on narrows them.
constexpr std::size_t kCompletionLimit = 100;
/// The items whose label begins (in any letter case) with the word typed
/// before the place.
CompletionAnswer Completion(const ProgramView& view, const std::string& path, Position at);

struct SignatureAnswer {
  bool found = false;
  std::string label;                    ///< "ADDI Rd Rs imm", "SET $1 $2"
  std::vector<std::string> parameters;  ///< each a part of the label
  /// Where each parameter stands in the label, in UTF-16 units as the
  /// protocol counts: [start, end).
  std::vector<std::pair<int, int>> parameter_spans;
  std::string documentation;
  int active_parameter = 0;
};
SignatureAnswer SignatureHelp(const ProgramView& view, const std::string& path, Position at);

struct TextEdit {
  Range range;
  std::string new_text;
  bool operator==(const TextEdit& o) const { return range == o.range && new_text == o.new_text; }
};
struct RenameAnswer {
  bool ok = false;
  std::string refusal;  ///< why not, when not ok
  std::map<std::string, std::vector<TextEdit>> edits;  ///< by path
};
RenameAnswer Rename(const ProgramView& view, const std::string& path, Position at,
                    const std::string& new_name);

/// The legend of the semantic tokens: the token classes of the grammars.
const std::vector<std::string>& SemanticTokenTypes();
const std::vector<std::string>& SemanticTokenModifiers();
/// The protocol's relative encoding: five numbers per token. A token that
/// overlaps the one before it (a word read twice) is left out unless the
/// client takes overlapping tokens.
std::vector<std::uint32_t> SemanticTokens(const ProgramView& view, const std::string& path,
                                          bool overlapping_allowed = false);

/// The range of a diagnostic at a 1-based line: over the word the message
/// quotes when the line holds it, else over the line's first statement
/// word, else the whole line.
Range DiagnosticRange(const LineIndex& lines, int line, const std::string& message);

}  // namespace lsp
