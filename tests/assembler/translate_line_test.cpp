// Line encoding: mnemonic lookup, argument placement, parameter
// substitution, branch distances and the errors of a bad argument.
#include <gtest/gtest.h>

#include <string>

#include "translate_support.h"

namespace {

using namespace translatetest;

// Translates single lines and checks the three results left in the stored line: the instruction
// word, the translated flag and the rebuilt text. Operands are first replaced by call parameters
// where the line belongs to a macro, then evaluated as registers, numbers or labels and placed in
// the word. Branches to labels become distances, and whether such a distance is final depends on
// where the label was found. Lines that stop the assembler run in a child process, so that the
// exit code and output can be compared.
const char* const kNone = nullptr;

// Returns a reference into the model, so a test can change a stored line between two translations
// and see what the second one does.
ProgZeile& LineIn(const char* makro, int block, int line) {
  return FindMakro(makro)->GetBlock(block).GetProgZeile(line);
}

// Uses offset 0 and null for all eight parameters, which is how a line of MAIN is translated.
ProgZeile& TranslateInMain(int block, int line) {
  return TranslateLine("MAIN", block, line, 0, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
                       kNone);
}

// Expected state of one line after translation: its word, its translated flag and its text as put
// together again from the separate words.
struct WordCase {
  const char* code;
  unsigned long word;
  int flag;
  const char* rebuilt;
};

TEST(TranslateLine, EncodesEachInstructionFormInMain) {
  // In ADD R1 R2 R3 the target R1 goes to bit 11 (0x0800), R2 to bit 21 (0x00400000) and R3 to bit
  // 16 (0x00030000), which with the fixed 0x23 gives 0x00430823. In ADDI the target sits at bit 16
  // instead. The rebuilt text has a blank before the mnemonic and before each of eight argument
  // slots, used or not, so three arguments leave five blanks at the end and NOP leaves eight.
  const WordCase cases[] = {
      {"ADD R1 R2 R3", 0x00430823, 1, " ADD R1 R2 R3     "},
      {"ADD R3 R1 R2", 0x00221823, 1, " ADD R3 R1 R2     "},
      {"SUB R3 R1 R2", 0x00221822, 1, " SUB R3 R1 R2     "},
      {"ADDI R1 R0 -1", 0x2C01FFFF, 1, " ADDI R1 R0 -1     "},
      {"ADDI R1 R0 70000", 0x2C011170, 1, " ADDI R1 R0 70000     "},  // cut to 16 bits
      {"SLLI R2 R1", 0x00201040, 1, " SLLI R2 R1      "},
      {"SRLI R2 R1", 0x00201042, 1, " SRLI R2 R1      "},
      {"LW R1 R2 4", 0x8C410004, 1, " LW R1 R2 4     "},
      {"SW R1 R2 4", 0xAC410004, 1, " SW R1 R2 4     "},
      {"MOVE R5 R6", 0x2CC50000, 1, " MOVE R5 R6      "},
      {"NOP", 0x2C000000, 0, " NOP        "},  // no argument leaves the flag clear
      {"JR R1 R2", 0x58200000, 1, " JR R1 R2      "},  // the extra word stays in the text
      {"add r31 d0x1F R010", 0x03E8F823, 1, " add r31 d0x1F R010     "},
      {"ADDI R1 R0 value", 0x2C010123, 1, " ADDI R1 R0 value     "},  // a label of MAIN
      {"ADDI R1 R0 K", 0x2C010007, 1, " ADDI R1 R0 K     "},          // a constant
      {"  ADD\tR1  R2 R3  ", 0x00430823, 1, " ADD R1 R2 R3     "},
  };
  for (const WordCase& c : cases) {
    SCOPED_TRACE(c.code);
    FreshModel();
    Makro& main = AddMakro("MAIN");
    AddLabel(main, "value", 0x123);
    AddLabel(main, "K", 7);
    AddBlock(main, "Prg", 0, {c.code});
    ProgZeile& line = TranslateInMain(0, 0);
    EXPECT_EQ(line.GetHexCode(), c.word);
    EXPECT_EQ(line.GetUbersetzt(), c.flag);
    EXPECT_STREQ(line.GetCode(), c.rebuilt);
  }
}

struct BranchCase {
  const char* code;
  long line_address;  // the block starts here, the line is its only one
  unsigned long word;
};

TEST(TranslateLine, BranchesStoreTheDistanceFromTheNextWord) {
  // A label is stored as target - 1 - line address: loop gives 10 - 1 - 12 = -3, or FFFD in 16
  // bits. A number skips this step, so 5 stays 5 and is not taken as address 5.
  const BranchCase cases[] = {
      {"BEQZ R1 loop", 12, 0x1020FFFD},   // loop at 10: distance -3
      {"BEQZ R1 after", 12, 0x10200000},  // after at 13: distance 0
      {"BNEZ R2 self", 20, 0x1440FFFF},   // self at 20: to itself
      {"BEQZ R1 5", 12, 0x10200005},      // a number is the distance as written
      {"BEQZ R1 -2", 12, 0x1020FFFE},
  };
  for (const BranchCase& c : cases) {
    SCOPED_TRACE(c.code);
    FreshModel();
    Makro& main = AddMakro("MAIN");
    AddLabel(main, "loop", 10);
    AddLabel(main, "after", 13);
    AddLabel(main, "self", 20);
    AddBlock(main, "Prg", c.line_address, {c.code});
    // A provisional branch writes a message to stderr, so an empty capture confirms that these
    // distances are final.
    testing::internal::CaptureStderr();
    ProgZeile& line = TranslateInMain(0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(line.GetHexCode(), c.word);
    EXPECT_EQ(line.GetUbersetzt(), 1);
  }
}

TEST(TranslateLine, TheLineAddressIsTheBlockAddressPlusTheLineIndex) {
  FreshModel();
  Makro& main = AddMakro("MAIN");
  AddLabel(main, "top", 0x100);
  AddBlock(main, "Prg", 0x100, {"NOP", "NOP", "BNEZ R3 top"});
  // The line is at 0x100 + 2, so the distance is 0x100 - 1 - 0x102 = -3. Without the line index it
  // would be -1, stored as FFFF.
  EXPECT_EQ(TranslateInMain(0, 2).GetHexCode(), 0x1460FFFDu);
}

TEST(TranslateLine, ATranslatedLineIsLeftAlone) {
  FreshModel();
  Makro& main = AddMakro("MAIN");
  AddBlock(main, "Prg", 0, {"ADD R1 R2 R3"});
  TranslateInMain(0, 0);
  ProgZeile& line = LineIn("MAIN", 0, 0);
  // The new text would encode to a different word. The first call set the translated flag, so the
  // second must return the old word and leave this text as it stands.
  line.SetCode("SUB R9 R9 R9");
  EXPECT_EQ(TranslateInMain(0, 0).GetHexCode(), 0x00430823u);
  EXPECT_STREQ(line.GetCode(), "SUB R9 R9 R9");
}

TEST(TranslateLine, NopIsEncodedAgainEachTimeItIsOffered) {
  FreshModel();
  Makro& main = AddMakro("MAIN");
  AddBlock(main, "Prg", 0, {"NOP"});
  TranslateInMain(0, 0);
  // NOP has no argument and its flag stays 0, so the next call encodes it again and overwrites
  // this planted word.
  LineIn("MAIN", 0, 0).SetHexCode(0x12345678);
  EXPECT_EQ(TranslateInMain(0, 0).GetHexCode(), 0x2C000000u);
  EXPECT_EQ(LineIn("MAIN", 0, 0).GetUbersetzt(), 0);
}

// The values p1 and p2 stand for $1 and $2; the other six parameters are passed as empty strings.
struct ParamCase {
  const char* code;
  const char* p1;
  const char* p2;
  unsigned long word;
  const char* rebuilt;
};

TEST(TranslateLine, ParametersReplaceWholeArgumentWords) {
  // Replacement goes upward from $1. In the second case $1 becomes $2, which is then replaced by
  // R7. The opposite case, $1 given for $2, is not replaced again and ends as an error in the
  // table of bad arguments below.
  const ParamCase cases[] = {
      {"ADD $1 R2 R3", "R5", "R0", 0x00432823, " ADD R5 R2 R3     "},
      {"ADD $1 R2 R3", "$2", "R7", 0x00433823, " ADD R7 R2 R3     "},  // "$2" given for "$1"
      {"ADDI $2 R3 $1", "12", "R4", 0x2C64000C, " ADDI R4 R3 12     "},
      {"ADDI R1 R0 x$1", "R5", "R0", 0x2C010009, " ADDI R1 R0 x$1     "},  // never part of a word
  };
  for (const ParamCase& c : cases) {
    SCOPED_TRACE(c.code);
    FreshModel();
    AddMakro("MAIN");
    Makro& m = AddMakro("M", 2);
    // With this label the unreplaced word x$1 still evaluates, to 9. Had $1 been replaced inside
    // it, the word would be xR5, which names no label.
    AddLabel(m, "x$1", 9);
    AddBlock(m, "Prg", 0, {c.code});
    ProgZeile& line = TranslateLine("M", 0, 0, 0, c.p1, c.p2, "", "", "", "", "", "");
    EXPECT_EQ(line.GetHexCode(), c.word);
    EXPECT_STREQ(line.GetCode(), c.rebuilt);
  }
}

TEST(TranslateLine, ABranchToALabelOfMainFromAMacroIsProvisional) {
  FreshModel();
  Makro& main = AddMakro("MAIN");
  AddLabel(main, "start", 50);
  Makro& m = AddMakro("M");
  AddBlock(m, "Prg", 4, {"NOP", "NOP", "BEQZ R1 start"});
  testing::internal::CaptureStderr();
  // The line address is offset 100 + block 4 + index 2 = 106, so the distance is -57, or FFC7. The
  // flag stays 0 because the distance to MAIN changes with the place of the copy, and the line has
  // to be translated again there.
  ProgZeile& line = TranslateLine("M", 0, 2, 100, "", "", "", "", "", "", "", "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "DEBUG: Internal error on a relative jump!!");
  EXPECT_EQ(line.GetHexCode(), 0x1020FFC7u);  // (50 - 1 - 106) cut to 16 bits
  EXPECT_EQ(line.GetUbersetzt(), 0);
}

TEST(TranslateLine, ABranchToAnOwnLabelOfAMacroIsFinalWhereverItIsPlaced) {
  FreshModel();
  AddMakro("MAIN");
  Makro& m = AddMakro("M");
  AddLabel(m, "top", 1);
  AddBlock(m, "Prg", 0, {"NOP", "NOP", "NOP", "BNEZ R1 top"});
  testing::internal::CaptureStderr();
  // Label and line move together, so the offset 0x400 must not enter the distance: 1 - 1 - 3 = -3,
  // the same for every call.
  ProgZeile& line = TranslateLine("M", 0, 3, 0x400, "", "", "", "", "", "", "", "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(line.GetHexCode(), 0x1420FFFDu);
  EXPECT_EQ(line.GetUbersetzt(), 1);
}

TEST(TranslateLine, AnImmediateNamingAnOwnLabelGetsItsMacroRelativeAddress) {
  FreshModel();
  Makro& main = AddMakro("MAIN");
  AddLabel(main, "data", 0x30);
  Makro& m = AddMakro("M");
  AddLabel(m, "data", 2);
  AddBlock(m, "Prg", 0, {"LW R1 R0 data"});
  // The own label with value 2 wins over the 0x30 in MAIN, and the offset 0x80 is not added to it.
  EXPECT_EQ(TranslateLine("M", 0, 0, 0x80, "", "", "", "", "", "", "", "").GetHexCode(),
            0x8C010002u);
}

TEST(TranslateLine, WordsLongerThanAnArgumentSlotAreCut) {
  FreshModel();
  Makro& main = AddMakro("MAIN");
  // The first 29 characters name the label; the rest of the word is dropped.
  AddLabel(main, "abcdefghijklmnopqrst", 0x42);
  // Two limits apply. The argument slot keeps 29 of the 36 characters, as the rebuilt text shows,
  // and the label is then found by its first 20, the length of the name stored above.
  AddBlock(main, "Prg", 0, {"ADDI R1 R0 abcdefghijklmnopqrstuvwxyz0123456789"});
  ProgZeile& line = TranslateInMain(0, 0);
  EXPECT_EQ(line.GetHexCode(), 0x2C010042u);
  EXPECT_STREQ(line.GetCode(), " ADDI R1 R0 abcdefghijklmnopqrstuvwxyz012     ");
}

// One line that must end the assembler, with the exit code and the text expected when error texts
// are on.
struct ErrorCase {
  const char* name;
  const char* makro;  // where the line stands
  const char* code;
  const char* p1;  // null: no parameters, as in MAIN
  const char* p2;
  int status;
  const char* text;  // printed with -v
};

TEST(TranslateLine, BadArgumentsAndMnemonicsStopTheAssembler) {
  // The same kind of mistake ends with 105 in MAIN and 104 in a macro, where the message also
  // gives the line index. A missing operand is evaluated as an empty word, hence the '' in the
  // first text. A mnemonic that is not found gives index -1, which the list access then refuses
  // with 201.
  const ErrorCase cases[] = {
      {"short line in MAIN", "MAIN", "ADD R1 R2", kNone, kNone, 105,
       "\nError number 105 occured!\nWrong argument!  \nIn MAIN no instructions with replacable "
       "arguments are allowed.\nThis is not allowed: '' !\n"},
      {"parameter left in MAIN", "MAIN", "ADD $1 R2 R3", kNone, kNone, 105,
       "\nError number 105 occured!\nWrong argument!  \nIn MAIN no instructions with replacable "
       "arguments are allowed.\nThis is not allowed: '$1' !\n"},
      {"register 32", "MAIN", "ADD R1 R32 R3", kNone, kNone, 105,
       "\nError number 105 occured!\nWrong argument!  \nIn MAIN no instructions with replacable "
       "arguments are allowed.\nThis is not allowed: 'R32' !\n"},
      {"unknown label in a macro", "M", "NOP\nADDI R1 R0 nowhere", "R1", "", 104,
       "\nError number 104 occured!\nWrong argument!  \nDuring translation of a block the "
       "argument 'nowhere'\n is unknown in line 1!\n"},
      {"$9 is never replaced", "M", "ADD $9 R0 R0", "R1", "", 104,
       "\nError number 104 occured!\nWrong argument!  \nDuring translation of a block the "
       "argument '$9'\n is unknown in line 0!\n"},
      {"$2 given as $1 stays $1", "M", "ADD $2 R0 R0", "R1", "$1", 104,
       "\nError number 104 occured!\nWrong argument!  \nDuring translation of a block the "
       "argument '$1'\n is unknown in line 0!\n"},
      {"unknown mnemonic", "MAIN", "FOO R1", kNone, kNone, 201,
       "\nError number 201 occured!\nINTERNAL ERROR!!  \nWrong index (-1) for lists.\n"},
      {"no mnemonic at all", "MAIN", "   ", kNone, kNone, 201,
       "\nError number 201 occured!\nINTERNAL ERROR!!  \nWrong index (-1) for lists.\n"},
  };
  for (const ErrorCase& c : cases) {
    for (bool texts : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (texts ? " with -v" : " without -v"));
      FreshModel();
      AddMakro("MAIN");
      Makro& m = AddMakro("M", 1);
      Makro& holder = std::string(c.makro) == "M" ? m : *FindMakro("MAIN");
      std::string code = c.code;
      std::vector<std::string> lines;
      // Cuts off one line at each newline; what remains is the last line. For the case with NOP in
      // front this gives two lines, so the faulty one has index 1, as its message says.
      for (std::size_t at; (at = code.find('\n')) != std::string::npos; code.erase(0, at + 1))
        lines.push_back(code.substr(0, at));
      lines.push_back(code);
      AddBlock(holder, "Prg", 0, lines);
      int last = static_cast<int>(lines.size()) - 1;
      // Only the last line is translated; the ones before it serve to shift its index.
      auto run = InChild(texts, [&] {
        // The six remaining parameters follow p1: null for a line of MAIN, empty strings for a
        // macro call.
        const char* rest = c.p1 ? "" : kNone;
        TranslateLine(c.makro, 0, last, 0, c.p1, c.p2, rest, rest, rest, rest, rest, rest);
      });
      EXPECT_EQ(run.exit_code, c.status);
      EXPECT_EQ(run.out, texts ? c.text : "");
      EXPECT_EQ(run.err, "");
    }
  }
}

TEST(TranslateLine, AnUnknownArgumentKindIsAnInternalError) {
  for (bool texts : {true, false}) {
    SCOPED_TRACE(texts ? "with -v" : "without -v");
    FreshModel();
    Makro& main = AddMakro("MAIN");
    AddBlock(main, "Prg", 0, {"ODD R1"});
    // The extra row is inserted inside the child, so the table of the test process, which is
    // filled only once, keeps its normal rows for later tests.
    auto run = InChild(texts, [] {
      // A row whose descriptor has kind 3, which no row of the real table has.
      befehl_liste.Insert(Befehl("ODD", 0, 1, 3, 0, 0, 0, 0, 0, 0, 0), 0);
      TranslateInMain(0, 0);
    });
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.out, texts ? "\nError number 101 occured!\nINTERNAL ERROR!!  \nUnknown argument "
                               "type '3'.\n"
                             : "");
  }
}

TEST(TranslateLine, ALineIndexOutsideTheBlockIsError201) {
  FreshModel();
  Makro& main = AddMakro("MAIN");
  AddBlock(main, "Prg", 0, {"NOP"});
  // The block holds one line, so index 1 is the first one past its end.
  auto run = InChild(true, [] { TranslateInMain(0, 1); });
  EXPECT_EQ(run.exit_code, 201);
  EXPECT_EQ(run.out, "\nError number 201 occured!\nINTERNAL ERROR!!  \nWrong index (1) for lists.\n");
  // A macro name that is not in the list ends with the same code as a bad index, here checked with
  // error texts off.
  run = InChild(false, [] { TranslateLine("NOWHERE", 0, 0, 0, kNone, kNone, kNone, kNone, kNone,
                                          kNone, kNone, kNone); });
  EXPECT_EQ(run.exit_code, 201);
}

}  // namespace
