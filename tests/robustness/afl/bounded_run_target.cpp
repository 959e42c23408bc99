// A fuzzing target for the simulator: the whole program, as its own main
// runs it, with a command script as standard input and a bound on every run,
// so that a script such as "r 99999999" or an unbounded "g" cannot take the
// fuzzer's time. Usage: tirrel_bounded SCRIPT [CODE_FILE]
#include <cstdio>
#include <memory>
#include <string>

#include "console/console.h"
#include "machine/core.h"
#include "console/startup.h"

namespace {

// A run stops at the first look at the keyboard after this many steps
// (runs look every 65536 steps); "n" shows a screen after every step, so
// it stops sooner.
constexpr tirrel::Word kStepsPerRun = 100000;
constexpr tirrel::Word kStepsPerNext = 64;

// The standard console, which tells a run that a key is waiting once the
// command has taken its steps.
class BoundedConsole : public tirrel::Console {
 public:
  explicit BoundedConsole(std::unique_ptr<tirrel::Console> inner) : inner_(std::move(inner)) {}
  void ClearScreen() override { inner_->ClearScreen(); }
  int ReadKey() override { return inner_->ReadKey(); }
  bool KeysCanInterrupt() override { return true; }
  bool KeyWaiting() override { return tirrel::machine.steps - steps_at_command_ >= bound_; }
  bool ReadLine(std::string& line) override {
    steps_at_command_ = tirrel::machine.steps;
    const bool read = inner_->ReadLine(line);
    bound_ = read && !line.empty() && line[0] == 'n' ? kStepsPerNext : kStepsPerRun;
    return read;
  }

 private:
  std::unique_ptr<tirrel::Console> inner_;
  tirrel::Word steps_at_command_ = 0;
  tirrel::Word bound_ = kStepsPerRun;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || !std::freopen(argv[1], "r", stdin)) {
    std::fputs("Usage: tirrel_bounded SCRIPT [CODE_FILE]\n", stderr);
    return 2;
  }
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  const char* args[] = {"tirrel", argc == 3 ? argv[2] : nullptr};
  BoundedConsole console(tirrel::OpenStandardConsole());
  return tirrel::TirrelMain(argc - 1, args, console);
}
