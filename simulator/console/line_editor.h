// The command line editor used on a terminal in raw mode: it echoes what is
// typed (a Tab as one blank), handles Backspace/DEL and Ctrl-U, and swallows
// escape sequences (cursor keys and the like).
#pragma once

#include <string>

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

}  // namespace tirrel
