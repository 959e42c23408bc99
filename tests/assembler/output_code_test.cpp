// The code file writer: which blocks of MAIN become which sections, the
// exact text of each section, and its results and errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "output/ausgabe.h"
#include "translate_support.h"

namespace {

using namespace translatetest;

// Builds small models, runs the code file writer on them and compares the complete text. The
// writer takes no model as an argument, so each test sets up the shared one first, with FreshModel
// or by scanning a source. SetWords then gives the lines their words and marks them translated.
// CodeFile collects the text through Written and hands out the writer's return value if a pointer
// is given. Runs that end in an error go through InChild, which reports exit code and standard
// output.
std::string CodeFile(int mode = 0, int* result = nullptr) {
  return Written([&](std::FILE* out) {
    int r = File_Output(out, mode);
    if (result) *result = r;
  });
}

// Fills the lines from index 0 on. The block needs at least as many lines as there are words,
// because a line that does not exist is a fatal index error.
void SetWords(Block& block, std::initializer_list<unsigned long> words) {
  int i = 0;
  for (unsigned long word : words) {
    block.GetProgZeile(i).SetHexCode(word);
    // The increment waits for the second call so that both calls reach the same line.
    block.GetProgZeile(i++).SetUbersetzt(1);
  }
}

TEST(FileOutput, AProgramBlockIsACodeSectionOfItsWords) {
  FreshModel();
  Makro& main = AddMakro("MAIN");
  SetWords(AddBlock(main, "Prg", 0, {"NOP", "ADD R1 R2 R3"}), {0x2C000000, 0x00430823});
  int result = 0;
  // A section is its keyword, the start address, the count and then the words: here address 0 and
  // count 2.
  EXPECT_EQ(CodeFile(0, &result), ".CODE\n0x00000000\n0x00000002\n0x2C000000\n0x00430823\n");
  EXPECT_EQ(result, 1);
}

TEST(FileOutput, EachKindOfBlockHasItsSection) {
  FreshModel();
  Makro& main = AddMakro("MAIN");
  // Neither this block nor the Prg block without lines appears in the expected text.
  AddBlock(main, "REM", 0, {""});
  AddBlock(main, "Prg", 0x10, {});  // opened by a set PC that nothing followed
  // A DS section has no separate count: the words of its lines, 4 and 7, follow the address
  // directly.
  SetWords(AddBlock(main, "DS", 0x100, {"4", "7"}, 4), {4, 7});
  SetWords(AddBlock(main, "DC", 0x20, {"1", "2", "3"}), {1, 0xFFFFFFFF, 3});
  Block file(0x30, 1, "File");
  // For a File block the code text is written as it stands, and the line's word 0 does not appear.
  file.AppendProgZeile(ProgZeile(0, "picture.bin", "", "", 1));
  main.AppendBlock(file);
  Block& empty = AddBlock(main, "DS", 0x40, {"0", "9"});
  SetWords(empty, {0, 9});
  empty.SetLange(0);  // written even when empty
  SetWords(AddBlock(main, "Prg", 0x8, {"NOP"}), {0x2C000000});  // lower addresses come later
  EXPECT_EQ(CodeFile(),
            ".DS\n0x00000100\n0x00000004\n0x00000007\n"
            ".DATA\n0x00000020\n0x00000003\n0x00000001\n0xFFFFFFFF\n0x00000003\n"
            ".FILE\n0x00000030\n0x00000001\npicture.bin\n"
            ".DS\n0x00000040\n0x00000000\n0x00000009\n"
            ".CODE\n0x00000008\n0x00000001\n0x2C000000\n");
}

TEST(FileOutput, TheCountOfASectionIsItsNumberOfLines) {
  FreshModel();
  Makro& main = AddMakro("MAIN");
  Block& block = AddBlock(main, "Prg", 0x800000, {"NOP", "NOP", "NOP"});
  SetWords(block, {1, 2, 3});
  block.EraseProgZeile(2);  // a moved label line: the length stays 3
  EXPECT_EQ(CodeFile(), ".CODE\n0x00800000\n0x00000002\n0x00000001\n0x00000002\n");
}

TEST(FileOutput, OnlyMainIsWritten) {
  FreshModel();
  AddMakro("MAIN");
  Makro& m = AddMakro("M");
  SetWords(AddBlock(m, "Prg", 0, {"NOP"}), {0x2C000000});
  EXPECT_EQ(CodeFile(), "");
}

TEST(FileOutput, ASourceOfCommentsGivesAnEmptyCodeFile) {
  // The constant K produces no section either; it is a definition and not a word of the program.
  ScanSource("* nothing but\n* remarks\nK: = 5\n");
  TranslateMain();
  EXPECT_EQ(CodeFile(), "");
}

TEST(FileOutput, AnotherModeWritesNothing) {
  FreshModel();
  Makro& main = AddMakro("MAIN");
  SetWords(AddBlock(main, "Prg", 0, {"NOP"}), {0x2C000000});
  int result = 0;
  EXPECT_EQ(CodeFile(1, &result), "");
  // The result is 1 although nothing was written, so 1 alone does not mean that there is output.
  EXPECT_EQ(result, 1);
}

TEST(FileOutput, ACallBlockLeftInMainIsError200) {
  for (bool texts : {true, false}) {
    SCOPED_TRACE(texts ? "with -v" : "without -v");
    FreshModel();
    Makro& main = AddMakro("MAIN");
    SetWords(AddBlock(main, "Prg", 0, {"NOP"}), {0x2C000000});
    // The block's type text names the macro, and the whole text reappears in the error message.
    AddBlock(main, "Makro: SWAP", 1, {" R1 R2"});
    // The file is opened here and not in the child, so its contents can be read after the child
    // has ended.
    std::FILE* out = std::tmpfile();
    auto run = InChild(texts, [out] { File_Output(out, 0); });
    EXPECT_EQ(run.exit_code, 200);
    EXPECT_EQ(run.out, texts ? "\nError number 200 occured!\nINTERNAL ERROR!!  \nMacro 'Makro: "
                               "SWAP' has not been translated!\n"
                             : "");
    // What came before the call block stays written.
    EXPECT_EQ(childcapture::ReadAll(out), ".CODE\n0x00000000\n0x00000001\n0x2C000000\n");
    std::fclose(out);
  }
}

TEST(FileOutput, AFailedWriteLowersTheResult) {
  FreshModel();
  Makro& main = AddMakro("MAIN");
  SetWords(AddBlock(main, "Prg", 0, {"NOP"}), {0x2C000000});
  std::FILE* full = std::fopen("/dev/full", "w");
  if (!full) GTEST_SKIP() << "no /dev/full";
  std::setvbuf(full, nullptr, _IONBF, 0);  // every write reaches the device at once
  // Where a successful write gives 1, 11 and 1, these three calls give 0, -1 and 0.
  EXPECT_EQ(File_Output(full, 0), 0);
  EXPECT_EQ(Line_Output("MAIN", 0, 0, full, 0), -1);
  EXPECT_EQ(Block_Output("MAIN", 0, full, 0), 0);
  std::fclose(full);
}

TEST(LineOutput, WritesOneNumberLineInModeZeroOnly) {
  FreshModel();
  Makro& main = AddMakro("MAIN");
  SetWords(AddBlock(main, "DC", 0, {"a", "b"}), {0xDEADBEEF, 0x1F});
  AddBlock(main, "Prg", 2, {});
  int results[4] = {};
  std::string text = Written([&](std::FILE* out) {
    results[0] = Line_Output("MAIN", 0, 0, out, 0);
    results[1] = Line_Output("MAIN", 0, 1, out, 7);
    results[2] = Block_Output("MAIN", 0, out, 0);
    results[3] = Block_Output("MAIN", 1, out, 0);  // a block without lines
  });
  // The first line comes from Line_Output, the other two from Block_Output; the call with mode 7
  // adds nothing.
  EXPECT_EQ(text, "0xDEADBEEF\n0xDEADBEEF\n0x0000001F\n");
  // Line_Output returns the characters written: ten for the number and one for the line break.
  EXPECT_EQ(results[0], 11);
  EXPECT_EQ(results[1], 0);
  EXPECT_EQ(results[2], 1);
  EXPECT_EQ(results[3], 1);
}

TEST(LineOutput, AMissingLineIsError201) {
  FreshModel();
  Makro& main = AddMakro("MAIN");
  AddBlock(main, "DC", 0, {"1"});
  std::FILE* out = std::tmpfile();
  // The block has one line, so index 3 is stopped by the list's own check before anything is
  // written.
  auto run = InChild(true, [out] { Line_Output("MAIN", 0, 3, out, 0); });
  EXPECT_EQ(run.exit_code, 201);
  EXPECT_EQ(run.out, "\nError number 201 occured!\nINTERNAL ERROR!!  \nWrong index (3) for lists.\n");
  std::fclose(out);
}

}  // namespace
