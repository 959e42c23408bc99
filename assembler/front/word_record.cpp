#include "front/word_record.h"

#include <cstring>
#include <string>

#include "model/befehl.h"
#include "model/textfield.h"

namespace word_record {

std::vector<RecordedWord>* words = nullptr;

namespace {

// Where reading stands in one open file.
struct Reading {
  int file = 0;
  long line = 0;
  int column = 0;
};

// The open files, innermost last: an include reads from its first line and
// its end returns to the place after the include's name.
std::vector<Reading> readings;
// The match being acted on: its file's level (an include started by the
// action opens a deeper one) and its text.
std::size_t match_level = 0;
const char* match_text = nullptr;
bool match_open = false;

void Add(WordKind kind, const char* text, int length, int argument) {
  const Reading& at = readings[match_level];
  RecordedWord word;
  word.file = at.file;
  word.line = at.line;
  word.column = at.column + static_cast<int>(text - match_text);
  word.length = length;
  word.kind = kind;
  word.argument = argument;
  words->push_back(word);
}

}  // namespace

void NoteMatch(const char* text) {
  if (readings.empty()) readings.push_back(Reading{});
  match_level = readings.size() - 1;
  match_text = text;
  match_open = true;
}

void Take(WordKind kind, const char* text, int length, int argument) {
  if (!match_open) return;
  if (kind == WordKind::kKeyword)  // the blanks before a keyword belong to its match
    while (length > 0 && (*text == ' ' || *text == '\t')) ++text, --length;
  Add(kind, text, length, argument);
}

void EndMatch(int length) {
  if (!match_open) return;
  match_open = false;
  Reading& at = readings[match_level];
  for (int i = 0; i < length; ++i) {
    if (match_text[i] == '\n') {
      ++at.line;
      at.column = 0;
    } else {
      ++at.column;
    }
  }
}

void EnterFile(int file) { readings.push_back(Reading{file, 0, 0}); }

void LeaveFile() {
  if (readings.size() > 1) readings.pop_back();
}

}  // namespace word_record

void RecordWordsInto(std::vector<RecordedWord>* words) {
  word_record::words = words;
  word_record::readings.assign(1, word_record::Reading{});
  word_record::match_open = false;
}

void RecordDefinition(const char* text, int length, bool constant) {
  if (!word_record::words) return;
  const char* colon = static_cast<const char*>(std::memchr(text, ':', static_cast<std::size_t>(length)));
  const int name = colon ? static_cast<int>(colon - text) : length;
  word_record::Take(constant ? WordKind::kConstantDefinition : WordKind::kLabelDefinition, text, name, -1);
  if (constant) word_record::Take(WordKind::kAssignment, text + length - 1, 1, -1);
}

void RecordStatementWord(const char* text, int length) {
  if (!word_record::words) return;
  // Looked up as the building step does: by its first kNameWidth characters.
  const std::size_t whole = static_cast<std::size_t>(length);
  const std::string name(text, whole < kNameWidth ? whole : kNameWidth);
  const bool mnemonic = FindBefehl(name.c_str()) != nullptr;
  word_record::Take(mnemonic ? WordKind::kMnemonic : WordKind::kMacroCall, text, length, -1);
}

void RecordParameterCount(const char* text, int length) {
  if (!word_record::words) return;
  for (int i = 0; i < length; ++i)
    if (text[i] >= '0' && text[i] <= '9') return word_record::Take(WordKind::kParameterCount, text + i, 1, -1);
}
