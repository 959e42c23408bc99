// The instruction table: its rows, their order in the list, the descriptor
// accessors, and the fast lookup against the list search.
#include "model/befehl.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>

#include "instruction_table.h"

namespace {

// Empties and refills the global befehl_liste before each test, so rows that one test inserts or
// erases are gone for the next. The ASSERT ends the test at once if DefineCommands does not return
// 1.
class BefehlTable : public ::testing::Test {
 protected:
  void SetUp() override {
    befehl_liste.dest();
    ASSERT_EQ(DefineCommands(), 1);
  }
};

// What one argument slot of a row holds, part by part.
struct Slot {
  int art;
  int size;
  int sign;
  int relative;
};
// An unused slot reads as zero in all four parts.
constexpr Slot kNone = {0, 0, 0, 0};
constexpr Slot kRs1 = {7, 0, 0, 0};          // bits 25..21
constexpr Slot kRdImm = {8, 0, 0, 0};        // bits 20..16
constexpr Slot kRdReg = {9, 0, 0, 0};        // bits 15..11
constexpr Slot kImmediate = {5, 0x10, 1, 0};  // 16 bits, sign-extended
constexpr Slot kDistance = {5, 0x10, 1, 1};   // 16 bits, sign-extended, from the next word

// The name is the key. ADDI, MOVE and NOP share the code 0x2C000000 and differ only in their count
// and slots, so a code alone does not tell which row was found.
struct Row {
  const char* name;
  unsigned long code;
  int count;
  Slot p[3];
};

// The rows of the instruction set, in the order DefineCommands adds them.
const Row kExpected[] = {
    {"LW", 0x8C000000, 3, {kRdImm, kRs1, kImmediate}},
    {"SW", 0xAC000000, 3, {kRdImm, kRs1, kImmediate}},
    {"ADDI", 0x2C000000, 3, {kRdImm, kRs1, kImmediate}},
    {"SLLI", 0x00000040, 2, {kRdReg, kRs1, kNone}},
    {"SRLI", 0x00000042, 2, {kRdReg, kRs1, kNone}},
    {"ADD", 0x00000023, 3, {kRdReg, kRs1, kRdImm}},
    {"SUB", 0x00000022, 3, {kRdReg, kRs1, kRdImm}},
    {"AND", 0x00000026, 3, {kRdReg, kRs1, kRdImm}},
    {"OR", 0x00000025, 3, {kRdReg, kRs1, kRdImm}},
    {"XOR", 0x00000024, 3, {kRdReg, kRs1, kRdImm}},
    {"SGTI", 0x64000000, 3, {kRdImm, kRs1, kImmediate}},
    {"SEQI", 0x68000000, 3, {kRdImm, kRs1, kImmediate}},
    {"SGEI", 0x6C000000, 3, {kRdImm, kRs1, kImmediate}},
    {"SLTI", 0x70000000, 3, {kRdImm, kRs1, kImmediate}},
    {"SNEI", 0x74000000, 3, {kRdImm, kRs1, kImmediate}},
    {"SLEI", 0x78000000, 3, {kRdImm, kRs1, kImmediate}},
    {"BEQZ", 0x10000000, 2, {kRs1, kDistance, kNone}},
    {"BNEZ", 0x14000000, 2, {kRs1, kDistance, kNone}},
    {"JR", 0x58000000, 1, {kRs1, kNone, kNone}},
    {"JALR", 0x5C000000, 1, {kRs1, kNone, kNone}},
    {"MOVE", 0x2C000000, 2, {kRdImm, kRs1, kNone}},
    {"NOP", 0x2C000000, 0, {kNone, kNone, kNone}},
};

// The list holds the shared table's rows, each inserted at index 0.
TEST_F(BefehlTable, HoldsEveryRowInReverseOrderOfDefinition) {
  const int count = static_cast<int>(dlx::kInstructionCount);
  ASSERT_EQ(befehl_liste.anzahl, count);
  // Inserting at index 0 pushes earlier rows back, so row i of the shared table ends at count - 1
  // - i: the first, LW, is last in the list and the last, NOP, is at 0.
  for (int i = 0; i < count; ++i)
    EXPECT_STREQ(befehl_liste[count - 1 - i].GetName(), dlx::kInstructions[i].mnemonic);
  EXPECT_STREQ(befehl_liste[0].GetName(), "NOP");
  EXPECT_STREQ(befehl_liste[count - 1].GetName(), "LW");
}

// Each row of the known instruction set, with the base code and the
// descriptors built from the shared table.
TEST_F(BefehlTable, RowsHaveTheirCodesAndDescriptors) {
  for (const Row& row : kExpected) {
    SCOPED_TRACE(row.name);
    const Befehl* stored = FindBefehl(row.name);
    // Stops here on a missing row, since the lines below dereference the pointer.
    ASSERT_NE(stored, nullptr);
    EXPECT_STREQ(stored->GetName(), row.name);
    EXPECT_EQ(stored->GetHexCode(), row.code);
    EXPECT_EQ(stored->GetParaZahl(), row.count);
    for (int slot = 0; slot < kMaxBefehlParams; ++slot) {
      // A Row lists three slots; slots from 3 up to kMaxBefehlParams must read as unused.
      const Slot& expected = slot < 3 ? row.p[slot] : kNone;
      EXPECT_EQ(stored->GetArt(slot), expected.art) << "slot " << slot;
      EXPECT_EQ(stored->GetSize(slot), expected.size) << "slot " << slot;
      EXPECT_EQ(stored->GetSigned(slot), expected.sign) << "slot " << slot;
      EXPECT_EQ(stored->GetRelativ(slot), expected.relative) << "slot " << slot;
    }
  }
}

TEST(Befehl, DescriptorPartsAreMaskedNotShifted) {
  // 85 is 64 + 16 + 5: kind 5, size 0x10 left in its place, and the sign bit 64 reported as 1. 213
  // adds 128, which makes slot 1 relative as well. Slot 2 was given 0 and reads as kind 0.
  Befehl b("T", 0, 2, 85, 213, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(b.GetArt(0), 5);
  EXPECT_EQ(b.GetSize(0), 0x10);
  EXPECT_EQ(b.GetSigned(0), 1);
  EXPECT_EQ(b.GetRelativ(0), 0);
  EXPECT_EQ(b.GetRelativ(1), 1);
  EXPECT_EQ(b.GetSigned(1), 1);
  EXPECT_EQ(b.GetArt(2), 0);
}

TEST(Befehl, NamesAreEqualIgnoringLetterCase) {
  Befehl add("ADD", 0x23, 3, 9, 7, 8, 0, 0, 0, 0, 0);
  // The probe has another code, count and slots, so only the name can make the two equal. This is
  // what lets the tests search the list with a Befehl that holds nothing but a name.
  EXPECT_EQ(add == Befehl("add", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(add == "Add", 1);
  // A longer name and a shorter prefix both differ, so the whole name is compared.
  EXPECT_EQ(add == "ADDI", 0);
  EXPECT_EQ(add == "AD", 0);
  std::ostringstream out;
  out << add;
  // The code is printed in decimal: 0x23 is 35, followed by the parameter count 3.
  EXPECT_EQ(out.str(), "ADD 35 3");
}

// Spells the name with bit i of the pattern choosing the case of letter i, set for lower case:
// "ADD" with pattern 5 (binary 101) gives "aDd".
std::string WithCase(const std::string& name, unsigned pattern) {
  std::string word = name;
  for (std::size_t i = 0; i < word.size(); ++i)
    word[i] = static_cast<char>((pattern >> i) & 1 ? std::tolower(word[i]) : std::toupper(word[i]));
  return word;
}

TEST_F(BefehlTable, FindBefehlGivesTheRowTheListSearchGives) {
  for (const Row& row : kExpected) {
    std::size_t length = std::string(row.name).size();
    // Runs through each mix of cases, 2 to the power of the length: 16 spellings for a name of
    // four letters such as JALR.
    for (unsigned pattern = 0; pattern < (1u << length); ++pattern) {
      std::string word = WithCase(row.name, pattern);
      SCOPED_TRACE(word);
      int index = befehl_liste.Search(Befehl(word.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
      ASSERT_GE(index, 0);
      // Compares addresses, not contents: the lookup must hand out the very row stored in the
      // list, not an equal one.
      EXPECT_EQ(FindBefehl(word.c_str()), &befehl_liste[index]);
    }
  }
  // Near misses: a known name with a letter or digit added, a prefix of one, the empty name and a
  // register name.
  for (const char* absent : {"ADDX", "AD", "", "LWW", "MOVE1", "R1"}) {
    SCOPED_TRACE(absent);
    EXPECT_EQ(befehl_liste.Search(Befehl(absent, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)), -1);
    EXPECT_EQ(FindBefehl(absent), nullptr);
  }
}

TEST_F(BefehlTable, FindBefehlAgreesWithTheListSearchForLongAndOddNames) {
  befehl_liste.Insert(Befehl("LongMnemonic", 0x1, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);
  befehl_liste.Insert(Befehl("abcdefghijklmnopqrstuvwxyz", 0x2, 0, 0, 0, 0, 0, 0, 0, 0, 0), 5);
  befehl_liste.Insert(Befehl("", 0x3, 0, 0, 0, 0, 0, 0, 0, 0, 0), 10);
  // The literal is split because d is a hex digit: written as one, the escape would swallow both
  // letters.
  befehl_liste.Insert(Befehl("\xE4" "dd", 0x4, 0, 0, 0, 0, 0, 0, 0, 0, 0), 12);
  // The probes vary case, drop or change the last letters and repeat a known name. The bytes E4
  // and C4 differ by 0x20, as the two cases of an ASCII letter do.
  for (const char* word : {"longmnemonic", "LONGMNEMONIC", "LongMnemoni", "ABCDEFGHIJKLMNOPQRST",
                           "abcdefghijklmnopqrstXYZ", "abcdefghijklmnopqrs", "", "\xE4" "DD",
                           "\xC4" "DD", "ADDIADDI", "ADDIADDIX"}) {
    SCOPED_TRACE(word);
    int index = befehl_liste.Search(Befehl(word, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    // The expected row comes from the list search, so the test states no rule of its own on cut
    // names or letters outside ASCII; it demands only that both ways agree.
    const Befehl* expected = index < 0 ? nullptr : &befehl_liste[index];
    EXPECT_EQ(FindBefehl(word), expected);
  }
}

// A row released and another put in its place leave the table as long as
// before: the index must not hand out the released row.
TEST_F(BefehlTable, FindBefehlNeverFollowsAReleasedRow) {
  // Looks the row up once before the change, so that an index built on first use already knows
  // JALR.
  ASSERT_NE(FindBefehl("JALR"), nullptr);
  const int index = befehl_liste.Search(Befehl("JALR", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
  ASSERT_TRUE(befehl_liste.Erase(index));
  befehl_liste.Insert(Befehl("JUMP", 0x77, 1, 7, 0, 0, 0, 0, 0, 0, 0), index);
  EXPECT_EQ(FindBefehl("JALR"), nullptr);
  ASSERT_NE(FindBefehl("jump"), nullptr);
  EXPECT_EQ(FindBefehl("jump")->GetHexCode(), 0x77u);
}

TEST_F(BefehlTable, FindBefehlFollowsChangesOfTheTable) {
  // The new row stands before the old ADD, and the list search takes the first match, so the
  // lookup must now give this one although its name has another case.
  befehl_liste.Insert(Befehl("add", 0x99, 1, 7, 0, 0, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(FindBefehl("ADD"), &befehl_liste[0]);
  EXPECT_EQ(FindBefehl("ADD")->GetHexCode(), 0x99u);
  // Emptying the list must make the name unknown; after the refill the code is 0x23 again, not the
  // 0x99 of the inserted row.
  befehl_liste.dest();
  EXPECT_EQ(FindBefehl("ADD"), nullptr);
  DefineCommands();
  ASSERT_NE(FindBefehl("add"), nullptr);
  EXPECT_EQ(FindBefehl("add")->GetHexCode(), 0x23u);
}

}  // namespace
