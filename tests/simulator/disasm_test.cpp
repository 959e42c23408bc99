/*
 * Puts words into simulator memory, disassembles them by address and compares the exact text,
 * spacing included. The global offset_syntax selects how loads and stores show their address, so
 * the table test sets it before each call and checks every word both ways.
 */
#include "simulator_fixture.h"

namespace tirrel_test {
namespace {

using namespace dlx;
using tirrel::Disassemble;

struct DisassemblyCase {
  Word word;
  const char* text;              // offset_syntax 0
  // Null means that both syntaxes give the same text, which holds for everything but LW and SW.
  const char* offset_text = nullptr;  // offset_syntax 1, when it differs
};

const DisassemblyCase kCases[] = {
    {0x00201040, "slli   R2,R1"},
    {register_form(kFnSlli, 31, 0, 30, 0), "slli   R30,R31"},
    {0x00201042, "srli   R2,R1"},
    {0x00221822, "sub    R3,R1,R2"},
    {0x00221823, "add    R3,R1,R2"},
    {register_form(kFnXor, 10, 20, 30), "xor    R30,R10,R20"},
    {register_form(kFnOr, 1, 2, 3), "or     R3,R1,R2"},
    {register_form(kFnAnd, 1, 2, 3), "and    R3,R1,R2"},
    {0x1020FFFF, "beqz   R1,$ffff"},
    {immediate_form(kOpBnez, 7, 0, 0x10), "bnez   R7,$10"},
    {0x2C000000, "addi   R0,R0,$0"},
    {0x2CC50000, "addi   R5,R6,$0"},
    {0x2C01FFFE, "addi   R1,R0,$fffe"},
    {immediate_form(kOpJr, 31), "jr     R31"},
    {immediate_form(kOpJalr, 4), "jalr   R4"},
    {0x8C410004, "lw     R1,R2,$4", "lw     R1,$4(R2)"},
    {immediate_form(kOpLw, 31, 30, 0x8000), "lw     R30,R31,$8000", "lw     R30,$8000(R31)"},
    {0xAC410004, "sw     R1,R2,$4", "sw     $4(R2),R1"},
    {immediate_form(kOpSgti, 2, 1, 3), "sgti   R1,R2,$3"},
    {immediate_form(kOpSeqi, 2, 1, 3), "seqi   R1,R2,$3"},
    {immediate_form(kOpSgei, 2, 1, 3), "sgei   R1,R2,$3"},
    {immediate_form(kOpSlti, 2, 1, 0xFFFF), "slti   R1,R2,$ffff"},
    {immediate_form(kOpSnei, 2, 1, 3), "snei   R1,R2,$3"},
    {immediate_form(kOpSlei, 2, 1, 3), "slei   R1,R2,$3"},
    {0xC0000000, "nop    ($c0000000)"},
    {0xC3FFFFFF, "nop    ($c3ffffff)"},
    {0xFFFFFFFF, "????   ($ffffffff)"},
    {0x00221801, "????   ($00221801)"},
    {0x60000000, "????   ($60000000)"},
    {0x7C000000, "????   ($7c000000)"},
    {0x08000000, "????   ($08000000)"},
};

class DisassemblerTest : public SimulatorTest {};

TEST_F(DisassemblerTest, FormatTableInBothSyntaxes) {
  for (const DisassemblyCase& c : kCases) {
    SCOPED_TRACE(c.text);
    tirrel::mem_write(0x10, c.word);
    tirrel::offset_syntax = 0;
    EXPECT_STREQ(Disassemble(0x10), c.text);
    tirrel::offset_syntax = 1;
    EXPECT_STREQ(Disassemble(0x10), c.offset_text ? c.offset_text : c.text);
  }
}

// Two-digit registers and a four-digit offset make the widest line: 7 columns of mnemonic, 4 for
// "R30,", 5 for "$abcd" and 5 for "(R31)" give 21.
TEST_F(DisassemblerTest, LongestTextFitsItsField) {
  tirrel::mem_write(0, immediate_form(kOpLw, 31, 30, 0xABCD));
  tirrel::offset_syntax = 1;
  EXPECT_EQ(std::string(Disassemble(0)).size(), 21u);
}

// Nothing is written first: a read there yields $FFFFFFFF, which decodes to no instruction.
TEST_F(DisassemblerTest, UnmappedAddressesShowTheUnloadedWord) {
  EXPECT_STREQ(Disassemble(0xFFFFFFF9), "????   ($ffffffff)");
}

// Despite the name no minus sign is printed: -2 comes out as $fffe, and $12345 loses its top digit
// to become $2345.
TEST_F(DisassemblerTest, SignedHexShowsTheLow16Bits) {
  const std::pair<Word, const char*> cases[] = {
      {0, "$0"}, {0xFFFFFFFF, "$ffff"}, {0xFFFFFFFE, "$fffe"}, {0x12345, "$2345"}, {0xA, "$a"}};
  for (auto [value, text] : cases) EXPECT_STREQ(tirrel::ConvertToSignedHex(value), text);
}

}  // namespace
}  // namespace tirrel_test
