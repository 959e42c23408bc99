#include "console/commands.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <utility>

#include "console/console.h"
#include "machine/core.h"
#include "run/run_loop.h"
#include "machine/disasm.h"
#include "machine/loader.h"
#include "machine/memory.h"
#include "machine/messages.h"
#include "machine/numbers.h"
#include "machine/output.h"
#include "console/screen.h"

namespace tirrel {
namespace {

using ul = unsigned long;

// The names given with --labels; without them every name reads as 0.
bool have_labels = false;
LabelList screen_labels;

// Runs look at the keyboard and write the spinner every 65536 steps.
constexpr Word kChunkSteps = 65536;

bool StartsWith(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

const char* Rest(const std::string& line) { return line.c_str() + 1; }

// Reads a dialogue answer; false when it is empty or the input has ended.
bool ReadAnswer(Console& console, const char* question, std::string& answer) {
  out_write(question);
  out_flush();
  return console.ReadLine(answer) && !answer.empty();
}

// Every run starts on a fresh line start, then names itself.
void BeginRun() {
  out_write(msg::kCarriageReturn);
  out_flush();
}

void WriteSpinner(const char* format, unsigned shift) {
  out_printf(format, msg::kCycle[(machine.steps >> shift) & 3]);
}

// The r and g runs write a spinner character every 65536 steps, thousands
// a second. Each goes out at once only when 20 ms have passed since the
// last one did; the others follow with it. Writing every one to a terminal
// would cost a third of the run's speed, and nobody can see the difference.
class SpinnerFlush {
 public:
  void AfterSpinner() {
    const Clock::time_point now = Clock::now();
    if (now - last_ < kInterval) return;
    out_flush();
    last_ = now;
  }
  ~SpinnerFlush() { out_flush(); }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kInterval{20};
  Clock::time_point last_ = Clock::now();
};

Word StepsToNextSpinner() { return kChunkSteps - (machine.steps & (kChunkSteps - 1)); }

bool SpinnerDue() { return (machine.steps & (kChunkSteps - 1)) == 0; }

bool KeyStopsRun(Console& console) { return console.KeysCanInterrupt() && console.KeyWaiting(); }

void CommandStep() { Step(); }

void CommandHelp(Console& console) {
  console.ClearScreen();
  ShowHelp(console);
}

void CommandReset() {
  dlx_reset();
  CentreWindow();
}

void CommandClear() {
  machine.steps = 0;
  machine.busaccesses = 0;
}

void CommandLoad(const std::string& line, Console& console) {
  const std::string path = line.substr(2);
  if (path.empty()) return;
  out_write(msg::kCarriageReturn);
  out_flush();
  ReadFile(path.c_str());
  out_write(msg::kPressReturn);
  out_flush();
  WaitForReturn(console);
}

void CommandFill(const std::string& line, Console& console) {
  const Word value = static_cast<Word>(GetValue(Rest(line)));
  std::string answer;
  if (!ReadAnswer(console, msg::kStartAddress, answer)) return;
  const Word start = static_cast<Word>(GetValue(answer.c_str()));
  if (!ReadAnswer(console, msg::kEndAddress, answer)) return;
  if (answer[0] == '+') {
    // start <= a < start + n, the end taken modulo 2^32: no wrap-around.
    const Word end = start + static_cast<Word>(GetNumber(answer.c_str() + 1));
    if (end > start) mem_fill(start, end - start, value);
    return;
  }
  const Word end = static_cast<Word>(GetValue(answer.c_str()));
  const bool ordered = start <= end && static_cast<std::int32_t>(start) <= static_cast<std::int32_t>(end);
  if (ordered) mem_fill(start, std::uint64_t{end} - start + 1, value);
}

// "s 5", "s R5" and "s r5" all name R5.
std::int32_t RegisterNumber(const std::string& line) {
  if (line.size() < 2) return 0;
  if (line.size() >= 3 && (line[2] == 'R' || line[2] == 'r')) return GetNumber(line.c_str() + 3);
  return GetNumber(line.c_str() + 1);
}

void CommandSet(const std::string& line, Console& console) {
  const std::int32_t number = RegisterNumber(line);
  if (number < 1 || number >= static_cast<std::int32_t>(kRegisterCount)) return;
  std::string answer;
  if (!ReadAnswer(console, msg::kValue, answer)) return;
  machine.reg[number] = static_cast<Word>(GetValue(answer.c_str()));
}

void CommandGo(std::int32_t target, Console& console) {
  BeginRun();
  out_printf(msg::kRunGo, static_cast<ul>(static_cast<Word>(target)));
  out_flush();
  SpinnerFlush flush;
  for (;;) {
    if (machine.pc == target || KeyStopsRun(console)) return;
    const Word before = machine.steps;
    const bool reached = RunUntil(target, StepsToNextSpinner());
    if (machine.steps != before && SpinnerDue()) {
      WriteSpinner(msg::kSpinnerRun, 16);
      flush.AfterSpinner();
    }
    if (reached) return;
  }
}

void CommandRunFast(std::int32_t count, Console& console) {
  BeginRun();
  out_printf(msg::kRunFast, static_cast<int>(count));
  out_flush();
  SpinnerFlush flush;
  for (Word left = static_cast<Word>(count); left != 0;) {
    if (KeyStopsRun(console)) return;
    const Word chunk = std::min(left, StepsToNextSpinner());
    RunSteps(chunk);
    left -= chunk;
    if (SpinnerDue()) {
      WriteSpinner(msg::kSpinnerRun, 16);
      flush.AfterSpinner();
    }
  }
}

// Each picture is drawn before the window follows the program counter.
void CommandNext(std::int32_t count, Console& console) {
  BeginRun();
  out_printf(msg::kRunNext, static_cast<int>(count));
  out_flush();
  for (std::int32_t i = 0; i < count; ++i) {
    if (KeyStopsRun(console)) return;
    Step();
    console.ClearScreen();
    ShowSim();
    RecentreWindow();
    WriteSpinner(msg::kSpinnerNext, 2);
    out_flush();
  }
}

void CommandPrint(const std::string& line, Console& console) {
  const std::int32_t n = GetValue(Rest(line));
  out_printf(msg::kConversion, static_cast<long>(n), ConvertToSignedHex(static_cast<Word>(n)),
             static_cast<ul>(static_cast<Word>(n)));
  out_flush();
  WaitForReturn(console);
}

// A command runs when its row is the first whose prefix starts the line
// ("" matches only the empty line); "reset" is tested before "r".
struct CommandRow {
  const char* prefix;
  Outcome (*run)(const std::string& line, Console& console);
};

using Line = const std::string&;

// r and n take a count; without a positive one the line is no command.
Outcome RunCounted(Line line, Console& console, void (*command)(std::int32_t, Console&)) {
  const std::int32_t count = GetNumber(Rest(line));
  if (count <= 0) return Outcome::kIgnored;
  command(count, console);
  return Outcome::kAccepted;
}

constexpr Outcome kAccepted = Outcome::kAccepted;

const CommandRow kCommands[] = {
    {"", [](Line, Console&) { CommandStep(); return kAccepted; }},
    {"?", [](Line, Console& console) { CommandHelp(console); return kAccepted; }},
    {"h", [](Line, Console& console) { CommandHelp(console); return kAccepted; }},
    {"reset", [](Line, Console&) { CommandReset(); return kAccepted; }},
    {"init", [](Line, Console&) { dlx_init(); return kAccepted; }},
    {"q", [](Line, Console&) { return Outcome::kQuit; }},  // also "quit"
    {"c", [](Line, Console&) { CommandClear(); return kAccepted; }},
    {"l ", [](Line line, Console& console) { CommandLoad(line, console); return kAccepted; }},
    {"f", [](Line line, Console& console) { CommandFill(line, console); return kAccepted; }},
    {"s", [](Line line, Console& console) { CommandSet(line, console); return kAccepted; }},
    {"g", [](Line line, Console& console) { CommandGo(GetValue(Rest(line)), console); return kAccepted; }},
    {"r", [](Line line, Console& console) { return RunCounted(line, console, CommandRunFast); }},
    {"n", [](Line line, Console& console) { return RunCounted(line, console, CommandNext); }},
    {"m", [](Line, Console&) { offset_syntax ^= 1; return kAccepted; }},
    {"p", [](Line line, Console& console) { CommandPrint(line, console); return kAccepted; }},
    {"j", [](Line line, Console&) { machine.pc = GetValue(Rest(line)); return kAccepted; }},
    {"d", [](Line line, Console&) { dumpstart = static_cast<Word>(GetValue(Rest(line))); return kAccepted; }},
};

}  // namespace

std::int32_t GetNumber(const char* text) {
  if (std::isspace(static_cast<unsigned char>(*text))) ++text;
  bool negative = false;
  for (; *text == '-'; ++text) negative = !negative;
  Word value;
  if (*text == '%') {
    value = ParseBinary(text);
  } else if (text[0] == '0' && text[1] == 'x') {
    value = ParseHex(text + 2);
  } else if (*text == '$') {
    value = ParseHex(text + 1);
  } else {
    value = ParseDecimal(text);
  }
  return static_cast<std::int32_t>(negative ? 0u - value : value);
}

void UseLabels(LabelList labels) {
  screen_labels = std::move(labels);
  have_labels = true;
}

std::int32_t GetValue(const char* text) {
  if (have_labels) {
    std::string word(std::isspace(static_cast<unsigned char>(*text)) ? text + 1 : text);
    // A name holds no blank: what the line editor leaves at its end is none.
    while (!word.empty() && std::isspace(static_cast<unsigned char>(word.back()))) word.pop_back();
    Word value = 0;
    std::string bad_offset;
    if (!ParseBatchNumber(word, value) &&
        ValueOfName(word, screen_labels, value, bad_offset) == NameValue::kFound)
      return static_cast<std::int32_t>(value);
  }
  return GetNumber(text);
}

Outcome RunCommand(const std::string& line, Console& console) {
  for (const CommandRow& row : kCommands) {
    if (*row.prefix ? StartsWith(line, row.prefix) : line.empty()) return row.run(line, console);
  }
  return Outcome::kIgnored;
}

void Simulate(Console& console) {
  dlx_reset();
  CentreWindow();
  std::string line;
  for (;;) {
    console.ClearScreen();
    ShowSim();
    out_write(msg::kBeforePrompt);
    out_write(msg::kPrompt);
    out_flush();
    Outcome outcome;
    do {
      if (!console.ReadLine(line)) return;
      outcome = RunCommand(line, console);
    } while (outcome == Outcome::kIgnored);
    if (outcome == Outcome::kQuit) return;
    RecentreWindow();
  }
}

}  // namespace tirrel
