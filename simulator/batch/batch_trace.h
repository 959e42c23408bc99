// The trace of a batch run: one line per executed step.
#pragma once

#include <cstdio>

namespace tirrel {

/// Executes one Step and writes its line to `trace`: the step number, the
/// pc and the word of the instruction, its disassembly as the screen shows
/// it, and the register or memory word whose value the step changed, with
/// the new value (nothing when no value changed).
void TracedStep(std::FILE* trace);

}  // namespace tirrel
