// The command loop and its commands.
#pragma once

#include <cstdint>
#include <string>

#include "batch/batch_values.h"

namespace tirrel {

class Console;

/// Runs the command loop until the user quits or the input ends.
void Simulate(Console& console);

/// The number a user typed: one leading blank skipped, each "-" flips the
/// sign, then "%" binary, "0x" or "$" hexadecimal, else decimal; 0 when
/// nothing parses.
std::int32_t GetNumber(const char* text);

/// Gives the commands the names of a label list (tirrel --labels): from
/// now on an address or a value may also be a name, NAME+N or NAME-N.
void UseLabels(LabelList labels);

/// A number that is an address or a value: with a label list, a name of it
/// (NAME, NAME+N, NAME-N, after one leading blank) when the text is no
/// number; else, and always without a list, GetNumber.
std::int32_t GetValue(const char* text);

enum class Outcome { kAccepted, kIgnored, kQuit };

/// Carries out one command line (the table of commands); kIgnored when the
/// line is not a command, which the loop answers by reading the next line.
Outcome RunCommand(const std::string& line, Console& console);

}  // namespace tirrel
