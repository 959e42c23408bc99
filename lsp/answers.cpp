/*
 * Answers editor requests about an assembler program from a ProgramView. Definition, references,
 * highlights and renaming go the same way: path and place lead to a token, the token to its
 * symbol, and the symbol to its definition and use tokens, which become locations or edits.
 * Completion and signature help start instead from the last token before the place, found by
 * ScopeAt, since the word there may be unfinished. Files, tokens and symbols are passed as
 * numbers, a negative one meaning none. No state is kept between calls apart from the two constant
 * legend lists.
 */
#include "answers.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <set>

#include <strings.h>

#include "lsp_texts.h"

namespace lsp {

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// vsnprintf returns the length the whole text would have had, so the length is held to what the
// buffer took: a text of 2000 bytes comes back as its first 1023. A failed conversion gives an
// empty string.
std::string Format(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return std::string();
  return std::string(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
}

std::int32_t TokenAtPath(const ProgramView& view, const std::string& path, Position at, int* file) {
  *file = view.FileOf(path);
  return *file < 0 ? -1 : view.TokenAt(*file, at);
}

std::int32_t SymbolAt(const ProgramView& view, const std::string& path, Position at) {
  int file;
  return view.SymbolOf(TokenAtPath(view, path, at, &file));
}

// The symbol's tokens, each place once: definitions first.
std::vector<std::int32_t> TokensOfSymbol(const ProgramView& view, std::int32_t symbol, bool with_definitions) {
  const Symbol& s = view.SymbolNumber(symbol);
  std::vector<std::int32_t> tokens;
  std::set<std::pair<int, std::uint32_t>> seen;
  // The key is file and offset, not the token number, so that two tokens read from one place in
  // the source count once. As definitions are taken first, a use at the place of a definition is
  // the one dropped.
  auto take = [&](std::int32_t token) {
    const Token& t = view.TokenNumber(token);
    if (seen.insert({t.file, t.offset}).second) tokens.push_back(token);
  };
  if (with_definitions)
    for (std::int32_t token : s.definitions) take(token);
  for (std::int32_t token : s.uses) take(token);
  return tokens;
}

// The slash is part of the comparison: with root /w/p the path /w/p/a becomes a, while /w/pq/a
// stays whole.
std::string ShownPath(const std::string& path, const std::string& root) {
  if (root != "/" && path.compare(0, root.size() + 1, root + "/") == 0) return path.substr(root.size() + 1);
  return path;
}

// A scope is the number of the token that names the macro in its definition, so the name is read
// back from there.
std::string MacroNameOfScope(const ProgramView& view, std::int32_t scope) {
  return scope < 0 ? std::string() : NameKey(view.TextOf(scope));
}

const MacroSeen* MacroOf(const ProgramView& view, const std::string& name) {
  const std::string key = NameKey(name);
  for (const MacroSeen& macro : view.Scan().macros)
    if (macro.name == key) return &macro;
  return nullptr;
}

// The header of a macro's definition as written: "MA NAME (n)".
std::string MacroHeader(const ProgramView& view, std::int32_t name_token) {
  const Token& t = view.TokenNumber(name_token);
  std::string line = view.Lines(t.file).Line(t.line);
  std::size_t comment = line.find('*');
  if (comment != std::string::npos) line.erase(comment);
  std::size_t first = line.find_first_not_of(" \t");
  std::size_t last = line.find_last_not_of(" \t");
  return first == std::string::npos ? line : line.substr(first, last - first + 1);
}

std::string DefinedAt(const ProgramView& view, const Symbol& symbol, const std::string& root) {
  if (symbol.definitions.empty()) return std::string();
  // Token lines count from 0 and the line shown counts from 1, hence the + 1 below.
  const Token& t = view.TokenNumber(symbol.definitions.back());
  return Format(texts::kHoverDefinedAt, ShownPath(view.PathOf(t.file), root).c_str(), t.line + 1);
}

HoverAnswer HoverValueSymbol(const ProgramView& view, const Symbol& symbol, const AddressTable& addresses,
                             const std::string& root) {
  HoverAnswer answer;
  answer.found = true;
  // A label of a macro has the macro's name in its table key: LOOP in macro WAIT is looked up as
  // WAIT/LOOP, a global LOOP as plain LOOP. Without the prefix a local label could show the
  // address of a global one. A name that the table lacks gets a text without a value.
  std::string key = symbol.name;
  if (symbol.scope >= 0) key = MacroNameOfScope(view, symbol.scope) + "/" + key;
  auto found = addresses.find(key);
  bool constant = symbol.kind == SymbolKind::kConstant;
  if (found != addresses.end())
    answer.markdown = Format(constant ? texts::kHoverConstant : texts::kHoverLabel, symbol.name.c_str(),
                             static_cast<unsigned long>(found->second));
  else
    answer.markdown = Format(constant ? texts::kHoverConstantNoValue : texts::kHoverLabelNoAddress,
                             symbol.name.c_str());
  std::string where = DefinedAt(view, symbol, root);
  if (!where.empty()) answer.markdown += "\n\n" + where;
  return answer;
}

HoverAnswer HoverNumber(const std::string& text) {
  HoverAnswer answer;
  std::uint32_t value = 0;
  if (!ReadsAsNumber(text, &value)) return answer;
  answer.found = true;
  // The low half is shown unsigned and signed: for 98304 (0x18000) the low 16 bits are 0x8000,
  // which gives 32768 and -32768.
  const long low = static_cast<long>(static_cast<std::int16_t>(value & 0xFFFFu));
  answer.markdown = Format(texts::kHoverNumber, text.c_str(), static_cast<unsigned long>(value),
                           static_cast<unsigned long>(value), static_cast<long>(static_cast<std::int32_t>(value)),
                           static_cast<unsigned long>(value & 0xFFFFu), low);
  return answer;
}

}  // namespace

std::vector<Location> Definition(const ProgramView& view, const std::string& path, Position at) {
  std::vector<Location> result;
  int file;
  std::int32_t token = TokenAtPath(view, path, at, &file);
  std::int32_t symbol = view.SymbolOf(token);
  if (symbol < 0) return result;
  const Symbol& s = view.SymbolNumber(symbol);
  // A file symbol has its path as its name, so the answer is built from that and not from a
  // token's place.
  if (s.kind == SymbolKind::kFile) {
    result.push_back(Location{s.name, Range{}});
    return result;
  }
  // Going through TokensOfSymbol leaves out definitions that repeat a place; the test then leaves
  // out the uses, which the list holds as well.
  for (std::int32_t definition : TokensOfSymbol(view, symbol, true))
    if (std::find(s.definitions.begin(), s.definitions.end(), definition) != s.definitions.end())
      result.push_back(view.LocationOf(definition));
  return result;
}

std::vector<Location> References(const ProgramView& view, const std::string& path, Position at,
                                 bool with_definitions) {
  std::vector<Location> result;
  std::int32_t symbol = SymbolAt(view, path, at);
  if (symbol < 0) return result;
  for (std::int32_t token : TokensOfSymbol(view, symbol, with_definitions))
    result.push_back(view.LocationOf(token));
  return result;
}

std::vector<Highlight> DocumentHighlight(const ProgramView& view, const std::string& path, Position at) {
  std::vector<Highlight> result;
  int file;
  std::int32_t symbol = view.SymbolOf(TokenAtPath(view, path, at, &file));
  if (symbol < 0) return result;
  const Symbol& s = view.SymbolNumber(symbol);
  for (std::int32_t token : TokensOfSymbol(view, symbol, true)) {
    // A highlight carries a range but no path, so places in other files must be left out.
    if (view.TokenNumber(token).file != file) continue;
    bool write = std::find(s.definitions.begin(), s.definitions.end(), token) != s.definitions.end();
    result.push_back(Highlight{view.LocationOf(token).range, write});
  }
  return result;
}

std::vector<OutlineSymbol> DocumentSymbols(const ProgramView& view, const std::string& path) {
  std::vector<OutlineSymbol> result;
  const int file = view.FileOf(path);
  if (file < 0) return result;
  // Holds indexes into the result, not pointers, because push_back may move the entries. The scope
  // of a token inside a macro is that macro's name token, so it finds the entry directly.
  std::map<std::int32_t, std::size_t> macro_entries;  // name token to its entry
  for (std::int32_t token : view.TokensOf(file)) {
    const Token& t = view.TokenNumber(token);
    const LineIndex& lines = view.Lines(file);
    // The end is turned from a byte count into UTF-16 units, in which the protocol counts.
    Range whole{{t.line, 0}, {t.line, lines.Utf16Column(t.line, static_cast<int>(lines.Line(t.line).size()))}};
    OutlineSymbol symbol;
    symbol.name = view.TextOf(token);
    symbol.selection = view.LocationOf(token).range;
    symbol.range = whole;
    if (t.kind == TokenKind::kMacroDefinition) {
      const MacroSeen* macro = MacroOf(view, symbol.name);
      symbol.kind = kOutlineFunction;
      symbol.detail = MacroHeader(view, token);
      (void)macro;
      macro_entries[token] = result.size();
      result.push_back(symbol);
    } else if (t.kind == TokenKind::kKeyword && t.scope >= 0 && macro_entries.count(t.scope) &&
               view.TextOf(token) == "ME") {
      // A macro's entry begins with the range of its first line only; the ME that closes it moves
      // the end. Without an ME the range stays at that one line.
      result[macro_entries[t.scope]].range.end = whole.end;
    } else if (t.kind == TokenKind::kLabelDefinition || t.kind == TokenKind::kConstantDefinition) {
      bool constant = t.kind == TokenKind::kConstantDefinition;
      symbol.kind = constant ? kOutlineConstant : kOutlineKey;
      symbol.detail = constant ? texts::kDetailConstant : texts::kDetailLabel;
      // A label or constant whose scope has no macro entry goes to the top level.
      auto macro = macro_entries.find(t.scope);
      if (macro != macro_entries.end()) result[macro->second].children.push_back(symbol);
      else result.push_back(symbol);
    }
  }
  return result;
}

HoverAnswer Hover(const ProgramView& view, const std::string& path, Position at,
                  const AddressTable& addresses, const std::string& root) {
  HoverAnswer answer;
  int file;
  std::int32_t token = TokenAtPath(view, path, at, &file);
  if (token < 0) return answer;
  const Token& t = view.TokenNumber(token);
  const std::string text = view.TextOf(token);
  std::int32_t symbol = view.SymbolOf(token);
  switch (t.kind) {
    case TokenKind::kMnemonic:
      if (const texts::InstructionRow* row = texts::FindInstructionRow(NameKey(text).c_str())) {
        answer.found = true;
        answer.markdown = Format(texts::kHoverInstruction, row->name, *row->operands ? " " : "", row->operands,
                                 row->does, row->form, row->bus_accesses);
      }
      break;
    case TokenKind::kLabelDefinition: case TokenKind::kConstantDefinition: case TokenKind::kNameUse:
      if (symbol >= 0) answer = HoverValueSymbol(view, view.SymbolNumber(symbol), addresses, root);
      break;
    case TokenKind::kMacroCall: case TokenKind::kMacroDefinition:
      if (symbol >= 0) {
        const Symbol& s = view.SymbolNumber(symbol);
        if (s.definitions.empty()) break;
        answer.found = true;
        answer.markdown = Format(texts::kHoverMacro, MacroHeader(view, s.definitions.front()).c_str()) +
                          "\n\n" + DefinedAt(view, s, root);
      }
      break;
    case TokenKind::kNumber: case TokenKind::kParameterCount:
      answer = HoverNumber(text);
      break;
    case TokenKind::kRegister: {
      unsigned long number = 0;
      ReadsAsNumber(text.substr(1), nullptr);
      std::uint32_t value = 0;
      ReadsAsNumber(text.substr(1), &value);
      number = value;
      answer.found = true;
      answer.markdown = Format(texts::kHoverRegister, static_cast<int>(number));
      break;
    }
    case TokenKind::kParameter:
      if (t.scope >= 0) {
        answer.found = true;
        // The one character after the $ is the number: $3 gives 3.
        answer.markdown = Format(texts::kHoverParameter, text[1] - '0', MacroNameOfScope(view, t.scope).c_str());
      }
      break;
    case TokenKind::kIncludeName: {
      int included = view.IncludedFile(token);
      if (included >= 0) {
        answer.found = true;
        answer.markdown = Format(texts::kHoverInclude, ShownPath(view.PathOf(included), root).c_str());
      }
      break;
    }
    default:
      break;
  }
  if (answer.found) answer.range = view.LocationOf(token).range;
  return answer;
}

namespace {

// The scope (macro definition) at a place: that of the nearest token before it.
std::int32_t ScopeAt(const ProgramView& view, int file, Position at, std::int32_t* before) {
  // Walks the file's tokens in order and stops at the first that starts at or after the place, so
  // a token that starts exactly there does not count as before it. The scope and the token before
  // are those of the last token passed, or -1 when there is none. Token columns are in bytes, so
  // the place's UTF-16 character is converted first.
  const LineIndex& lines = view.Lines(file);
  const int column = lines.ByteColumn(at.line, at.character);
  std::int32_t scope = -1;
  *before = -1;
  for (std::int32_t token : view.TokensOf(file)) {
    const Token& t = view.TokenNumber(token);
    if (t.line > at.line || (t.line == at.line && t.column >= column)) break;
    scope = t.scope;
    *before = token;
    // The ME keyword still stands in its macro; what follows does not.
    if (t.kind == TokenKind::kKeyword && view.TextOf(token) == "ME") scope = -1;
  }
  return scope;
}

}  // namespace

namespace {

// The word typed before the place, on its line.
std::string TypedPrefix(const ProgramView& view, int file, Position at) {
  const LineIndex& lines = view.Lines(file);
  const std::string line = lines.Line(at.line);
  std::size_t end = std::min(line.size(), static_cast<std::size_t>(lines.ByteColumn(at.line, at.character)));
  // Walks back to a blank, a tab, a * or a :, or to the start of the line. With the place at the
  // end of "ADDI R1" the word is R1. A zero byte ends the word too, since strchr also finds the
  // end of its list.
  std::size_t start = end;
  while (start > 0 && !std::strchr(" \t*:", line[start - 1])) --start;
  return line.substr(start, end - start);
}

// An empty prefix fits every label, so all items are candidates before a word is typed.
bool BeginsWith(const std::string& label, const std::string& prefix) {
  return label.size() >= prefix.size() && strncasecmp(label.c_str(), prefix.c_str(), prefix.size()) == 0;
}

std::string MacroDetail(int parameters) {
  return parameters == 1 ? texts::kDetailMacroOne : Format(texts::kDetailMacro, parameters);
}

}  // namespace

CompletionAnswer Completion(const ProgramView& view, const std::string& path, Position at) {
  CompletionAnswer answer;
  const int file = view.FileOf(path);
  const std::string prefix = file < 0 ? std::string() : TypedPrefix(view, file, at);
  // All items pass through here. One that does not fit the prefix is dropped; one that fits when
  // 100 are already held is dropped too, but sets incomplete, which tells the client to ask again
  // as typing goes on. Earlier offers win, so the order below matters: mnemonics and registers
  // come before the program's names.
  auto offer = [&](CompletionItem item) {
    if (!BeginsWith(item.label, prefix)) return;
    if (answer.items.size() == kCompletionLimit) answer.incomplete = true;
    else answer.items.push_back(std::move(item));
  };
  for (const MnemonicInfo& row : Mnemonics()) {
    const texts::InstructionRow* text = texts::FindInstructionRow(row.name);
    offer({row.name, kCompletionKeyword, Format(texts::kDetailMnemonic, text ? text->operands : "")});
  }
  for (int r = 0; r < 32; ++r) offer({"R" + std::to_string(r), kCompletionVariable, texts::kDetailRegister});
  // Mnemonics and registers do not depend on the program, so they are offered even for an unknown
  // path.
  if (file < 0) return answer;
  std::int32_t before = -1;
  const std::int32_t scope = ScopeAt(view, file, at, &before);
  // Where the place stands in the order the assembler reads the program.
  const std::int32_t reached = before >= 0 ? before : view.TokensOf(file).empty() ? 0 : view.TokensOf(file).front();
  std::set<std::string> names;
  for (const Symbol& s : view.Symbols()) {
    // The scope is part of the key, so LOOP in two macros gives two keys, such as 12/LOOP and
    // 40/LOOP, and neither hides the other.
    if (s.definitions.empty() || !names.insert(std::to_string(s.scope) + "/" + s.name).second) continue;
    // Token numbers are compared as reading order: for a macro named by token 40, a place just
    // after that token is still too early, and one after token 41 will do.
    if (s.kind == SymbolKind::kMacro) {
      // A macro is called only after the assembler has read its definition.
      if (s.definitions.front() >= reached) continue;
      const MacroSeen* macro = MacroOf(view, s.name);
      offer({s.name, kCompletionFunction, MacroDetail(macro ? macro->parameters : 0)});
    } else if ((s.kind == SymbolKind::kLabel || s.kind == SymbolKind::kConstant) &&
               (s.scope == -1 || s.scope == scope)) {
      bool constant = s.kind == SymbolKind::kConstant;
      offer({s.name, constant ? kCompletionConstant : kCompletionReference,
             constant ? texts::kDetailConstant : texts::kDetailLabel});
    }
  }
  if (scope >= 0) {
    const MacroSeen* macro = MacroOf(view, view.TextOf(scope));
    // At most $1 to $8 are offered, and none when the macro is not found.
    int count = std::min(macro ? macro->parameters : 0, 8);
    for (int p = 1; p <= count; ++p) offer({"$" + std::to_string(p), kCompletionVariable, Format(texts::kDetailParameter, p)});
  }
  return answer;
}

SignatureAnswer SignatureHelp(const ProgramView& view, const std::string& path, Position at) {
  SignatureAnswer answer;
  const int file = view.FileOf(path);
  if (file < 0) return answer;
  std::int32_t before = -1;
  ScopeAt(view, file, at, &before);
  if (before < 0) return answer;
  const Token& last = view.TokenNumber(before);
  // The statement is the last token itself when that is a mnemonic or a macro call, else the one
  // that token belongs to.
  std::int32_t statement = last.kind == TokenKind::kMnemonic || last.kind == TokenKind::kMacroCall ? before
                                                                                                       : last.statement;
  if (statement < 0) return answer;
  const std::string word = view.TextOf(statement);
  const LineIndex& lines = view.Lines(file);
  const int column = lines.ByteColumn(at.line, at.character);
  // True when the last token reaches up to the place, so that it may still be in typing. If R1 in
  // "ADDI R1" is argument 0, a place right after it keeps 0 active, and a place after a further
  // blank makes it 1.
  const bool touching = last.line == at.line && last.column + static_cast<int>(last.length) >= column;
  int active = 0;
  if (before != statement) active = last.argument + (touching ? 0 : 1);
  else if (touching) return answer;  // still typing the word itself
  if (const MnemonicInfo* row = FindMnemonic(word)) {
    const texts::InstructionRow* text = texts::FindInstructionRow(row->name);
    answer.label = row->name;
    std::string operands = text ? text->operands : "";
    // Splits the operands at each blank: "Rd Rs imm" gives three parameters.
    for (std::size_t start = 0; start < operands.size();) {
      std::size_t blank = operands.find(' ', start);
      if (blank == std::string::npos) blank = operands.size();
      answer.parameters.push_back(operands.substr(start, blank - start));
      start = blank + 1;
    }
    if (text) answer.documentation = text->does;
  } else {
    const MacroSeen* macro = MacroOf(view, word);
    if (!macro) return answer;
    answer.label = macro->name;
    for (int p = 1; p <= macro->parameters; ++p) answer.parameters.push_back("$" + std::to_string(p));
    answer.documentation = MacroHeader(view, macro->token);
  }
  for (const std::string& parameter : answer.parameters) answer.label += " " + parameter;
  // The search starts behind the name and then behind each parameter found, so that a word that
  // also occurs in the name, or occurs twice, gets its own place. In "ADDI Rd Rs imm" the spans
  // are [5, 7), [8, 10) and [11, 14).
  std::size_t from = answer.label.find(' ');
  for (const std::string& parameter : answer.parameters) {
    std::size_t at = answer.label.find(parameter, from);
    answer.parameter_spans.push_back({Utf16Length(answer.label.substr(0, at)),
                                      Utf16Length(answer.label.substr(0, at + parameter.size()))});
    from = at + parameter.size();
  }
  // Past the last operand there is nothing to show: with three parameters, 3 is out of range. The
  // label is already filled in here, so a fresh answer is returned.
  if (active >= static_cast<int>(answer.parameters.size()) && !answer.parameters.empty()) return SignatureAnswer{};
  // A statement without parameters is shown only while its own word is the last token.
  if (answer.parameters.empty() && before != statement) return SignatureAnswer{};
  answer.found = true;
  answer.active_parameter = active;
  return answer;
}

namespace {

bool IsNameCharacter(char c) {
  return c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\0' && !std::strchr("*:#<=>", c);
}

// Returns null when the name may be used, else a pattern that Rename fills with the name. The form
// of the name is checked first, then whether it is taken.
const char* RenameRefusal(const ProgramView& view, const Symbol& symbol, const std::string& name) {
  bool letter = !name.empty() && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  if (!letter || name.size() > 20 || !std::all_of(name.begin(), name.end(), IsNameCharacter))
    return texts::kRenameIllegalName;
  // Only the first two characters count, so MAX is refused for its MA.
  for (const char* keyword : {"MA", "ME", "DS", "ds", "DC", "dc", "DX", "dx"})
    if (name.compare(0, 2, keyword) == 0) return texts::kRenameKeywordStart;
  // Without this exit the symbol's own entry would count as having taken the name, since the key
  // is the same.
  if (NameKey(name) == symbol.name) return nullptr;
  if (symbol.kind == SymbolKind::kMacro) {
    if (FindMnemonic(name) || name == "MAIN") return texts::kRenameMnemonic;
    if (view.FindMacroSymbol(name) >= 0) return texts::kRenameMacroTaken;
    return nullptr;
  }
  // Taken in any macro: a use in a macro of its own label of that name
  // would find that one instead.
  for (const Symbol& other : view.Symbols())
    if ((other.kind == SymbolKind::kLabel || other.kind == SymbolKind::kConstant) && other.name == NameKey(name) &&
        !other.definitions.empty())
      return texts::kRenameTaken;
  return nullptr;
}

}  // namespace

RenameAnswer Rename(const ProgramView& view, const std::string& path, Position at, const std::string& new_name) {
  RenameAnswer answer;
  std::int32_t symbol = SymbolAt(view, path, at);
  // A symbol with uses but no definition is refused like a file name or a place without a symbol.
  if (symbol < 0 || view.SymbolNumber(symbol).kind == SymbolKind::kFile ||
      view.SymbolNumber(symbol).definitions.empty()) {
    answer.refusal = texts::kRenameNotASymbol;
    return answer;
  }
  const Symbol& s = view.SymbolNumber(symbol);
  if (const char* refusal = RenameRefusal(view, s, new_name)) {
    answer.refusal = Format(refusal, new_name.c_str());
    return answer;
  }
  answer.ok = true;
  // Each place gets one edit because TokensOfSymbol leaves out repeats; two edits over the same
  // range would clash in the client.
  for (std::int32_t token : TokensOfSymbol(view, symbol, true)) {
    Location location = view.LocationOf(token);
    answer.edits[location.path].push_back(TextEdit{location.range, new_name});
  }
  return answer;
}

namespace {

// The values are indexes into the list of SemanticTokenTypes, so both must keep the same order:
// kLabel is 3, and "label" stands at index 3. kNoType has no entry there and must not be sent.
enum SemanticType { kComment, kKeyword, kMnemonic, kLabel, kConstant, kMacro, kRegister, kParameter, kNumber,
                    kString, kOperator, kNoType };

SemanticType TypeOf(const ProgramView& view, std::int32_t token, bool* declaration) {
  const Token& t = view.TokenNumber(token);
  *declaration = false;
  switch (t.kind) {
    case TokenKind::kComment: return kComment;
    case TokenKind::kKeyword: return kKeyword;
    case TokenKind::kLabelDefinition: *declaration = true; return kLabel;
    case TokenKind::kConstantDefinition: *declaration = true; return kConstant;
    case TokenKind::kAssignment: return kOperator;
    case TokenKind::kMnemonic: return kMnemonic;
    case TokenKind::kMacroCall: return kMacro;
    case TokenKind::kMacroDefinition: *declaration = true; return kMacro;
    case TokenKind::kParameterCount: case TokenKind::kNumber: return kNumber;
    case TokenKind::kRegister: return kRegister;
    case TokenKind::kParameter: return kParameter;
    case TokenKind::kIncludeName: case TokenKind::kFileName: return kString;
    case TokenKind::kNameUse: case TokenKind::kOtherWord:
      // The grammars colour a word that reads as a register wherever it stands.
      return IsRegisterWord(view.TextOf(token)) ? kRegister : kNoType;
    case TokenKind::kError: return kNoType;
  }
  return kNoType;
}

}  // namespace

const std::vector<std::string>& SemanticTokenTypes() {
  static const std::vector<std::string> types = {"comment", "keyword", "mnemonic", "label", "constant", "macro",
                                                 "register", "parameter", "number", "string", "operator"};
  return types;
}

// A modifier's index in this list is its bit in the data: declaration is bit 0, sent as 1.
const std::vector<std::string>& SemanticTokenModifiers() {
  static const std::vector<std::string> modifiers = {"declaration"};
  return modifiers;
}

std::vector<std::uint32_t> SemanticTokens(const ProgramView& view, const std::string& path,
                                          bool overlapping_allowed) {
  std::vector<std::uint32_t> data;
  const int file = view.FileOf(path);
  if (file < 0) return data;
  // These describe the last token sent, not the last one looked at, because the client adds each
  // delta to the token it received before. Starting from 0 makes the first token's deltas its
  // absolute place.
  int last_line = 0, last_start = 0, last_end = 0;
  for (std::int32_t token : view.TokensOf(file)) {
    bool declaration = false;
    SemanticType type = TypeOf(view, token, &declaration);
    if (type == kNoType || view.TokenNumber(token).length == 0) continue;
    Range range = view.LocationOf(token).range;
    int delta_line = range.start.line - last_line;
    int delta_start = delta_line == 0 ? range.start.character - last_start : range.start.character;
    // A negative delta would become a huge number in the unsigned cast below.
    if (delta_line < 0 || delta_start < 0) continue;  // never out of order
    // When the last token sent ends at 8, one that starts at 6 is left out and one that starts at
    // 8 is sent.
    if (!overlapping_allowed && delta_line == 0 && !data.empty() && range.start.character < last_end) continue;
    data.insert(data.end(), {static_cast<std::uint32_t>(delta_line), static_cast<std::uint32_t>(delta_start),
                             static_cast<std::uint32_t>(range.end.character - range.start.character),
                             static_cast<std::uint32_t>(type), declaration ? 1u : 0u});
    last_line = range.start.line;
    last_start = range.start.character;
    last_end = range.end.character;
  }
  return data;
}

Range DiagnosticRange(const LineIndex& lines, int line, const std::string& message) {
  const int index = line - 1;
  const std::string text = lines.Line(index);
  auto range_of = [&](std::size_t start, std::size_t length) {
    return Range{{index, lines.Utf16Column(index, static_cast<int>(start))},
                 {index, lines.Utf16Column(index, static_cast<int>(start + length))}};
  };
  // The line's end is tested first, so that no character past it is read. A * ends a word too,
  // which keeps a comment written right behind it out of the range.
  auto word_end = [&](std::size_t p) {
    return p >= text.size() || text[p] == ' ' || text[p] == '\t' || text[p] == '*' || text[p] == ':';
  };
  // The last pair of quotes counts: in "bad name 'LOOP'" the word is LOOP. The test for 0 keeps
  // close - 1 from wrapping around.
  std::size_t close = message.rfind('\'');
  std::size_t open = close == std::string::npos || close == 0 ? std::string::npos : message.rfind('\'', close - 1);
  // An empty pair of quotes is passed over, since an empty text would be found at any place.
  if (open != std::string::npos && close > open + 1) {
    const std::string quoted = message.substr(open + 1, close - open - 1);
    // The search goes on past a find inside a longer word: with LOOP quoted, the one in LOOP2 is
    // skipped and a later LOOP on its own is taken.
    for (std::size_t at = text.find(quoted); at != std::string::npos; at = text.find(quoted, at + 1))
      if ((at == 0 || word_end(at - 1)) && word_end(at + quoted.size())) return range_of(at, quoted.size());
  }
  std::size_t first = text.find_first_not_of(" \t");
  // A blank line, one that starts with a comment, or one that starts with a colon falls through to
  // the whole line.
  if (first != std::string::npos && text[first] != '*') {
    std::size_t end = first;
    while (!word_end(end)) ++end;
    if (end > first) return range_of(first, end - first);
  }
  return range_of(0, text.size());
}

}  // namespace lsp
