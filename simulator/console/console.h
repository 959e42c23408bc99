// The text console behind the command loop: the only code that knows what
// a terminal is. Tests drive the loop through a scripted implementation.
#pragma once

#include <memory>
#include <string>

namespace tirrel {

/// Command lines and dialogue answers keep at most this many characters;
/// the rest of a longer line is dropped.
inline constexpr std::size_t kMaxLineLength = 255;
inline constexpr int kReturnKey = 13;
inline constexpr int kEndOfInput = -1;

class Console {
 public:
  virtual ~Console() = default;
  /// Clears the screen and puts the cursor top left.
  virtual void ClearScreen() = 0;
  /// Waits for one key and returns its code without echo (Return is 13),
  /// or kEndOfInput.
  virtual int ReadKey() = 0;
  /// Whether keys can arrive during a run at all (false for a script on
  /// standard input: runs then never test the keyboard, unless writing
  /// the screen has failed, which stops a run like a key).
  virtual bool KeysCanInterrupt() = 0;
  /// Whether a key is waiting; does not take it.
  virtual bool KeyWaiting() = 0;
  /// Reads one line with echo and editing into `line` (without its line
  /// end); false at the end of input.
  virtual bool ReadLine(std::string& line) = 0;
};

/// The console on standard input and output: a terminal in raw mode, or a
/// script when standard input is not a terminal. Restores the terminal when
/// destroyed and when a signal ends the program.
std::unique_ptr<Console> OpenStandardConsole();

}  // namespace tirrel
