// What single steps and the fast paths must agree on: the registers, pc,
// both counters and windows of memory.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <ostream>
#include <utility>
#include <vector>

#include "machine/core.h"
#include "machine/memory.h"

namespace tirrel_test {

struct MachineSnapshot {
  tirrel::Word reg[32];
  std::int32_t pc;
  tirrel::Word steps, busaccesses;
  std::vector<tirrel::Word> memory;

  bool operator==(const MachineSnapshot& o) const {
    return std::equal(reg, reg + 32, o.reg) && pc == o.pc && steps == o.steps &&
           busaccesses == o.busaccesses && memory == o.memory;
  }
};

/// The machine now, with the memory of each window (first address, words).
inline MachineSnapshot TakeSnapshot(std::initializer_list<std::pair<tirrel::Word, tirrel::Word>> windows) {
  MachineSnapshot s;
  std::copy(tirrel::machine.reg, tirrel::machine.reg + 32, s.reg);
  s.pc = tirrel::machine.pc;
  s.steps = tirrel::machine.steps;
  s.busaccesses = tirrel::machine.busaccesses;
  for (const auto& [from, count] : windows) {
    for (tirrel::Word a = from; a < from + count; ++a) s.memory.push_back(tirrel::mem_read(a));
  }
  return s;
}

inline void PrintTo(const MachineSnapshot& s, std::ostream* os) {
  *os << "pc=" << std::hex << s.pc << std::dec << " steps=" << s.steps << " bus=" << s.busaccesses;
  for (int r = 1; r < 32; ++r) *os << " R" << r << "=" << std::hex << s.reg[r] << std::dec;
}

}  // namespace tirrel_test
