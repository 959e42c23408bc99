/*
 * Executes one instruction per call of Step, working directly on the global machine state. Step
 * fetches the word at pc, advances pc, counts the step, splits the word into fields kept in the
 * state, and passes control to the register or immediate form. The fast run loop must leave the
 * same registers, pc and counters, so a change to an instruction here needs its match there.
 */
#include "machine/core.h"

#include "machine/memory.h"

namespace tirrel {

using namespace dlx;

MachineState machine;

namespace {

void WriteRegister(Word index, Word value) {
  if (index != 0) machine.reg[index] = value;
}

// The set instructions: the low three opcode bits name the relation.
bool CompareHolds(unsigned op, std::int32_t value, std::int32_t imm) {
  // The comparison is signed: a register holding $FFFFFFFF counts as -1 and is less than 0.
  switch (op & 7) {
    case 1: return value > imm;
    case 2: return value == imm;
    case 3: return value >= imm;
    case 4: return value < imm;
    case 5: return value != imm;
    case 6: return value <= imm;
    default: return false;
  }
}

void ExecuteRegisterForm() {
  MachineState& m = machine;
  const Word a = m.reg[m.rs1];
  const Word b = m.reg[m.rs2];
  switch (m.aluf) {
    // Both shifts move by exactly one bit and ignore rs2; the right shift fills with zero, so
    // $80000000 becomes $40000000.
    case kFnSlli: WriteRegister(m.rd, a << 1); break;
    case kFnSrli: WriteRegister(m.rd, a >> 1); break;
    case kFnSub: WriteRegister(m.rd, a - b); break;
    case kFnAdd: WriteRegister(m.rd, a + b); break;
    case kFnXor: WriteRegister(m.rd, a ^ b); break;
    case kFnOr: WriteRegister(m.rd, a | b); break;
    case kFnAnd: WriteRegister(m.rd, a & b); break;
    default: break;  // undefined function code: no effect
  }
}

// Step has already advanced pc, so offsets count from the next instruction: a taken branch at 10
// with offset -1 computes 11 - 1 and repeats itself.
void AddToPc(std::int32_t offset) {
  machine.pc = static_cast<std::int32_t>(static_cast<Word>(machine.pc) + static_cast<Word>(offset));
}

void ExecuteImmediateForm(unsigned op) {
  MachineState& m = machine;
  const Word base = m.reg[m.rs1];
  const Word address = base + static_cast<Word>(m.imm);
  switch (op) {
    case kOpBeqz: if (base == 0) AddToPc(m.imm); break;
    case kOpBnez: if (base != 0) AddToPc(m.imm); break;
    case kOpAddi: WriteRegister(m.rd, address); break;
    case kOpJr: m.pc = static_cast<std::int32_t>(base); break;
    case kOpJalr:
      m.reg[kReturnRegister] = static_cast<Word>(m.pc);
      // Read after the link is written, not taken from base: if rs1 is the return register, the
      // jump goes to the next instruction.
      m.pc = static_cast<std::int32_t>(m.reg[m.rs1]);
      break;
    case kOpLw:
      // A load to R0 skips the read but still counts its bus access.
      if (m.rd != 0) m.reg[m.rd] = mem_read(address);
      ++m.busaccesses;
      break;
    case kOpSw:
      mem_write(address, m.reg[m.rd]);
      ++m.busaccesses;
      break;
    case kOpSgti: case kOpSeqi: case kOpSgei: case kOpSlti: case kOpSnei: case kOpSlei:
      WriteRegister(m.rd, CompareHolds(op, static_cast<std::int32_t>(base), m.imm) ? 1 : 0);
      break;
    default: break;  // undefined opcodes and the no-operation $30
  }
}

}  // namespace

// Leaves pc and the counters alone, as dlx_reset leaves memory and registers; a full restart needs
// both.
void dlx_init() {
  ClearMemory();
  for (Word& r : machine.reg) r = 0;
}

void dlx_reset() {
  machine.pc = 0;
  machine.ir = 0;
  machine.steps = 0;
  machine.busaccesses = 0;
}

void Step() {
  MachineState& m = machine;
  m.ir = mem_read(static_cast<Word>(m.pc));
  AddToPc(1);
  ++m.steps;
  // This is the fetch; LW and SW add one more, so they cost two.
  ++m.busaccesses;
  const unsigned op = opcode(m.ir);
  m.rs1 = dlx::rs1(m.ir);
  if (op == kOpSpecial) {
    m.rs2 = dlx::rs2(m.ir);
    m.rd = rd_reg(m.ir);
    m.aluf = dlx::aluf(m.ir);
    ExecuteRegisterForm();
  } else {
    m.rd = rd_imm(m.ir);
    m.imm = imm16(m.ir);
    ExecuteImmediateForm(op);
  }
}

}  // namespace tirrel
