// The command line editor used on a terminal in raw mode: it echoes what is
// typed (a Tab as one blank), handles Backspace/DEL and Ctrl-U, and swallows
// escape sequences (cursor keys and the like).
#pragma once

#include <string>

#include "console/console.h"

namespace tirrel {

class LineEditor {
 public:
  enum class Result { kMore, kDone, kEndOfInput };

  /// Takes one byte; appends what should be echoed to `echo`.
  Result Feed(unsigned char byte, std::string& echo);
  /// Starts an escape sequence that turned out to be a lone Escape.
  void CancelEscape() { escape_ = EscapeState::kNone; }
  bool InEscape() const { return escape_ != EscapeState::kNone; }
  const std::string& line() const { return line_; }
  void Clear();

 private:
  enum class EscapeState { kNone, kStarted, kParameters };
  void EraseLastCharacter(std::string& echo);

  std::string line_;
  EscapeState escape_ = EscapeState::kNone;
};

/// Reads one line through `editor`: `next_key()` gives each key or
/// kEndOfInput, `more_coming()` tells whether an escape sequence goes on,
/// `write_echo(text)` shows the echo and returns false when it cannot.
/// Returns false at the end of input or when the echo fails.
template <typename NextKey, typename MoreComing, typename WriteEcho>
bool ReadEditedLine(LineEditor& editor, NextKey next_key, MoreComing more_coming,
                    WriteEcho write_echo, std::string& line) {
  editor.Clear();
  for (;;) {
    if (editor.InEscape() && !more_coming()) editor.CancelEscape();
    const int key = next_key();
    if (key == kEndOfInput) return false;
    std::string echo;
    const LineEditor::Result result = editor.Feed(static_cast<unsigned char>(key), echo);
    if (!echo.empty() && !write_echo(echo)) return false;
    if (result == LineEditor::Result::kEndOfInput) return false;
    if (result == LineEditor::Result::kDone) break;
  }
  line = editor.line();
  return true;
}

}  // namespace tirrel
