// The simulated processor: its state, its two initialisations, the single
// step that is the reference for every instruction, and the fast run loop.
#pragma once

#include <cstdint>

#include "dlx.h"

namespace tirrel {

using dlx::Word;

inline constexpr unsigned kRegisterCount = 32;
inline constexpr unsigned kReturnRegister = 31;

struct MachineState {
  Word reg[kRegisterCount];  // R0 is always 0
  std::int32_t pc;           // word address of the next instruction
  Word ir;                   // the word fetched last
  Word rs1, rs2, rd, aluf;   // decoded fields of ir, scratch of one step
  std::int32_t imm;          // sign-extended immediate of ir
  Word steps;                // instructions since the last reset or clear
  Word busaccesses;          // fetches plus LW/SW accesses since then
};

extern MachineState machine;

/// Every memory word $FFFFFFFF, every register 0; pc and counters stay.
void dlx_init();
/// pc, ir and the counters 0; registers and memory stay.
void dlx_reset();
/// Executes the instruction at pc.
void Step();

/// Executes `count` steps with the same effect as that many calls of Step.
/// With `halted` given, the run also stops after a step that leaves pc
/// where it was (a taken branch or jump to its own address, the way
/// programs end), and *halted tells whether it did.
void RunSteps(std::uint32_t count, bool* halted = nullptr);
/// Executes up to `count` steps, stopping before any step when pc equals
/// `target`; returns true when it stopped there. `halted` as for RunSteps.
bool RunUntil(std::int32_t target, std::uint32_t count, bool* halted = nullptr);

}  // namespace tirrel
