// The console on the process's standard input and output.
//
// On a terminal the whole session runs in non-canonical mode without echo
// (and without turning Return into a line feed, so Return reads as 13);
// signals and output processing stay on. A key pressed during a run is thus
// simply the first byte of the next command line, which the line editor
// echoes when it reads it. The settings are restored on every way out.
//
// When standard input is not a terminal it is a script: keys are its
// bytes, a line feed is Return, and no key is ever waiting.
//
// Once a write to standard output has failed, nobody sees the screen any
// more: both consoles then report the end of input, which ends the session,
// and a run stops as if a key had been pressed.
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "console/console.h"
#include "console/line_editor.h"
#include "machine/messages.h"
#include "machine/output.h"

namespace tirrel {
namespace {

constexpr int kInput = STDIN_FILENO;
constexpr int kEscapeTimeoutMs = 50;

// Flushes the screen before a read; false when the screen is lost.
bool FlushBeforeRead() {
  out_flush();
  return OutputError() == 0;
}

// Buffered bytes of standard input.
class InputBytes {
 public:
  /// The next byte, or kEndOfInput.
  int Next() {
    if (!Fill()) return kEndOfInput;
    return static_cast<unsigned char>(buffer_[position_++]);
  }
  bool HasBuffered() const { return position_ < length_; }

 private:
  bool Fill() {
    if (HasBuffered()) return true;
    for (;;) {
      ssize_t n = read(kInput, buffer_, sizeof buffer_);
      if (n > 0) {
        position_ = 0;
        length_ = static_cast<size_t>(n);
        return true;
      }
      if (n < 0 && errno == EINTR) continue;
      return false;
    }
  }

  char buffer_[4096];
  size_t position_ = 0;
  size_t length_ = 0;
};

class ScriptConsole : public Console {
 public:
  void ClearScreen() override { out_write(msg::kClearScreen); }
  // Only a lost screen stops a run of a script.
  bool KeysCanInterrupt() override { return OutputError() != 0; }
  bool KeyWaiting() override { return OutputError() != 0; }

  int ReadKey() override {
    if (!FlushBeforeRead()) return kEndOfInput;
    int byte = NextByte();
    if (byte == '\n') return kReturnKey;
    // A carriage return before a line feed is one Return.
    if (byte == '\r') skip_line_feed_ = true;
    return byte;
  }

  bool ReadLine(std::string& line) override {
    line.clear();
    if (!FlushBeforeRead()) return false;
    int byte = NextByte();
    if (byte == kEndOfInput) return false;
    // Keep one character beyond the limit to see a carriage return there.
    for (; byte != kEndOfInput && byte != '\n'; byte = NextByte()) {
      if (line.size() <= kMaxLineLength) line += static_cast<char>(byte);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxLineLength) line.resize(kMaxLineLength);
    return true;
  }

 private:
  int NextByte() {
    int byte = input_.Next();
    if (skip_line_feed_ && byte == '\n') byte = input_.Next();
    skip_line_feed_ = false;
    return byte;
  }

  InputBytes input_;
  bool skip_line_feed_ = false;
};

// What the signal handlers need: plain data only.
termios original_settings;
termios session_settings;
volatile sig_atomic_t terminal_changed = 0;

void RestoreTerminal() {
  if (terminal_changed) tcsetattr(kInput, TCSANOW, &original_settings);
}

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

void SetHandler(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal_number, &action, nullptr);
}

// Restore the terminal, then let the signal do what it does by default, so
// the usual signal status results. The re-raised signal is delivered as
// soon as the handler returns.
void OnEndingSignal(int signal_number) {
  RestoreTerminal();
  SetHandler(signal_number, SIG_DFL);
  raise(signal_number);
}

void OnContinue(int);

void OnStop(int) {
  RestoreTerminal();
  SetHandler(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
}

void OnContinue(int) {
  if (terminal_changed) tcsetattr(kInput, TCSANOW, &session_settings);
  SetHandler(SIGTSTP, OnStop);
}

class TerminalConsole : public Console {
 public:
  TerminalConsole() {
    tcgetattr(kInput, &original_settings);
    session_settings = original_settings;
    session_settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    session_settings.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
    session_settings.c_cc[VMIN] = 1;
    session_settings.c_cc[VTIME] = 0;
    for (int s : kEndingSignals) SetHandler(s, OnEndingSignal);
    SetHandler(SIGTSTP, OnStop);
    SetHandler(SIGCONT, OnContinue);
    std::atexit(RestoreTerminal);
    // TCSANOW keeps keys typed ahead.
    terminal_changed = tcsetattr(kInput, TCSANOW, &session_settings) == 0;
  }

  ~TerminalConsole() override {
    out_flush();
    RestoreTerminal();
    terminal_changed = 0;
    for (int s : kEndingSignals) SetHandler(s, SIG_DFL);
    SetHandler(SIGTSTP, SIG_DFL);
    SetHandler(SIGCONT, SIG_DFL);
  }

  void ClearScreen() override { out_write(msg::kClearScreen); }
  bool KeysCanInterrupt() override { return true; }

  bool KeyWaiting() override {
    if (input_.HasBuffered() || OutputError() != 0) return true;
    pollfd fd{kInput, POLLIN, 0};
    return poll(&fd, 1, 0) > 0;
  }

  int ReadKey() override {
    if (!FlushBeforeRead()) return kEndOfInput;
    return input_.Next();
  }

  bool ReadLine(std::string& line) override {
    if (!FlushBeforeRead()) return false;
    return ReadEditedLine(
        editor_, [this] { return input_.Next(); }, [this] { return ByteArrivesSoon(); },
        [](const std::string& echo) {
      out_write(echo);
      return FlushBeforeRead();
    }, line);
  }

 private:
  // A lone Escape key is followed by nothing; a cursor key's sequence
  // arrives at once.
  bool ByteArrivesSoon() {
    if (input_.HasBuffered()) return true;
    pollfd fd{kInput, POLLIN, 0};
    return poll(&fd, 1, kEscapeTimeoutMs) > 0;
  }

  InputBytes input_;
  LineEditor editor_;
};

}  // namespace

std::unique_ptr<Console> OpenStandardConsole() {
  if (isatty(kInput)) return std::make_unique<TerminalConsole>();
  return std::make_unique<ScriptConsole>();
}

}  // namespace tirrel
