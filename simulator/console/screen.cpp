/*
 * Formats the disassembly, registers, counters and a stretch of memory into one string, then
 * passes it to the output in a single write. The window bounds and dumpstart are globals, so the
 * rows shown depend on what was last set there. Drawing does not move the window: RecentreWindow
 * has to run first if pc must be visible.
 */
#include "console/screen.h"

#include "console/console.h"
#include "machine/core.h"
#include "machine/disasm.h"
#include "machine/memory.h"
#include "machine/messages.h"
#include "machine/output.h"

namespace tirrel {

// With both bounds 0, no pc lies strictly between them, so the first RecentreWindow centres
// whatever pc is.
std::int32_t upper = 0;
std::int32_t lower = 0;
std::uint32_t dumpstart = kInitialDumpStart;

namespace {

using ul = unsigned long;

// Adds as unsigned so that an address wraps instead of overflowing a signed integer: pc 0 with
// delta -7 gives $FFFFFFF9.
std::int32_t Offset(std::int32_t address, std::int32_t delta) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(address) +
                                   static_cast<std::uint32_t>(delta));
}

void AppendDisassemblyRows(std::string& screen) {
  for (int i = 0; i < kWindowRows; ++i) {
    const std::uint32_t address = static_cast<std::uint32_t>(Offset(upper, i));
    const char* format = address == static_cast<std::uint32_t>(machine.pc) ? msg::kRowAtPc : msg::kRow;
    append_printf(screen, format, static_cast<ul>(address), Disassemble(address),
                  static_cast<ul>(i), static_cast<ul>(machine.reg[i]), static_cast<ul>(i + 16),
                  static_cast<ul>(machine.reg[i + 16]));
  }
}

// Status row k ends with four words of the memory window.
void AppendMemoryWords(std::string& screen, const char* format, int k, ul first) {
  const std::uint32_t m = dumpstart + 4 * static_cast<std::uint32_t>(k);
  append_printf(screen, format, first, static_cast<ul>(m), static_cast<ul>(mem_read(m)),
                static_cast<ul>(mem_read(m + 1)), static_cast<ul>(mem_read(m + 2)),
                static_cast<ul>(mem_read(m + 3)));
}

void AppendStatusRows(std::string& screen) {
  const std::uint32_t pc = static_cast<std::uint32_t>(machine.pc);
  AppendMemoryWords(screen, msg::kStatusPc, 0, pc);
  AppendMemoryWords(screen, msg::kStatusPcCmd, 1, mem_read(pc));
  AppendMemoryWords(screen, msg::kStatusExecuted, 2, machine.steps);
  AppendMemoryWords(screen, msg::kStatusBus, 3, machine.busaccesses);
  // The fifth memory row, dumpstart + 16 to + 19, is formatted here because its first column is a
  // text, which AppendMemoryWords cannot take.
  const std::uint32_t m = dumpstart + 16;
  append_printf(screen, msg::kStatusMode, offset_syntax ? msg::kModeOffset : msg::kModeRegister,
                static_cast<ul>(m), static_cast<ul>(mem_read(m)), static_cast<ul>(mem_read(m + 1)),
                static_cast<ul>(mem_read(m + 2)), static_cast<ul>(mem_read(m + 3)));
}

}  // namespace

void CentreWindow() {
  upper = Offset(machine.pc, -7);
  lower = Offset(machine.pc, 8);
}

void RecentreWindow() {
  // The edge rows count as outside: with rows 93 to 108, pc 108 moves the window to 101 to 116.
  if (upper >= machine.pc || lower <= machine.pc) CentreWindow();
}

void AppendScreen(std::string& screen) {
  AppendDisassemblyRows(screen);
  screen += msg::kBlankLine;
  AppendStatusRows(screen);
}

void ShowSim() {
  std::string screen;
  AppendScreen(screen);
  out_write(screen);
}

void WaitForReturn(Console& console) {
  for (;;) {
    int key = console.ReadKey();
    // The end of input must end the wait too, or a console that keeps returning it would loop here
    // for ever.
    if (key == kReturnKey || key == kEndOfInput) return;
  }
}

void ShowHelp(Console& console) {
  out_printf(msg::kHelpTitle, msg::kVersionMajor, msg::kVersionMinor);
  out_write(msg::kHelpBody);
  out_flush();
  WaitForReturn(console);
}

}  // namespace tirrel
