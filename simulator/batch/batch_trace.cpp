/*
 * Executes one step and writes one line about it, finding the change by comparing the machine
 * before and after. TracedStep must fetch the pc, the word, the disassembly and the Snapshot
 * before it calls Step, since the step moves pc and a store may overwrite the very instruction
 * being traced. Change then looks at the registers first and at the stored word last.
 */
#include "batch/batch_trace.h"

#include <string>

#include "machine/core.h"
#include "machine/disasm.h"
#include "machine/memory.h"
#include "machine/messages.h"
#include "machine/output.h"

namespace tirrel {
namespace {

using ul = unsigned long;

// What a step may change: the registers, and the word a store names.
struct Before {
  Word reg[kRegisterCount];
  bool stores;
  Word address;
  Word word;
};

Before Snapshot(Word instruction) {
  Before before;
  std::copy(machine.reg, machine.reg + kRegisterCount, before.reg);
  before.stores = dlx::opcode(instruction) == dlx::kOpSw;
  before.address = machine.reg[dlx::rs1(instruction)] + static_cast<Word>(dlx::imm16(instruction));
  // The address only matters for a store. Any other instruction gets 0 here, which Change takes as
  // the word after the step too, so it finds no memory change and reads no memory.
  before.word = before.stores ? mem_read(before.address) : 0;
  return before;
}

// The changed value as "R05 = $..." or "M[$...] = $...", or "".
std::string Change(const Before& before) {
  std::string change;
  for (unsigned r = 0; r < kRegisterCount; ++r) {
    if (machine.reg[r] != before.reg[r]) {
      append_printf(change, msg::kTraceRegister, static_cast<ul>(r), static_cast<ul>(machine.reg[r]));
      return change;
    }
  }
  const Word after = before.stores ? mem_read(before.address) : before.word;
  if (after != before.word) {
    append_printf(change, msg::kTraceMemory, static_cast<ul>(before.address), static_cast<ul>(after));
  }
  return change;
}

}  // namespace

void TracedStep(std::FILE* trace) {
  const Word pc = static_cast<Word>(machine.pc);
  const Word word = mem_read(pc);
  const std::string text = Disassemble(pc);
  const Before before = Snapshot(word);
  Step();
  const std::string change = Change(before);
  std::string line;
  if (change.empty()) {
    append_printf(line, msg::kTraceStep, static_cast<ul>(machine.steps), static_cast<ul>(pc),
                  static_cast<ul>(word), text.c_str());
  } else {
    append_printf(line, msg::kTraceStepChanged, static_cast<ul>(machine.steps), static_cast<ul>(pc),
                  static_cast<ul>(word), text.c_str(), change.c_str());
  }
  std::fwrite(line.data(), 1, line.size(), trace);
}

}  // namespace tirrel
