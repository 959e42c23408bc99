// The console in a web page: the simulator runs in a Web Worker, its screen
// is a terminal emulator on the page, and the page posts every key it gets
// to the worker, which queues it (web/src/session_worker.js).
//
// The program is built with Asyncify, so that waiting for a key can hand
// control back to the worker's event loop and resume later: ReadKey and
// ReadLine wait there until the queue has a key. During a run the worker's
// event loop is busy with the run, so KeyWaiting lets it deliver the keys
// that arrived, but only once kYieldIntervalMs have passed since the last
// time: the run loop asks after every 65536 steps, and a pause at each ask
// would cost most of the run's speed. A key thus stops a run within a few
// tens of milliseconds.
//
// Keys are bytes as a terminal sends them: Return is 13, Backspace 127,
// the cursor keys escape sequences that the line editor swallows. The page
// sends a key's whole sequence in one message, so a lone Escape is one
// whose sequence has no next byte queued.
//
// Once a write to standard output has failed, nobody sees the screen any
// more: the console then reports the end of input, which ends the session,
// and a run stops as if a key had been pressed.
#include <emscripten.h>

#include "console/console.h"
#include "console/line_editor.h"
#include "machine/messages.h"
#include "machine/output.h"

namespace tirrel {
namespace {

constexpr double kYieldIntervalMs = 20;

// Queued keys of the page; -1 when the queue is empty.
EM_JS(int, web_take_key, (), { return Module.dlxTakeKey(); });
EM_JS(int, web_keys_waiting, (), { return Module.dlxKeysWaiting(); });
// Resolves when a key is queued (at once when one is); the key stays queued.
EM_ASYNC_JS(void, web_wait_for_key, (), { await Module.dlxWaitForKey(); });

bool FlushBeforeRead() {
  out_flush();
  return OutputError() == 0;
}

class WebConsole : public Console {
 public:
  void ClearScreen() override { out_write(msg::kClearScreen); }
  bool KeysCanInterrupt() override { return true; }

  bool KeyWaiting() override {
    if (OutputError() != 0) return true;
    const double now = emscripten_get_now();
    if (now - last_yield_ >= kYieldIntervalMs) {
      emscripten_sleep(0);
      last_yield_ = emscripten_get_now();
    }
    return web_keys_waiting() != 0;
  }

  int ReadKey() override {
    if (!FlushBeforeRead()) return kEndOfInput;
    return NextKey();
  }

  bool ReadLine(std::string& line) override {
    if (!FlushBeforeRead()) return false;
    return ReadEditedLine(
        editor_, [] { return NextKey(); }, [] { return web_keys_waiting() != 0; },
        [](const std::string& echo) {
      out_write(echo);
      return FlushBeforeRead();
    }, line);
  }

 private:
  static int NextKey() {
    int key = web_take_key();
    while (key < 0) {
      web_wait_for_key();
      key = web_take_key();
    }
    return key;
  }

  LineEditor editor_;
  double last_yield_ = emscripten_get_now();
};

}  // namespace

std::unique_ptr<Console> OpenStandardConsole() { return std::make_unique<WebConsole>(); }

}  // namespace tirrel
