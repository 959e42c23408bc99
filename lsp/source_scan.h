// A scanner of the source language for the editor features: it follows the
// assembler's scanner rule by rule (start conditions, longest match, the
// argument counts that end a statement, includes that continue the state)
// but builds nothing: it only says what each word of the source is. It
// runs on every change and goes on past errors, which the assembler's own
// scanner does not; a test holds the two to the same words and places.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "front/lexer.h"

namespace lsp {

enum class TokenKind : std::uint8_t {
  kComment,
  kKeyword,             ///< PC/BZ =, DS, DC, DX, #include, MA, ME
  kLabelDefinition,     ///< the name of "name:"
  kConstantDefinition,  ///< the name of "name: = value"
  kAssignment,          ///< the "=" of a constant
  kMnemonic,
  kMacroCall,
  kMacroDefinition,     ///< the name after MA
  kParameterCount,      ///< the digit of MA name (d)
  kRegister,
  kNumber,
  kParameter,  ///< $1 .. $8 inside a macro
  kNameUse,    ///< a word that names a label or constant
  kIncludeName,
  kFileName,
  kOtherWord,  ///< an argument that is none of the above
  kError,      ///< where the assembler would stop: a character no rule expects
};

/// One token: where it stands (a file of the program, a 0-based line, a
/// byte column) and what it is. Its text is in the file's text at `offset`.
struct Token {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
  std::int32_t line = 0;
  std::int32_t column = 0;
  std::int32_t file = 0;
  TokenKind kind = TokenKind::kOtherWord;
  std::int8_t argument = -1;   ///< its place among its statement's arguments, or -1
  std::int32_t statement = -1; ///< the token of its statement's word, or -1
  std::int32_t scope = -1;     ///< the macro definition it stands in (a token index), or -1: MAIN
};

/// A macro as the scan met it: its name token and parameter count.
struct MacroSeen {
  std::string name;  ///< cut to the name width
  int parameters = 0;
  std::int32_t token = -1;
};

/// An include the scan followed, to be read by the caller.
struct IncludeRequest {
  std::string name;      ///< as written
  std::int32_t file;     ///< the file that holds it
};

/// Answers with the index of the included file's text (added by the caller
/// through AddFile), or -1 when it cannot be found.
using IncludeResolver = std::function<int(const IncludeRequest&)>;

/// The scan of a whole program: the main source and every include it
/// follows, in the order the assembler reads them.
class ProgramScan {
 public:
  /// The texts scanned, by file index; the caller owns them.
  void AddFile(const std::string* text) { texts_.push_back(text); }
  const std::string& Text(int file) const { return *texts_[static_cast<std::size_t>(file)]; }
  int FileCount() const { return static_cast<int>(texts_.size()); }

  /// Scans file 0 and, through `resolve`, every include it reaches.
  void Run(const IncludeResolver& resolve);

  std::vector<Token> tokens;
  std::vector<MacroSeen> macros;
  /// Includes open inside each other at most: the assembler's own limit.
  static constexpr int kIncludeDepth = ::kIncludeDepth;

  std::string TextOf(const Token& token) const {
    return Text(token.file).substr(token.offset, token.length);
  }

 private:
  void ScanFile(int file, int depth, const IncludeResolver& resolve);
  std::vector<const std::string*> texts_;
  struct State;
  State* state_ = nullptr;
};

/// The instruction-table row of a mnemonic (any letter case) as the scan
/// needs it: its argument count and which arguments are registers.
struct MnemonicInfo {
  const char* name;
  int parameters;
  bool register_argument[3];
  bool relative_argument[3];
};
/// The row, or null.
const MnemonicInfo* FindMnemonic(const std::string& word);
/// Every row, in the table's order.
const std::vector<MnemonicInfo>& Mnemonics();

/// A name as the assembler keeps it: its first 20 characters.
std::string NameKey(const std::string& name);
/// Whether the word is a register: R, r, D or d and a number 0..31.
bool IsRegisterWord(const std::string& word);
/// Whether the word reads as a number, and its value.
bool ReadsAsNumber(const std::string& word, std::uint32_t* value);

}  // namespace lsp
