#include "console/line_editor.h"

#include "console/console.h"

namespace tirrel {
namespace {

constexpr unsigned char kBackspace = 8;
constexpr unsigned char kDelete = 127;
constexpr unsigned char kKillLine = 21;  // Ctrl-U
constexpr unsigned char kEndOfText = 4;  // Ctrl-D
constexpr unsigned char kEscape = 27;
constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kTab = 9;
constexpr char kRubOut[] = "\b \b";

bool IsContinuationByte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

void LineEditor::Clear() {
  line_.clear();
  escape_ = EscapeState::kNone;
}

// Removes one character; a UTF-8 character is removed with all its bytes.
void LineEditor::EraseLastCharacter(std::string& echo) {
  if (line_.empty()) return;
  while (line_.size() > 1 && IsContinuationByte(static_cast<unsigned char>(line_.back()))) {
    line_.pop_back();
  }
  line_.pop_back();
  echo += kRubOut;
}

LineEditor::Result LineEditor::Feed(unsigned char byte, std::string& echo) {
  if (escape_ == EscapeState::kStarted) {
    // ESC [ and ESC O start a sequence; ESC and any other key is one unit.
    escape_ = (byte == '[' || byte == 'O') ? EscapeState::kParameters : EscapeState::kNone;
    return Result::kMore;
  }
  if (escape_ == EscapeState::kParameters) {
    if (byte >= 0x40 && byte <= 0x7E) escape_ = EscapeState::kNone;
    return Result::kMore;
  }
  if (byte == kReturnKey || byte == kLineFeed) {
    echo += "\n";
    return Result::kDone;
  }
  if (byte == kEscape) {
    escape_ = EscapeState::kStarted;
  } else if (byte == kBackspace || byte == kDelete) {
    EraseLastCharacter(echo);
  } else if (byte == kKillLine) {
    while (!line_.empty()) EraseLastCharacter(echo);
  } else if (byte == kEndOfText) {
    if (line_.empty()) return Result::kEndOfInput;
  } else if ((byte >= 0x20 || byte == kTab) && line_.size() < kMaxLineLength) {
    // A Tab stays a Tab in the line, as in a script, but is echoed as one
    // blank so that a Backspace rubs out exactly the column it took.
    line_ += static_cast<char>(byte);
    echo += byte == kTab ? ' ' : static_cast<char>(byte);
  }
  return Result::kMore;
}

}  // namespace tirrel
