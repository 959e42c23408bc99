// Macro translation: the expansion of calls into shifted copies of the
// called macro's blocks, nested calls, parameters, branches across macros,
// and a macro that stays as it was read for its next call.
#include <gtest/gtest.h>

#include <string>

#include "translate_support.h"

namespace {

using namespace translatetest;

// Kinds and addresses of the blocks of a macro, e.g. "Prg@0 Makro: M@3".
std::string BlocksOf(const char* name) {
  std::string text;
  Makro& makro = *FindMakro(name);
  for (int b = 0; b < makro.LenghtBlockListe(); ++b) {
    Block& block = makro.GetBlock(b);
    // A blank goes before every piece except the first, so the result has none at either end.
    if (!text.empty()) text += " ";
    char address[16];
    // Addresses appear as upper-case hexadecimal without leading zeros, so 0x40 is written as 40.
    std::snprintf(address, sizeof address, "%lX", static_cast<unsigned long>(block.GetAdresse()));
    text += std::string(block.GetArt()) + "@" + address;
  }
  return text;
}

TEST(TranslateMakro, ACallIsReplacedByCopiesShiftedToItsAddress) {
  FreshModel();
  Makro& main = AddMakro("MAIN");
  AddBlock(main, "Prg", 0, {"NOP"});
  // The single line of a call block holds the parameter words; it is empty here because M is
  // called without any.
  AddBlock(main, "Makro: M", 0x40, {""});
  AddBlock(main, "Prg", 0x44, {"ADD R1 R2 R3"});
  Makro& m = AddMakro("M");
  AddBlock(m, "Prg", 0, {"ADDI R1 R0 1", "ADDI R1 R0 2", "ADDI R1 R0 3"});
  AddBlock(m, "Prg", 3, {"ADDI R1 R0 4"});
  TranslateMain();
  // The call block is gone, and the blocks of M at 0 and 3 now stand at 0x40 + 0 and 0x40 + 3. The
  // following block stays at 0x44, since M fills exactly the four words between.
  EXPECT_EQ(BlocksOf("MAIN"), "Prg@0 Prg@40 Prg@43 Prg@44");
  EXPECT_EQ(WordsOf("MAIN"),
            "0:2C000000 40:2C010001 41:2C010002 42:2C010003 43:2C010004 44:00430823");
}

TEST(TranslateMakro, EveryCallGetsItsOwnParameters) {
  ScanSource(
      "start: NOP\n"
      "MA SETR (2)\n"
      "       ADDI $1 R0 $2\n"
      "       ADD $1 $1 $1\n"
      "ME\n"
      "       SETR R1 7\n"
      "       SETR R2 0x10\n"
      "halt:  BEQZ R0 halt\n");
  TranslateMain();
  // Each call substitutes its own registers: ADD $1 $1 $1 becomes 00210823 for R1 and 00421023 for
  // R2. The branch to itself at 5 gives 5 - 1 - 5 = -1, stored as FFFF.
  EXPECT_EQ(WordsOf("MAIN"),
            "0:2C000000 1:2C010007 2:00210823 3:2C020010 4:00421023 5:1000FFFF");
  // The macro itself is left as it was read, ready for a further call.
  Block& body = FindMakro("SETR")->GetBlock(0);
  EXPECT_STREQ(body.GetProgZeile(0).GetCode(), "ADDI $1 R0 $2");
  EXPECT_EQ(body.GetProgZeile(0).GetUbersetzt(), 0);
  // The substituted text is found only in the copy placed in MAIN, which is why the macro can
  // serve the next call with other parameters.
  EXPECT_STREQ(FindMakro("MAIN")->GetBlock(1).GetProgZeile(0).GetCode(), " ADDI R1 R0 7     ");
}

TEST(TranslateMakro, NestedCallsAreShiftedOnceForEachLevel) {
  ScanSource(
      "start: NOP\n"
      "MA B (0)\n"
      "       ADD R1 R1 R1\n"
      "ME\n"
      "MA A (1)\n"
      "       NOP\n"
      "       ADDI $1 R0 1\n"
      "       B\n"
      "       B\n"
      "ME\n"
      "       PC = 0x100\n"
      "       A R5\n"
      "       A R6\n");
  TranslateMain();
  // The first B is at 2 within A, and A is called at 0x100, so its ADD lands at 0x102. One A takes
  // four words (NOP, ADDI and two times B), which puts the second call at 0x104.
  EXPECT_EQ(WordsOf("MAIN"),
            "0:2C000000 100:2C000000 101:2C050001 102:00210823 103:00210823 "
            "104:2C000000 105:2C060001 106:00210823 107:00210823");
  EXPECT_EQ(BlocksOf("MAIN").find("Makro"), std::string::npos);
  // A still holds its calls to B after translation; the expansion must work on copies, or the
  // second call of A would start from changed blocks.
  EXPECT_EQ(BlocksOf("A"), "Prg@0 Makro: B@2 Prg@3 Makro: B@3 Prg@4");
}

TEST(TranslateMakro, BranchesInsideAMacroKeepTheirDistanceInEveryCopy) {
  ScanSource(
      "start: NOP\n"
      "MA COUNT (1)\n"
      "again: ADDI $1 $1 -1\n"
      "       BNEZ $1 again\n"
      "ME\n"
      "       COUNT R1\n"
      "       COUNT R2\n");
  testing::internal::CaptureStderr();
  TranslateMain();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The branch is at 1 in the macro and again at 0, so the distance is 0 - 1 - 1 = -2, or FFFE, in
  // both copies.
  EXPECT_EQ(WordsOf("MAIN"), "0:2C000000 1:2C21FFFF 2:1420FFFE 3:2C42FFFF 4:1440FFFE");
}

TEST(TranslateMakro, ABranchToMainFromANestedMacroBecomesFinalInMain) {
  ScanSource(
      "start: NOP\n"
      "MA B (0)\n"
      "       BEQZ R0 start\n"
      "ME\n"
      "MA A (0)\n"
      "       NOP\n"
      "       B\n"
      "ME\n"
      "       A\n");
  testing::internal::CaptureStderr();
  TranslateMain();
  // Provisional in B and again in A, final in MAIN: 0 - 1 - 2.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "DEBUG: Internal error on a relative jump!!DEBUG: Internal error on a relative jump!!");
  EXPECT_EQ(WordsOf("MAIN"), "0:2C000000 1:2C000000 2:1000FFFD");
  EXPECT_EQ(FindMakro("MAIN")->GetBlock(2).GetProgZeile(0).GetUbersetzt(), 1);
}

TEST(TranslateMakro, AMacroOfCommentsAddsNoWord) {
  ScanSource(
      "start: NOP\n"
      "MA NOTE (0)\n"
      "* only a remark\n"
      "ME\n"
      "       NOTE\n"
      "       ADD R1 R2 R3\n");
  TranslateMain();
  // WordsOf leaves out REM blocks, so the evidence here is the address: ADD stands at 1, right
  // after NOP, and the call took up no word.
  EXPECT_EQ(WordsOf("MAIN"), "0:2C000000 1:00430823");
}

TEST(TranslateMakro, OnlyEightParameterWordsArePassed) {
  // The source is split so that both runs share the same macro head and call and differ only in
  // the line of the macro body.
  const char* const head =
      "start: NOP\n"
      "MA NINE (9)\n";
  const char* const call = "ME\n       NINE R1 R2 R3 R4 R5 R6 R7 R8 R9\n";
  ScanSource(std::string(head) + "       ADD $8 R0 R0\n" + call);
  TranslateMain();
  // R8 as target gives 8 shifted by 11 bits, 0x4000, plus the fixed 0x23, which shows that the
  // eighth word arrives.
  EXPECT_EQ(WordsOf("MAIN"), "0:2C000000 1:00004023");

  ScanSource(std::string(head) + "       ADD $9 R0 R0\n" + call);
  // The macro is declared with nine parameters and called with nine words, but the ninth is
  // dropped, so $9 stays in the line and cannot be read as a register.
  auto run = InChild(true, [] { TranslateMain(); });
  EXPECT_EQ(run.exit_code, 104);
  EXPECT_EQ(run.out,
            "\nError number 104 occured!\nWrong argument!  \nDuring translation of a block the "
            "argument '$9'\n is unknown in line 0!\n");
}

TEST(TranslateMakro, AParameterWordOfANestedCallIsTakenAsWritten) {
  // INNER receives the text $1 and not R4, because the words of a call block are not replaced by
  // the parameters of the macro around it. Replacing $1 by $1 changes nothing, so the ADD line
  // fails with 104.
  ScanSource(
      "start: NOP\n"
      "MA INNER (1)\n"
      "       ADD $1 R0 R0\n"
      "ME\n"
      "MA OUTER (1)\n"
      "       INNER $1\n"
      "ME\n"
      "       OUTER R4\n");
  for (bool texts : {true, false}) {
    SCOPED_TRACE(texts ? "with -v" : "without -v");
    auto run = InChild(texts, [] { TranslateMain(); });
    EXPECT_EQ(run.exit_code, 104);
    EXPECT_EQ(run.out, texts ? "\nError number 104 occured!\nWrong argument!  \nDuring "
                               "translation of a block the argument '$1'\n is unknown in line 0!\n"
                             : "");
  }
}

TEST(TranslateMakro, AMacroThatCallsItselfIsRefused) {
  FreshModel();
  Makro& main = AddMakro("MAIN");
  AddBlock(main, "Makro: LOOP", 0, {""});
  Makro& loop = AddMakro("LOOP");
  AddBlock(loop, "Prg", 0, {"NOP"});
  // The macro contains a call to itself, so expanding it would never come to an end; the
  // translation has to stop with code 13.
  AddBlock(loop, "Makro: LOOP", 1, {""});
  auto run = InChild(true, [] { TranslateMain(); });
  EXPECT_EQ(run.exit_code, 13);
  // Only this part of the message is compared, and the whole output is shown if it is missing.
  EXPECT_NE(run.out.find("Macro 'LOOP' calls itself"), std::string::npos) << run.out;
}

TEST(TranslateMakro, ACalleeNameLongerThanANameFieldIsCutLikeTheMacroList) {
  FreshModel();
  Makro& main = AddMakro("MAIN");
  AddBlock(main, "Makro: ABCDEFGHIJKLMNOPQRSTUVW", 0, {""});  // the kind keeps 23 name characters
  Makro& m = AddMakro("ABCDEFGHIJKLMNOPQRSTUVW");               // stored with 20
  AddBlock(m, "Prg", 0, {"ADD R1 R2 R3"});
  TranslateMain();
  // The word appears only if the callee name from the block kind is cut to the same 20 characters
  // as the stored one; compared at full length, the two would differ.
  EXPECT_EQ(WordsOf("MAIN"), "0:00430823");
}

}  // namespace
