// The simulator's screen: sixteen disassembly rows beside the 32 registers,
// then the status rows beside the memory window; and the help page.
#pragma once

#include <cstdint>
#include <string>

namespace tirrel {

class Console;

inline constexpr int kWindowRows = 16;
inline constexpr std::uint32_t kInitialDumpStart = 0x00800000;

extern std::int32_t upper;       // address in the first disassembly row
extern std::int32_t lower;       // address in the last row: upper + 15
extern std::uint32_t dumpstart;  // first address of the memory window

/// Puts pc into the eighth row.
void CentreWindow();
/// Centres the window when pc is not strictly inside it.
void RecentreWindow();

/// Appends the 22 screen lines for the current state.
void AppendScreen(std::string& screen);
/// Writes the 22 screen lines.
void ShowSim();
/// Writes the help page and waits for Return.
void ShowHelp(Console& console);

/// Reads keys until Return (or the end of input).
void WaitForReturn(Console& console);

}  // namespace tirrel
