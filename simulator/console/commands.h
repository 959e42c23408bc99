// The command loop and its commands.
#pragma once

#include <cstdint>
#include <string>

namespace tirrel {

class Console;

/// Runs the command loop until the user quits or the input ends.
void Simulate(Console& console);

/// The number a user typed: one leading blank skipped, each "-" flips the
/// sign, then "%" binary, "0x" or "$" hexadecimal, else decimal; 0 when
/// nothing parses.
std::int32_t GetNumber(const char* text);

enum class Outcome { kAccepted, kIgnored, kQuit };

/// Carries out one command line (the table of commands); kIgnored when the
/// line is not a command, which the loop answers by reading the next line.
Outcome RunCommand(const std::string& line, Console& console);

}  // namespace tirrel
