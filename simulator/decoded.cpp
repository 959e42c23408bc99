/*
 * Turns an instruction word into the entry that the fast run loop executes. DecodeWord looks at
 * the opcode first, since it decides which field holds rd, and the two switch tables choose the
 * Op. No result is kUndecoded: the loop's handler for that Op decodes and dispatches the same
 * entry again, so it would never get past it.
 */
#include "decoded.h"

namespace tirrel {
namespace {

using namespace dlx;

Decoded Make(Op op, unsigned rd, unsigned rs1, unsigned rs2, std::int32_t imm) {
  return Decoded{op, static_cast<std::uint8_t>(rd), static_cast<std::uint8_t>(rs1),
                 static_cast<std::uint8_t>(rs2), imm};
}

Op RegisterFormOp(unsigned function) {
  switch (function) {
    case kFnSlli: return Op::kSlli;
    case kFnSrli: return Op::kSrli;
    case kFnSub: return Op::kSub;
    case kFnAdd: return Op::kAdd;
    case kFnXor: return Op::kXor;
    case kFnOr: return Op::kOr;
    case kFnAnd: return Op::kAnd;
    default: return Op::kNothing;
  }
}

// Immediate-form instructions that write rd.
Op ImmediateResultOp(unsigned op) {
  switch (op) {
    case kOpAddi: return Op::kAddi;
    case kOpLw: return Op::kLw;
    case kOpSgti: return Op::kSgti;
    case kOpSeqi: return Op::kSeqi;
    case kOpSgei: return Op::kSgei;
    case kOpSlti: return Op::kSlti;
    case kOpSnei: return Op::kSnei;
    case kOpSlei: return Op::kSlei;
    default: return Op::kNothing;
  }
}

}  // namespace

Decoded DecodeWord(Word word) {
  const unsigned op = opcode(word);
  if (op == kOpSpecial) {
    const unsigned rd = rd_reg(word);
    const Op kind = RegisterFormOp(aluf(word));
    // The run loop's handlers store into r[rd] without a test, so an ADD with rd 0 must become
    // kNothing or R0 would change.
    return Make(rd == 0 ? Op::kNothing : kind, rd, rs1(word), rs2(word), 0);
  }
  const unsigned rd = rd_imm(word);
  const std::int32_t imm = imm16(word);
  // These return before the R0 check because they do not write rd: SW reads it, so storing R0 must
  // still reach memory.
  switch (op) {
    case kOpBeqz: return Make(Op::kBeqz, rd, rs1(word), 0, imm);
    case kOpBnez: return Make(Op::kBnez, rd, rs1(word), 0, imm);
    case kOpJr: return Make(Op::kJr, rd, rs1(word), 0, imm);
    case kOpJalr: return Make(Op::kJalr, rd, rs1(word), 0, imm);
    case kOpSw: return Make(Op::kSw, rd, rs1(word), 0, imm);
    default: break;
  }
  Op kind = ImmediateResultOp(op);
  if (rd == 0) kind = kind == Op::kLw ? Op::kLwDiscard : Op::kNothing;
  return Make(kind, rd, rs1(word), 0, imm);
}

}  // namespace tirrel
