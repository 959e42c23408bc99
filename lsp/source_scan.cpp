/*
 * Turns an assembler source and the texts it includes into one flat list of tokens, and builds the
 * table of mnemonics the scan looks words up in. ProgramScan::Run sets up one State and scans text
 * 0; ScanFile gives each text a FileScanner, whose loop appends to the program's tokens and
 * macros. At an include the loop calls back into ScanFile before it reads on, so the included
 * tokens stand right after the include's name. State is shared by all texts of a run: an open
 * macro, a half-read statement and the known labels pass from one file into the next.
 */
#include "source_scan.h"

#include <strings.h>

#include <unordered_set>

#include "model/befehl.h"
#include "translation/scanit.h"
#include "model/textfield.h"

namespace lsp {

namespace {

// The rules of the assembler's scanner that can match where a statement may
// start, numbered as there: among equally long matches the lower wins.
enum Rule {
  // The values are never compared. LongestInitialRule settles ties by the order in which it offers
  // the rules, so that order must follow these numbers.
  kRuleBlanks = 1,
  kRuleSetPc = 2,
  kRuleReserve = 5,
  kRuleData = 9,
  kRuleMacroStart = 12,
  kRuleMacroEnd = 16,
  kRuleFile = 17,
  kRuleInclude = 20,
  kRuleConstant = 23,
  kRuleLabel = 26,
  kRuleComment = 27,
  kRuleWord = 29,
  kRuleLineEnd = 33,
  kRuleStray = 34,
  kRuleWordWithNul = 35,
  kRuleNul = 36,
};

// Includes the scan follows at most, and bytes it reads at most over all
// of them: a source that includes one file a million times stays bounded.
constexpr int kMaxIncludes = 10000;
// 64 << 20 is 67108864 bytes. An include read twice counts twice.
constexpr std::size_t kScanBudget = std::size_t{64} << 20;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Walks the assembler's list backwards, so of several rows with the same name, whatever their
// case, the one earliest in the table is kept.
std::vector<MnemonicInfo> BuildMnemonics() {
  if (befehl_liste.anzahl == 0) DefineCommands();
  std::vector<MnemonicInfo> rows;
  // The list holds the rows newest first; the table's order is the reverse.
  for (int i = befehl_liste.anzahl - 1; i >= 0; --i) {
    const Befehl& row = befehl_liste[i];
    MnemonicInfo info{row.GetName(), row.GetParaZahl(), {false, false, false}, {false, false, false}};
    // The info has room for three arguments, hence the second bound besides the row's own count.
    for (int a = 0; a < 3 && a < row.GetParaZahl(); ++a) {
      info.register_argument[a] = RegisterFieldShift(row.GetArt(a)) >= 0;
      info.relative_argument[a] = row.GetRelativ(a) != 0;
    }
    bool seen = false;
    for (const MnemonicInfo& other : rows) seen = seen || strcasecmp(other.name, info.name) == 0;
    if (!seen) rows.push_back(info);
  }
  return rows;
}

// Exactly "$1" to "$8": "$0", "$9" and "$12" are not parameters.
bool IsParameterWord(const std::string& word) {
  return word.size() == 2 && word[0] == '$' && word[1] >= '1' && word[1] <= '8';
}

}  // namespace

// Built at the first call and never changed afterwards, so pointers into it, such as those
// FindMnemonic returns, stay valid.
const std::vector<MnemonicInfo>& Mnemonics() {
  static const std::vector<MnemonicInfo> rows = BuildMnemonics();
  return rows;
}

// The word is cut to kNameWidth before the comparison, so characters beyond that width make no
// difference. Case is ignored here, unlike with macro names and labels. Returns null for a word
// that is no mnemonic.
const MnemonicInfo* FindMnemonic(const std::string& word) {
  const std::string key = NameKey(word);
  for (const MnemonicInfo& row : Mnemonics())
    if (strcasecmp(row.name, key.c_str()) == 0) return &row;
  return nullptr;
}

// Names that agree in their first kNameWidth characters count as one. Labels and macros must be
// both stored and looked up through this key, or long names would not be found.
std::string NameKey(const std::string& name) { return name.substr(0, kNameWidth); }

// value may be null when only the yes or no matters, and is left untouched if the word is no
// number.
bool ReadsAsNumber(const std::string& word, std::uint32_t* value) {
  unsigned long number = 0;
  if (!ReadNumber(word.c_str(), &number)) return false;
  if (value) *value = static_cast<std::uint32_t>(number);
  return true;
}

// "R31" and "d0" pass, "R32" does not: the rest after the letter must read as a number up to 31.
bool IsRegisterWord(const std::string& word) {
  if (word.empty() || !std::strchr("RrDd", word[0])) return false;
  unsigned long number = 0;
  return ReadNumber(word.c_str() + 1, &number) && number <= 31;
}

// What the scan expects next. Apart from kInitial, where a statement may start, each mode is set
// by the token before it and says how the next word is to be read.
enum class Mode {
  kInitial, kPcValue, kReserveArgs, kDataArg, kMacroName, kMacroOpen, kMacroCount,
  kComment, kFileName, kIncludeName, kConstantValue, kArgs,
  kStatementDone,  // all values read: blanks still belong to the statement
};

struct ProgramScan::State {
  Mode mode = Mode::kInitial;
  // Arguments the current mnemonic or macro call takes, against those read so far; read also
  // counts the values of a DS.
  int expected = 0;
  int read = 0;
  // Index of the mnemonic or call token, which its arguments carry so that they can be traced back
  // to it.
  std::int32_t statement = -1;
  // Null while the statement is a macro call.
  const MnemonicInfo* mnemonic = nullptr;
  std::int32_t scope = -1;          // the open macro definition's name token
  std::int32_t pending_macro = -1;  // a macro name waiting for its "(d)"
  std::unordered_set<std::string> main_labels;  // labels and constants of MAIN so far
  int includes = 0;
  std::size_t scanned = 0;
  bool stopped = false;  // where the assembler ends the whole program
};

namespace {

// The scan of one file's text, with the program-wide state.
class FileScanner {
 public:
  // The text is held by reference and read again after an include returns, so adding further texts
  // to the program must not move it.
  FileScanner(ProgramScan& program, int file, const std::string& text)
      : program_(program), file_(file), text_(text) {}

  template <typename State, typename Include>
  void Run(State& state, Include include);

 private:
  // A lone "\r" is no line end; it counts as an ordinary token character.
  bool LineEndAt(std::size_t p) const {
    return p < text_.size() && (text_[p] == '\n' || (text_[p] == '\r' && p + 1 < text_.size() &&
                                                      text_[p + 1] == '\n'));
  }
  std::size_t LineEndLength(std::size_t p) const { return text_[p] == '\r' ? 2 : 1; }
  bool TokenChar(std::size_t p) const {
    if (p >= text_.size() || LineEndAt(p)) return false;
    char c = text_[p];
    return !IsBlank(c) && c != '*' && c != ':' && c != '\0';
  }
  // The NUL must be ruled out first, as TokenChar does, because strchr would find it as the end of
  // its own string.
  bool NameChar(std::size_t p) const {
    return TokenChar(p) && !std::strchr("#<=>", text_[p]);
  }
  bool AnyButLineEnd(std::size_t p) const {
    return p < text_.size() && !LineEndAt(p) && text_[p] != '\0';
  }
  std::size_t Blanks(std::size_t p) const {
    std::size_t n = 0;
    while (p + n < text_.size() && IsBlank(text_[p + n])) ++n;
    return n;
  }
  std::size_t TokenRun(std::size_t p) const {
    std::size_t n = 0;
    while (TokenChar(p + n)) ++n;
    return n;
  }
  // p may equal the text's size, but not exceed it: compare throws beyond that.
  bool At(std::size_t p, const char* word) const { return text_.compare(p, std::strlen(word), word) == 0; }
  bool AtEither(std::size_t p, const char* a, const char* b) const { return At(p, a) || At(p, b); }

  std::size_t SetPcLength(std::size_t p) const;
  std::size_t NameRuleLength(std::size_t p, bool constant) const;
  Rule LongestInitialRule(std::size_t p, std::size_t* length) const;

  // Returns the token's index, not a pointer, because the list grows and may move. The column
  // counts bytes from the start of the line, and -1 stands for no statement or no argument.
  std::int32_t Add(std::size_t offset, std::size_t length, TokenKind kind, std::int32_t scope,
                   std::int32_t statement = -1, int argument = -1) {
    Token token;
    token.offset = static_cast<std::uint32_t>(offset);
    token.length = static_cast<std::uint32_t>(length);
    token.line = line_;
    token.column = static_cast<std::int32_t>(offset - line_start_);
    token.file = file_;
    token.kind = kind;
    token.statement = statement;
    token.argument = static_cast<std::int8_t>(argument);
    token.scope = scope;
    program_.tokens.push_back(token);
    return static_cast<std::int32_t>(program_.tokens.size() - 1);
  }
  // after must be the offset just behind the line end, since columns are counted from it. Lines
  // count from 0 for each scanner, so an include does not disturb the count of the file around it.
  void NextLine(std::size_t after) {
    ++line_;
    line_start_ = after;
  }
  std::string Word(std::size_t p, std::size_t n) const { return text_.substr(p, n); }

  ProgramScan& program_;
  int file_;
  const std::string& text_;
  std::int32_t line_ = 0;
  std::size_t line_start_ = 0;
};

std::size_t FileScanner::SetPcLength(std::size_t p) const {
  if (p + 1 >= text_.size()) return 0;
  // Setting bit 0x20 turns capitals into small letters, so "PC", "Pc" and "pc" all match. "PC ="
  // gives 2 + 1 + 1 = 4.
  char a = static_cast<char>(text_[p] | 0x20), b = static_cast<char>(text_[p + 1] | 0x20);
  if (!((a == 'p' && b == 'c') || (a == 'b' && b == 'z'))) return 0;
  std::size_t n = 2 + Blanks(p + 2);
  return p + n < text_.size() && text_[p + n] == '=' ? n + 1 : 0;
}

// A, N*, ":" (rule 26), and for rule 23 B*, "=" after it.
std::size_t FileScanner::NameRuleLength(std::size_t p, bool constant) const {
  // For "N:  =5" the label rule gives 2 and the constant rule 5, the "=" included. Without the "="
  // the constant rule gives 0 and the label rule wins.
  if (p >= text_.size() || !IsLetter(text_[p])) return 0;
  std::size_t n = 1;
  while (NameChar(p + n)) ++n;
  if (p + n >= text_.size() || text_[p + n] != ':') return 0;
  ++n;
  if (!constant) return n;
  n += Blanks(p + n);
  return p + n < text_.size() && text_[p + n] == '=' ? n + 1 : 0;
}

// Finds the rule for the text at p. With "DS" both the reserve and the word rule match 2
// characters and the reserve rule, offered first, wins; "DSX" is a word of 3 and "DS:" a label of
// 3. Before the end of the text at least one character matches, since a line end, a NUL and
// anything else each have a rule, so Run always moves on.
Rule FileScanner::LongestInitialRule(std::size_t p, std::size_t* length) const {
  std::size_t best = 0;
  Rule rule = kRuleStray;
  auto offer = [&](Rule candidate, std::size_t n) {
    if (n > best) {  // the rules are offered in priority order
      best = n;
      rule = candidate;
    }
  };
  // Keyword rules take the blanks before them along and are tried at q; label, constant, comment
  // and word rules must start at p itself.
  const std::size_t blanks = Blanks(p);
  const std::size_t q = p + blanks;
  offer(kRuleBlanks, blanks);
  if (std::size_t n = SetPcLength(q)) offer(kRuleSetPc, blanks + n);
  if (AtEither(q, "DS", "ds")) offer(kRuleReserve, blanks + 2);
  if (AtEither(q, "DC", "dc")) offer(kRuleData, blanks + 2);
  if (At(q, "MA")) offer(kRuleMacroStart, blanks + 2);
  if (At(q, "ME")) offer(kRuleMacroEnd, blanks + 2);
  if (AtEither(q, "DX", "dx")) offer(kRuleFile, blanks + 2);
  if (AtEither(q, "#INCLUDE", "#include")) offer(kRuleInclude, blanks + 8);
  offer(kRuleConstant, NameRuleLength(p, true));
  offer(kRuleLabel, NameRuleLength(p, false));
  if (p < text_.size() && text_[p] == '*') {
    std::size_t n = 1;
    while (AnyButLineEnd(p + n)) ++n;
    offer(kRuleComment, n);
  }
  if (p < text_.size() && IsLetter(text_[p])) offer(kRuleWord, TokenRun(p));
  if (LineEndAt(p)) offer(kRuleLineEnd, LineEndLength(p));
  if (AnyButLineEnd(p)) offer(kRuleStray, 1);
  std::size_t run = TokenRun(p);
  // One longer than the plain word, so it wins over the word rule whenever a NUL follows.
  if (run > 0 && p + run < text_.size() && text_[p + run] == '\0') offer(kRuleWordWithNul, run + 1);
  if (p < text_.size() && text_[p] == '\0') offer(kRuleNul, 1);
  *length = best;
  return rule;
}

template <typename State, typename Include>
void FileScanner::Run(State& s, Include include) {
  std::size_t p = 0;
  const std::size_t end = text_.size();
  auto value_kind = [&](const std::string& word) {
    if (IsParameterWord(word)) return TokenKind::kParameter;
    return ReadsAsNumber(word, nullptr) ? TokenKind::kNumber : TokenKind::kNameUse;
  };
  // Marks n characters as an error and gives up the statement; the scan starts afresh right behind
  // them.
  auto error_here = [&](std::size_t n) {
    Add(p, n, TokenKind::kError, s.scope);
    p += n;
    s.mode = Mode::kInitial;
  };
  while (p < end && !s.stopped) {
    // Common to every state: blanks separate, a line end counts a line,
    // a word that runs into a NUL byte is refused with it.
    if (s.mode != Mode::kInitial) {
      std::size_t blanks = Blanks(p);
      if (blanks > 0 && !(s.mode == Mode::kMacroOpen || s.mode == Mode::kMacroCount)) {
        p += blanks;
        continue;
      }
      // Elsewhere a line end is passed over, so an argument may stand on a later line. DS must see
      // it, because its fill value may be left out and the line end then closes the statement.
      if (LineEndAt(p) && s.mode != Mode::kReserveArgs) {
        p += LineEndLength(p);
        NextLine(p);
        if (s.mode == Mode::kComment || s.mode == Mode::kStatementDone) s.mode = Mode::kInitial;
        continue;
      }
      std::size_t run = TokenRun(p);
      if ((run > 0 && p + run < end && text_[p + run] == '\0') || text_[p] == '\0') {
        error_here(run + 1);
        continue;
      }
    }
    switch (s.mode) {
      case Mode::kInitial: {
        std::size_t n = 0;
        const Rule rule = LongestInitialRule(p, &n);
        const std::size_t q = p + Blanks(p);
        switch (rule) {
          case kRuleBlanks: break;
          case kRuleSetPc: Add(q, p + n - q, TokenKind::kKeyword, s.scope); s.mode = Mode::kPcValue; break;
          case kRuleReserve:
            Add(q, 2, TokenKind::kKeyword, s.scope);
            s.mode = Mode::kReserveArgs;
            s.read = 0;
            break;
          case kRuleData: Add(q, 2, TokenKind::kKeyword, s.scope); s.mode = Mode::kDataArg; break;
          case kRuleMacroStart:
            Add(q, 2, TokenKind::kKeyword, s.scope);
            // An MA inside an open macro gets both a keyword and an error token at the same place.
            if (s.scope >= 0) Add(q, 2, TokenKind::kError, s.scope);
            s.mode = Mode::kMacroName;
            break;
          case kRuleMacroEnd:
            if (s.scope < 0) Add(q, 2, TokenKind::kError, s.scope);
            Add(q, 2, TokenKind::kKeyword, s.scope);
            // Reset only after the tokens are added, so that ME still belongs to the macro it
            // closes.
            s.scope = -1;
            break;
          case kRuleFile: Add(q, 2, TokenKind::kKeyword, s.scope); s.mode = Mode::kFileName; break;
          case kRuleInclude: Add(q, 8, TokenKind::kKeyword, s.scope); s.mode = Mode::kIncludeName; break;
          case kRuleConstant: case kRuleLabel: {
            // Needs no bound: both rules match only if a ":" follows the name.
            std::size_t name = 1;
            while (text_[p + name] != ':') ++name;
            bool constant = rule == kRuleConstant;
            Add(p, name, constant ? TokenKind::kConstantDefinition : TokenKind::kLabelDefinition, s.scope);
            if (constant) {
              Add(p + n - 1, 1, TokenKind::kAssignment, s.scope);
              s.mode = Mode::kConstantValue;
            }
            // Only names outside macros are kept; the DS case asks for them when it decides about
            // a fill value.
            if (s.scope < 0) s.main_labels.insert(NameKey(Word(p, name)));
            break;
          }
          case kRuleComment: Add(p, n, TokenKind::kComment, s.scope); s.mode = Mode::kComment; break;
          case kRuleWord: {
            const std::string word = Word(p, n);
            s.mnemonic = FindMnemonic(word);
            s.read = 0;
            if (s.mnemonic) {
              s.statement = Add(p, n, TokenKind::kMnemonic, s.scope);
              s.expected = s.mnemonic->parameters;
            } else {
              s.statement = Add(p, n, TokenKind::kMacroCall, s.scope);
              // A macro not defined so far is taken to have no arguments, so the words after it
              // are scanned as statements of their own. Among macros of one name the first counts.
              s.expected = 0;
              const std::string key = NameKey(word);
              for (const MacroSeen& macro : program_.macros)
                if (macro.name == key) {
                  s.expected = macro.parameters;
                  break;
                }
            }
            s.mode = Mode::kArgs;
            break;
          }
          case kRuleLineEnd: NextLine(p + n); break;
          default: Add(p, n, TokenKind::kError, s.scope); break;
        }
        p += n;
        break;
      }
      case Mode::kPcValue: case Mode::kDataArg: case Mode::kConstantValue: {
        std::size_t n = TokenRun(p);
        // Blanks, line ends and NULs were dealt with above, so an empty run means "*" or ":".
        if (n == 0) {
          error_here(1);
          break;
        }
        Add(p, n, value_kind(Word(p, n)), s.scope);
        p += n;
        s.mode = Mode::kStatementDone;
        break;
      }
      case Mode::kReserveArgs: {
        std::size_t n = TokenRun(p);
        if (n == 0) {  // "*", ":" or a line end: the fill value is 0
          // A missing size is an error, of length 0 at a line end. p stays where it is, so a "*"
          // can still open a comment.
          if (s.read == 0) Add(p, LineEndAt(p) ? 0 : 1, TokenKind::kError, s.scope);
          s.mode = Mode::kStatementDone;
          break;
        }
        const std::string word = Word(p, n);
        // The fill value must be a value known now, or it is the next statement.
        if (s.read == 1 && !ReadsAsNumber(word, nullptr) && !s.main_labels.count(NameKey(word))) {
          s.mode = Mode::kStatementDone;
          break;
        }
        Add(p, n, value_kind(word), s.scope);
        p += n;
        if (++s.read == 2) s.mode = Mode::kStatementDone;
        break;
      }
      case Mode::kMacroName: {
        std::size_t n = TokenRun(p);
        if (n == 0) {
          error_here(1);
          break;
        }
        // The scope is not known to be valid until the count is read; then the name's token gets
        // its own index as scope.
        s.pending_macro = Add(p, n, TokenKind::kMacroDefinition, -1);
        p += n;
        s.mode = Mode::kMacroOpen;
        break;
      }
      case Mode::kMacroOpen: {
        std::size_t n = Blanks(p);
        if (p + n < end && text_[p + n] == '(') {
          p += n + 1;
          s.mode = Mode::kMacroCount;
        } else if (n > 0) {
          p += n;
        } else {
          error_here(1);
        }
        break;
      }
      case Mode::kMacroCount: {
        std::size_t n = Blanks(p);
        std::size_t digit = p + n;
        // With " 3 )" left after the bracket, digit is p + 1 and close is p + 3. Only one digit
        // fits: "12)" fails, as "2" stands where ")" must.
        std::size_t close = digit + 1 + Blanks(digit + 1);
        if (digit < end && IsDigit(text_[digit]) && close < end && text_[close] == ')') {
          Add(digit, 1, TokenKind::kParameterCount, s.pending_macro);
          // The reference holds because nothing is added to tokens while it is in use.
          const Token& name = program_.tokens[static_cast<std::size_t>(s.pending_macro)];
          program_.macros.push_back(MacroSeen{NameKey(program_.TextOf(name)), text_[digit] - '0',
                                              s.pending_macro});
          s.scope = s.pending_macro;
          program_.tokens[static_cast<std::size_t>(s.pending_macro)].scope = s.scope;
          p = close + 1;
          s.mode = Mode::kInitial;
        } else if (n > 0) {
          p += n;
        } else {
          error_here(1);
        }
        break;
      }
      case Mode::kComment: ++p; break;  // the comment's text was taken whole
      case Mode::kStatementDone: s.mode = Mode::kInitial; break;
      case Mode::kFileName: case Mode::kIncludeName: {
        std::size_t n = TokenRun(p);
        if (n < 2) {  // one character, "*" or ":": error 3
          error_here(1);
          break;
        }
        bool is_include = s.mode == Mode::kIncludeName;
        Add(p, n, is_include ? TokenKind::kIncludeName : TokenKind::kFileName, s.scope);
        const std::string name = Word(p, n);
        p += n;
        // Must be set before the include runs, since the included text is scanned with this same
        // state. Afterwards this file goes on in whatever mode the included one ended.
        s.mode = Mode::kInitial;
        if (is_include) include(name);
        break;
      }
      case Mode::kArgs: {
        std::size_t n = TokenRun(p);
        // Tested before the empty run, so that a "*" after the last argument, or after a word that
        // takes none, starts a comment and is no error.
        if (s.read >= s.expected) {  // all read: the statement ends here
          s.mode = Mode::kInitial;
          break;
        }
        if (n == 0) {  // "*" or ":" where an argument is still expected
          error_here(1);
          break;
        }
        const std::string word = Word(p, n);
        TokenKind kind;
        // Where a mnemonic wants a register, any other word becomes kOtherWord. In its other
        // arguments "R1" is a plain value, while in a macro call it always counts as a register.
        if (IsParameterWord(word)) kind = TokenKind::kParameter;
        else if (s.mnemonic && s.read < 3 && s.mnemonic->register_argument[s.read])
          kind = IsRegisterWord(word) ? TokenKind::kRegister : TokenKind::kOtherWord;
        else if (!s.mnemonic && IsRegisterWord(word)) kind = TokenKind::kRegister;
        else kind = value_kind(word);
        Add(p, n, kind, s.scope, s.statement, s.read);
        p += n;
        if (++s.read >= s.expected) s.mode = Mode::kStatementDone;
        break;
      }
    }
  }
}

}  // namespace

// Scans one text and, through the callback, the texts it includes. Reaching the depth limit sets
// stopped, which ends the loops of all outer scanners too; the limits on count and bytes only skip
// further includes, and the text that crosses the byte limit is still read whole.
void ProgramScan::ScanFile(int file, int depth, const IncludeResolver& resolve) {
  const std::string& text = Text(file);
  state_->scanned += text.size();
  FileScanner scanner(*this, file, text);
  scanner.Run(*state_, [&](const std::string& name) {
    // One include deeper than the assembler allows ends its whole run (error 12).
    if (depth >= kIncludeDepth) state_->stopped = true;
    if (state_->stopped || state_->includes >= kMaxIncludes || state_->scanned > kScanBudget) return;
    ++state_->includes;
    int included = resolve(IncludeRequest{name, file});
    // A negative result means no text to scan: the include's name stays as a token and the scan
    // goes on.
    if (included >= 0) ScanFile(included, depth + 1, resolve);
  });
}

// Starts from empty lists, so it can be repeated, but token indices and macros from an earlier run
// no longer hold. Text 0 is the main source; with no texts both lists stay empty.
void ProgramScan::Run(const IncludeResolver& resolve) {
  State state;
  // Points to a local, so ScanFile may run only within this call.
  state_ = &state;
  tokens.clear();
  macros.clear();
  if (!texts_.empty()) ScanFile(0, 0, resolve);
  state_ = nullptr;
}

}  // namespace lsp
