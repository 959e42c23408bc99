// The decoder of the fast paths reads the same fields and finds the same
// operation as Step, for every form of every word.
#include <gtest/gtest.h>

#include "machine/decoded.h"

namespace tirrel_test {
namespace {

using namespace dlx;
using tirrel::Decoded;
using tirrel::DecodeWord;
using tirrel::Op;

// Expected fields of one decoded word. An immediate form has its second register in rd, also for
// SW, where that register is the source of the store, and leaves rs2 at 0. The immediate is
// sign-extended, so $8000 becomes -32768; register forms have 0 there, even with a shift amount.
struct DecodeCase {
  Word word;
  Op op;
  unsigned rd, rs1, rs2;
  std::int32_t imm;
};

TEST(DecodeWordTest, EachOperationFromItsCode) {
  // Words whose only effect would be a write to R0 become kNothing, but a load to R0 keeps its own
  // kLwDiscard because its bus access still counts. A branch with offset -1 lands on itself, since
  // pc + 1 - 1 = pc, and gets a halt operation in place of the plain branch. The register and
  // immediate fields are filled in for kNothing too, as the rows for kOpNop and $FFFFFFFF show.
  const DecodeCase cases[] = {
      {register_form(kFnSlli, 1, 0, 3, 1), Op::kSlli, 3, 1, 0, 0},
      {register_form(kFnSrli, 1, 0, 3, 1), Op::kSrli, 3, 1, 0, 0},
      {register_form(kFnSub, 1, 2, 3), Op::kSub, 3, 1, 2, 0},
      {register_form(kFnAdd, 1, 2, 3), Op::kAdd, 3, 1, 2, 0},
      {register_form(kFnXor, 1, 2, 3), Op::kXor, 3, 1, 2, 0},
      {register_form(kFnOr, 1, 2, 3), Op::kOr, 3, 1, 2, 0},
      {register_form(kFnAnd, 30, 29, 31), Op::kAnd, 31, 30, 29, 0},
      {register_form(0x01, 1, 2, 3), Op::kNothing, 3, 1, 2, 0},  // no such function
      {register_form(kFnAdd, 1, 2, 0), Op::kNothing, 0, 1, 2, 0},
      {immediate_form(kOpBeqz, 4, 0, 0xFFFE), Op::kBeqz, 0, 4, 0, -2},
      {immediate_form(kOpBnez, 4, 0, 7), Op::kBnez, 0, 4, 0, 7},
      {immediate_form(kOpBeqz, 4, 0, 0xFFFF), Op::kHaltIfZero, 0, 4, 0, -1},  // to itself
      {immediate_form(kOpBnez, 4, 0, 0xFFFF), Op::kHaltUnlessZero, 0, 4, 0, -1},
      {immediate_form(kOpBeqz, 0, 0, 0xFFFF), Op::kHaltIfZero, 0, 0, 0, -1},
      {immediate_form(kOpAddi, 1, 2, 0x8000), Op::kAddi, 2, 1, 0, -32768},
      {immediate_form(kOpAddi, 1, 0, 5), Op::kNothing, 0, 1, 0, 5},
      {immediate_form(kOpJr, 5), Op::kJr, 0, 5, 0, 0},
      {immediate_form(kOpJalr, 5), Op::kJalr, 0, 5, 0, 0},
      {immediate_form(kOpLw, 1, 2, 3), Op::kLw, 2, 1, 0, 3},
      {immediate_form(kOpLw, 1, 0, 3), Op::kLwDiscard, 0, 1, 0, 3},
      {immediate_form(kOpSw, 1, 0, 3), Op::kSw, 0, 1, 0, 3},  // stores R0
      {immediate_form(kOpSgti, 1, 2, 3), Op::kSgti, 2, 1, 0, 3},
      {immediate_form(kOpSeqi, 1, 2, 3), Op::kSeqi, 2, 1, 0, 3},
      {immediate_form(kOpSgei, 1, 2, 3), Op::kSgei, 2, 1, 0, 3},
      {immediate_form(kOpSlti, 1, 2, 3), Op::kSlti, 2, 1, 0, 3},
      {immediate_form(kOpSnei, 1, 2, 3), Op::kSnei, 2, 1, 0, 3},
      {immediate_form(kOpSlei, 1, 2, 3), Op::kSlei, 2, 1, 0, 3},
      {immediate_form(kOpSlei, 1, 0, 3), Op::kNothing, 0, 1, 0, 3},
      {immediate_form(kOpNop, 1, 2, 3), Op::kNothing, 2, 1, 0, 3},
      {0xFFFFFFFF, Op::kNothing, 31, 31, 0, -1},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.word);
    const Decoded d = DecodeWord(c.word);
    EXPECT_EQ(d.op, c.op);
    EXPECT_EQ(d.rd, c.rd);
    EXPECT_EQ(d.rs1, c.rs1);
    EXPECT_EQ(d.rs2, c.rs2);
    EXPECT_EQ(d.imm, c.imm);
  }
}

// Zero-filled memory reads as "not decoded yet".
TEST(DecodeWordTest, ZeroFilledEntriesAreNotDecodedYet) {
  // Keep this value at 0 when adding operations: if another Op took it, an entry of zero bytes
  // would look like a word already decoded to that operation.
  EXPECT_EQ(static_cast<unsigned>(Op::kUndecoded), 0u);
}

}  // namespace
}  // namespace tirrel_test
