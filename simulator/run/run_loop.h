// The run loop behind r, g and batch runs (run_loop.cpp): the same state as
// that many calls of Step, with hot code run as compiled blocks.
#pragma once

#include <cstdint>

namespace tirrel {

/// Executes `count` steps with the same effect as that many calls of Step.
/// With `halted` given, the run also stops after a step that leaves pc
/// where it was (LeavesPcInPlace, the way programs end), and *halted tells
/// whether it did.
void RunSteps(std::uint32_t count, bool* halted = nullptr);
/// Executes up to `count` steps, stopping before any step when pc equals
/// `target`; returns true when it stopped there. `halted` as for RunSteps.
bool RunUntil(std::int32_t target, std::uint32_t count, bool* halted = nullptr);

class StopMarks;
/// Executes up to `count` steps, stopping before any step when pc is one of
/// `marks`, and after a step that leaves pc where it was (*halted then
/// true); returns true when it stopped at a mark. Blocks that hold a mark
/// are not entered, so the stop is exact.
bool RunUntilMarked(const StopMarks& marks, std::uint32_t count, bool* halted);

}  // namespace tirrel
