// The instructions that the differential tests (fast_run_test.cpp,
// compiled_code_test.cpp) draw their random programs from, taken from the
// instruction table: an instruction added there reaches both tests.
#pragma once

#include <array>
#include <cstddef>

#include "dlx.h"
#include "instruction_table.h"

namespace tirrel_test {

/// Immediate-form instructions that compute a result from Rs and imm into
/// Rd (no load or store).
constexpr bool ComputesFromAnImmediate(const dlx::Instruction& row) {
  return !dlx::IsAlias(row) && row.form == dlx::Form::kImmediate && row.bus == dlx::Bus::kFetch &&
         row.operands[0] == dlx::Operand::kRd && row.operands[2] == dlx::Operand::kImm;
}
constexpr bool IsRegisterForm(const dlx::Instruction& row) {
  return !dlx::IsAlias(row) && row.form == dlx::Form::kRegister;
}

template <bool (*kTaken)(const dlx::Instruction&)>
constexpr std::size_t CountOf() {
  std::size_t count = 0;
  for (const dlx::Instruction& row : dlx::kInstructions) count += kTaken(row);
  return count;
}

/// The codes of the rows `kTaken` takes in ascending order (so that a seed
/// draws the same program whatever the order of the table), then the
/// `extra` ones.
template <bool (*kTaken)(const dlx::Instruction&), std::size_t kExtra>
constexpr std::array<unsigned, CountOf<kTaken>() + kExtra> CodesOf(std::array<unsigned, kExtra> extra) {
  std::array<unsigned, CountOf<kTaken>() + kExtra> codes{};
  std::size_t n = 0;
  for (const dlx::Instruction& row : dlx::kInstructions) {
    if (!kTaken(row)) continue;
    std::size_t at = n++;
    for (; at > 0 && codes[at - 1] > row.code; --at) codes[at] = codes[at - 1];
    codes[at] = row.code;
  }
  for (unsigned code : extra) codes[n++] = code;
  return codes;
}

/// Immediate-form operations that compute a result into rd.
inline constexpr auto kImmediateOps = CodesOf<ComputesFromAnImmediate, 0>({});
/// Register-form function codes, with one that no instruction has.
inline constexpr auto kFunctions = CodesOf<IsRegisterForm, 1>({0x01});
static_assert(dlx::InstructionOf(dlx::Form::kRegister, 0x01) < 0, "0x01 stands for an undefined function");

/// One of the values, drawn by `random` (a standard random engine).
template <typename Random, typename T, std::size_t N>
T PickFrom(Random& random, const std::array<T, N>& values) {
  return values[random() % N];
}

}  // namespace tirrel_test
