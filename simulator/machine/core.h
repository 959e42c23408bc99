// The simulated processor: its state, its two initialisations, and the
// single step that is the reference for every instruction.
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

/// Where a taken branch at `at` goes: `offset` words from the word after it.
inline Word BranchTarget(Word at, std::int32_t offset) { return at + 1 + static_cast<Word>(offset); }

/// The halt rule, the one way programs end: a step that leaves pc where it
/// was (a taken branch or a jump to its own address).
inline bool LeavesPcInPlace(Word pc_before, Word pc_after) { return pc_before == pc_after; }

}  // namespace tirrel
