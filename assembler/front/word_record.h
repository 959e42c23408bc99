// A record of every word the scanner matches: where it stands and what the
// rule that matched it takes it for. Recording is off unless a caller asks
// for it, and then costs one test per match.
#pragma once

#include <cstdint>
#include <vector>

enum class WordKind : std::uint8_t {
  kKeyword,             ///< PC/BZ =, DS, DC, MA, ME, DX, #include (without the blanks before it)
  kLabelDefinition,     ///< the name of "name:"
  kConstantDefinition,  ///< the name of "name: = value"
  kAssignment,          ///< the "=" of a constant
  kComment,
  kMnemonic,
  kMacroCall,           ///< a statement word that is no mnemonic
  kMacroDefinition,     ///< the name after MA
  kParameterCount,      ///< the digit of MA name (d)
  kValue,               ///< the value of PC =, DS, DC or a constant
  kOperand,             ///< an argument of an instruction or macro call
  kIncludeName,
  kFileName,            ///< the name after DX
};

/// One word: its file (an index of the source files), its 0-based line and
/// byte columns counted in that file's text as read.
struct RecordedWord {
  int file = 0;
  long line = 0;
  int column = 0;
  int length = 0;
  WordKind kind = WordKind::kOperand;
  int argument = -1;  ///< an operand's place among its statement's arguments
};

/// Starts recording into `words` (null: stops). The main source is file 0.
void RecordWordsInto(std::vector<RecordedWord>* words);

namespace word_record {
extern std::vector<RecordedWord>* words;
void NoteMatch(const char* text);
void Take(WordKind kind, const char* text, int length, int argument);
void EndMatch(int length);
void EnterFile(int file);
void LeaveFile();
}  // namespace word_record

/// Called by the scanner before a rule's action: the match starts here.
inline void RecordMatchStart(const char* text) {
  if (word_record::words) word_record::NoteMatch(text);
}
/// Called by an action: the match (or its part that the kind names) is a word.
inline void RecordWord(WordKind kind, const char* text, int length, int argument = -1) {
  if (word_record::words) word_record::Take(kind, text, length, argument);
}
/// Called after a rule's action with the length of what the match kept
/// (nothing after a put-back): the place moves on past it. The text is the
/// one the match started with: an include begun by the action has switched
/// the scanner to the included file's buffer, not read yet.
inline void RecordMatchEnd(int length) {
  if (word_record::words) word_record::EndMatch(length);
}
/// An include starts reading `file` at its first line; its end goes back.
inline void RecordIncludeEntered(int file) {
  if (word_record::words) word_record::EnterFile(file);
}
inline void RecordIncludeLeft() {
  if (word_record::words) word_record::LeaveFile();
}

/// A label's name (before its ":"), or a constant's name and its "=".
void RecordDefinition(const char* text, int length, bool constant);
/// A statement word: a mnemonic when the instruction table has it.
void RecordStatementWord(const char* text, int length);
/// The digit of a macro header's "(d)".
void RecordParameterCount(const char* text, int length);
