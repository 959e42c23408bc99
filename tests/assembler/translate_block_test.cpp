// Block translation: data and reserve values, the kinds that are left
// alone, and the errors of a bad value or an unknown kind.
#include <gtest/gtest.h>

#include <string>

#include "translate_support.h"

namespace {

using namespace translatetest;

// Builds small models by hand, or scans a short source, translates single blocks and then reads
// the stored lines back. Data and reserve operands are evaluated to plain words, program blocks
// have their lines encoded, and the other known kinds pass through unchanged. Cases that end the
// assembler run in a child process, where the exit code and the printed text are checked with
// error texts on and off. Each test starts from an emptied macro list, because the model is global
// and would otherwise carry blocks over.
const char* const kNone = nullptr;

// MAIN is placed at offset 0 and takes no parameters, so all eight parameter slots are null.
Block& TranslateMainBlock(int index) {
  return TranslateBlock("MAIN", index, 0, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone);
}

TEST(TranslateBlock, AReserveGetsItsSizeAndFillValueAndItsLength) {
  FreshModel();
  Makro& main = AddMakro("MAIN");
  AddLabel(main, "size", 6);
  AddBlock(main, "DS", 0x10, {"4", "7"}, 4);
  // The block is created with length 1, but size evaluates to 6, so its length must become 6 after
  // translation.
  AddBlock(main, "DS", 0x14, {"size", "-1"}, 1);  // the length follows the evaluated size
  TranslateMainBlock(0);
  Block& second = TranslateMainBlock(1);
  Block& first = main.GetBlock(0);
  EXPECT_EQ(first.GetProgZeile(0).GetHexCode(), 4u);
  EXPECT_EQ(first.GetProgZeile(1).GetHexCode(), 7u);
  EXPECT_EQ(first.GetLange(), 4);
  EXPECT_EQ(second.GetLange(), 6);
  EXPECT_EQ(second.GetProgZeile(1).GetHexCode(), 0xFFFFFFFFu);
  EXPECT_EQ(first.GetUbersetzt(), 1);
  EXPECT_EQ(second.GetUbersetzt(), 1);
}

TEST(TranslateBlock, DataWordsMayNameLabelsOfMainDefinedLater) {
  ScanSource("x:     DC later\n       DC 0x10\n       DC -5\n       NOP\nlater: NOP\n");
  TranslateMain();
  // The whole source is scanned before translation starts, so later is already known as address 4
  // when word 0 is evaluated.
  EXPECT_EQ(WordsOf("MAIN"), "0:00000004 1:00000010 2:FFFFFFFB 3:2C000000 4:2C000000");
}

TEST(TranslateBlock, OperandsOfDataInAMacroAreNumbersOrLabelsOfMain) {
  FreshModel();
  Makro& main = AddMakro("MAIN");
  AddLabel(main, "table", 0x800000);
  Makro& m = AddMakro("M", 1);
  AddBlock(m, "DC", 0, {"table", "3"});
  // The R1 passed here plays no part: neither operand is a parameter, and table is found among the
  // labels of MAIN.
  TranslateBlock("M", 0, 0, "R1", "", "", "", "", "", "", "");
  EXPECT_EQ(WordsOf("M"), "0:00800000 1:00000003");
}

struct DataErrorCase {
  const char* name;
  const char* art;
  std::vector<std::string> codes;
  const char* text;
};

TEST(TranslateBlock, AValueThatCannotBeEvaluatedIsError100) {
  const DataErrorCase cases[] = {
      {"label of the holding macro", "DC", {"5", "own"},
       "\nError number 100 occured!\nLine 1: Argument 'own' of DC or DS instruction could not be "
       "evaluated.\n"},
      {"parameter in a called macro", "DC", {"$1"},
       "\nError number 100 occured!\nLine 0: Argument '$1' of DC or DS instruction could not be "
       "evaluated.\n"},
      {"unknown reserve size", "DS", {"nothing", "0"},
       "\nError number 100 occured!\nLine 0: Argument 'nothing' of DC or DS instruction could "
       "not be evaluated.\n"},
      {"label line left in a data block", "DC", {"1", ""},
       "\nError number 100 occured!\nLine 1: Argument '' of DC or DS instruction could not be "
       "evaluated.\n"},
  };
  for (const DataErrorCase& c : cases) {
    for (bool texts : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (texts ? " with -v" : " without -v"));
      FreshModel();
      AddMakro("MAIN");
      Makro& m = AddMakro("M", 1);
      AddLabel(m, "own", 3);
      // The length must not be 0 here, since a block of length 0 counts as translated and its
      // operands would never be evaluated.
      AddBlock(m, c.art, 0, c.codes, static_cast<long>(c.codes.size()));
      auto run =
          InChild(texts, [] { TranslateBlock("M", 0, 0, "R1", "", "", "", "", "", "", ""); });
      EXPECT_EQ(run.exit_code, 100);
      EXPECT_EQ(run.out, texts ? c.text : "");
    }
  }
}

TEST(TranslateBlock, CommentFileAndEmptyBlocksAreLeftAsTheyAre) {
  FreshModel();
  Makro& main = AddMakro("MAIN");
  AddBlock(main, "REM", 0, {"ADD R1 R2 R3"});
  // Built by hand because AddBlock passes 0 as the last ProgZeile argument and this line needs 1.
  Block file(1, 1, "File");
  file.AppendProgZeile(ProgZeile(0, "data.bin", "", "", 1));
  main.AppendBlock(file);
  Block& zero = AddBlock(main, "Prg", 2, {"ADD R1 R2 R3"});
  zero.SetLange(0);  // a block of length 0 counts as translated
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    Block& block = TranslateMainBlock(i);
    // An encoded ADD R1 R2 R3 would give 0x00430823, so a word of 0 shows that the line was not
    // touched.
    EXPECT_EQ(block.GetProgZeile(0).GetHexCode(), 0u);
  }
  EXPECT_STREQ(main.GetBlock(0).GetProgZeile(0).GetCode(), "ADD R1 R2 R3");
  EXPECT_STREQ(main.GetBlock(1).GetProgZeile(0).GetCode(), "data.bin");
  EXPECT_STREQ(main.GetBlock(2).GetProgZeile(0).GetCode(), "ADD R1 R2 R3");
}

TEST(TranslateBlock, AProgramBlockEncodesEveryLine) {
  FreshModel();
  Makro& main = AddMakro("MAIN");
  AddLabel(main, "top", 8);
  AddBlock(main, "Prg", 8, {"ADDI R1 R0 3", "ADDI R1 R1 -1", "BNEZ R1 9"});
  // The label replaces the number before translation, because a number would be stored as the
  // distance itself. The line is at 8 + 2 = 10, so top gives 8 - 1 - 10 = -3, stored as FFFD.
  main.GetBlock(0).GetProgZeile(2).SetCode("BNEZ R1 top");
  TranslateMainBlock(0);
  EXPECT_EQ(WordsOf("MAIN"), "8:2C010003 9:2C21FFFF A:1420FFFD");
}

TEST(TranslateBlock, AnUnknownKindIsError102) {
  for (bool texts : {true, false}) {
    SCOPED_TRACE(texts ? "with -v" : "without -v");
    FreshModel();
    Makro& main = AddMakro("MAIN");
    // Prgx begins like the valid kind Prg, so a comparison of the first three characters alone
    // would wrongly accept it.
    AddBlock(main, "Prgx", 0, {"NOP"});
    auto run = InChild(texts, [] { TranslateMainBlock(0); });
    EXPECT_EQ(run.exit_code, 102);
    EXPECT_EQ(run.out,
              texts ? "\nError number 102 occured!\nINTERNAL ERROR!!  \nUnknown block type 'Prgx'.\n"
                    : "");
  }
}

TEST(TranslateMakro, AMainWithoutBlocksStaysAsItIs) {
  FreshModel();
  AddMakro("MAIN");
  TranslateMain();
  EXPECT_EQ(FindMakro("MAIN")->LenghtBlockListe(), 0);
}

}  // namespace
