// The instruction encoding and the code file keywords: the contract between
// the assembler, which produces words and code files, and the simulator,
// which loads, executes and disassembles them.
#pragma once

#include <cstdint>

namespace dlx {

using Word = std::uint32_t;

// Field positions of an instruction word.
constexpr unsigned kOpcodeShift = 26;  // bits 31..26, both forms
constexpr unsigned kRs1Shift = 21;     // bits 25..21, both forms
constexpr unsigned kRdImmShift = 16;   // bits 20..16: rd of the immediate form
constexpr unsigned kRs2Shift = 16;     // bits 20..16: rs2 of the register form
constexpr unsigned kRdRegShift = 11;   // bits 15..11: rd of the register form
constexpr unsigned kShamtShift = 6;    // bits 10..6: shift amount
constexpr Word kRegMask = 0x1F;
constexpr Word kImmMask = 0xFFFF;
constexpr Word kAlufMask = 0x3F;

// Opcodes (bits 31..26).
constexpr unsigned kOpSpecial = 0x00;  // register form, selected by aluf
constexpr unsigned kOpBeqz = 0x04;
constexpr unsigned kOpBnez = 0x05;
constexpr unsigned kOpAddi = 0x0B;
constexpr unsigned kOpJr = 0x16;
constexpr unsigned kOpJalr = 0x17;
constexpr unsigned kOpSgti = 0x19;
constexpr unsigned kOpSeqi = 0x1A;
constexpr unsigned kOpSgei = 0x1B;
constexpr unsigned kOpSlti = 0x1C;
constexpr unsigned kOpSnei = 0x1D;
constexpr unsigned kOpSlei = 0x1E;
constexpr unsigned kOpLw = 0x23;
constexpr unsigned kOpSw = 0x2B;
constexpr unsigned kOpNop = 0x30;  // executes as a no-operation; never assembled

// Function codes of the register form (bits 5..0).
constexpr unsigned kFnSlli = 0x00;
constexpr unsigned kFnSrli = 0x02;
constexpr unsigned kFnSub = 0x22;
constexpr unsigned kFnAdd = 0x23;
constexpr unsigned kFnXor = 0x24;
constexpr unsigned kFnOr = 0x25;
constexpr unsigned kFnAnd = 0x26;

// Field extraction, shared by the core and the disassembler.
inline unsigned opcode(Word ir) { return ir >> kOpcodeShift; }
inline unsigned rs1(Word ir) { return (ir >> kRs1Shift) & kRegMask; }
inline unsigned rs2(Word ir) { return (ir >> kRs2Shift) & kRegMask; }
inline unsigned rd_imm(Word ir) { return (ir >> kRdImmShift) & kRegMask; }
inline unsigned rd_reg(Word ir) { return (ir >> kRdRegShift) & kRegMask; }
inline unsigned aluf(Word ir) { return ir & kAlufMask; }
inline std::int32_t imm16(Word ir) { return static_cast<std::int16_t>(ir & kImmMask); }

// Word builders: the base codes of the assembler's table are built from these.
constexpr Word immediate_form(unsigned op, unsigned rs1 = 0, unsigned rd = 0, Word imm = 0) {
  return (Word(op) << kOpcodeShift) | (Word(rs1) << kRs1Shift) | (Word(rd) << kRdImmShift) |
         (imm & kImmMask);
}
constexpr Word register_form(unsigned fn, unsigned rs1 = 0, unsigned rs2 = 0, unsigned rd = 0,
                             unsigned shamt = 0) {
  return (Word(rs1) << kRs1Shift) | (Word(rs2) << kRs2Shift) | (Word(rd) << kRdRegShift) |
         (Word(shamt) << kShamtShift) | (fn & kAlufMask);
}

// The shift instructions always shift by one; the assembler writes 1 in the
// shift-amount field.
constexpr unsigned kShiftByOne = 1;

// Code file keywords; each stands alone on its line.
constexpr const char* kKeywordCode = ".CODE";
constexpr const char* kKeywordData = ".DATA";
constexpr const char* kKeywordDs = ".DS";
constexpr const char* kKeywordFile = ".FILE";

}  // namespace dlx
