// The dump and the label list, byte for byte, for hand-made models and for
// a source before and after translation.
#include <gtest/gtest.h>

#include <string>

#include "output/listing.h"
#include "translate_support.h"

namespace {

using namespace translatetest;

// Compares the text of ShowMakros with the expected listings, first for models put together by
// hand and then for scanned sources. The function reads the shared model, so each test begins with
// FreshModel or ScanSource. AddLine fills a block line by line before the block is appended to its
// macro. Listing passes the mode on, collects the text through Written and can hand out the return
// value.
std::string Listing(int mode, int* result = nullptr) {
  return Written([&](std::FILE* out) {
    int r = ShowMakros(out, mode);
    if (result) *result = r;
  });
}

// The reference leads to the line stored in the block, found by the index that AppendProgZeile
// returns, and not to the temporary passed in.
ProgZeile& AddLine(Block& block, unsigned long word, const char* code, const char* rem,
                   const char* label) {
  int i = block.AppendProgZeile(ProgZeile(word, code, rem, label, 1));
  return block.GetProgZeile(i);
}

TEST(ShowMakros, DumpLinesHaveOneFormatPerBlockKind) {
  FreshModel();
  Makro& main = AddMakro("MAIN");
  // The address shown is the block's start plus the line's index, so these two lines stand at 0x10
  // and 0x11.
  Block prg(0x10, 0, "Prg");
  // The code text is printed with its own leading blank, which is why two blanks follow the colon
  // here and one stands before NOP.
  AddLine(prg, 0x00430823, " ADD R1 R2 R3     ", "sum", "start");
  AddLine(prg, 0x2C000000, "NOP", "", "");
  main.AppendBlock(prg);
  Block dc(0x20, 0, "DC");
  AddLine(dc, 7, "7", "", "");
  // Data lines show the word in hexadecimal in place of the code text: -1 appears as 0xFFFFFFFF.
  AddLine(dc, 0xFFFFFFFF, "-1", "* all ones", "ones");
  main.AppendBlock(dc);
  Block ds(0x30, 4, "DS");
  // Only the first line of a DS block is listed, with the word column left blank.
  AddLine(ds, 4, "4", "", "buf");
  AddLine(ds, 9, "9", "not shown", "");
  main.AppendBlock(ds);
  // Comment lines carry neither address nor word, and a label among them still gets its column.
  Block rem(0x34, 0, "REM");
  AddLine(rem, 0, "", "* a comment", "");
  AddLine(rem, 0, "", "=  5", "FIVE");
  AddLine(rem, 0, "", "", "");
  main.AppendBlock(rem);
  Block file(0x34, 1, "File");
  AddLine(file, 0, "data.bin", "", "");
  main.AppendBlock(file);

  EXPECT_EQ(Listing(1),
            "0x00000010: 0x00430823      start:  ADD R1 R2 R3                  sum\n"
            "0x00000011: 0x2C000000             NOP                            \n"
            "0x00000020: 0x00000007             DC 0x00000007 \n"
            "0x00000021: 0xFFFFFFFF       ones: DC 0xFFFFFFFF * all ones\n"
            "0x00000030:                   buf: DS 0x00000004 \n"
            "                                   * a comment\n"
            "                             FIVE: =  5\n"
            "                                   \n"
            "0x00000034: 0x00000000             data.bin                       \n");
}

TEST(ShowMakros, ALongLabelTakesItsFullLength) {
  FreshModel();
  Makro& main = AddMakro("MAIN");
  Block prg(0, 0, "Prg");
  // Shorter labels are right-aligned in ten characters. This one has 14 and pushes the rest of the
  // line to the right.
  AddLine(prg, 0x2C000000, "NOP", "", "averylonglabel");
  main.AppendBlock(prg);
  EXPECT_EQ(Listing(1), "0x00000000: 0x2C000000 averylonglabel: NOP                            \n");
}

TEST(ShowMakros, LabelsAreListedInTheOrderOfDefinitionMacroByMacro) {
  FreshModel();
  Makro& main = AddMakro("MAIN");
  AddLabel(main, "start", 0x10);
  AddLabel(main, "loop", 0x12);
  AddLabel(main, "K", -1);  // a constant of value -1
  AddMakro("EMPTY");
  // Labels of MAIN stand alone while others get their macro's name in front, which keeps the two
  // labels called loop apart. EMPTY has no labels and adds no line.
  Makro& mul = AddMakro("MUL", 2);
  AddLabel(mul, "loop", 3);
  AddLabel(mul, "done", 7);
  int result = 0;
  EXPECT_EQ(Listing(2, &result),
            "0x00000010 start\n0x00000012 loop\n0xFFFFFFFF K\n"
            "0x00000003 MUL/loop\n0x00000007 MUL/done\n");
  EXPECT_EQ(result, 1);
}

TEST(ShowMakros, TheModeSelectsTheListings) {
  FreshModel();
  Makro& main = AddMakro("MAIN");
  AddLabel(main, "here", 1);
  Block prg(1, 0, "Prg");
  AddLine(prg, 0x2C000000, "NOP", "", "here");
  main.AppendBlock(prg);
  const std::string labels = "0x00000001 here\n";
  const std::string dump = "0x00000001: 0x2C000000       here: NOP                            \n";
  struct Case {
    int mode;
    std::string text;
  };
  // Mode 0 puts the labels before the dump. An unknown mode prints nothing and still returns 1.
  const Case cases[] = {{0, labels + dump}, {1, dump}, {2, labels}, {3, ""}, {-1, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    int result = 0;
    EXPECT_EQ(Listing(c.mode, &result), c.text);
    EXPECT_EQ(result, 1);
  }
}

TEST(ShowMakros, ASourceWithoutLabelsHasAnEmptyLabelList) {
  ScanSource("       NOP\n");
  EXPECT_EQ(Listing(2), "");
}

// A source seen before and after translation: words 0 and the call block
// first, then the final words, the rebuilt code texts and the expanded call.
TEST(ShowMakros, TheDumpShowsTheProgramBeforeAndAfterTranslation) {
  ScanSource(
      "        PC = 0\n"
      "start:  ADDI R1 R0 5        * count\n"
      "MA DEC (1)\n"
      "back:   ADDI $1 $1 -1\n"
      "        BNEZ $1 back\n"
      "ME\n"
      "        DEC R1\n"
      "stop:   BEQZ R0 stop\n");
  // The call is one line with its argument as code and the macro's name as remark, but it already
  // takes up two addresses, so stop is at 3. The label back counts from the start of its macro and
  // is 0.
  EXPECT_EQ(Listing(0),
            "0x00000000 start\n0x00000003 stop\n0x00000000 DEC/back\n"
            "0x00000000: 0x00000000      start: ADDI R1 R0 5                   * count\n"
            "0x00000001: 0x00000000              R1                            DEC\n"
            "0x00000003: 0x00000000       stop: BEQZ R0 stop                   \n");
  TranslateMain();
  // $1 has become R1, and the branch distances count from the following word: from 2 to back at 1
  // is 1 - 3 = -2, or FFFE, and stop branching to itself is 3 - 4 = -1, or FFFF.
  EXPECT_EQ(Listing(1),
            "0x00000000: 0x2C010005      start:  ADDI R1 R0 5                  * count\n"
            "0x00000001: 0x2C21FFFF       back:  ADDI R1 R1 -1                 \n"
            "0x00000002: 0x1420FFFE              BNEZ R1 back                  \n"
            "0x00000003: 0x1000FFFF       stop:  BEQZ R0 stop                  \n");
}

}  // namespace
