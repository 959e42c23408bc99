// The scanner and the building steps, from small sources to the model they
// leave: blocks with kinds, addresses and lengths, line texts, and labels.
// The model is written as Describe() prints it (lexer_support.h).
#include <gtest/gtest.h>

#include "lexer_support.h"

namespace {

// One row of a test table. The model must match character for character, including the order of
// blocks and labels and the blanks that Describe() puts in.
struct Case {
  const char* what;
  const char* source;
  const char* model;
};

// The size N is taken from the array itself, so a row can be added without changing a count. Each
// row is scanned into an emptied macro list, so rows do not depend on each other, and a row that
// fails does not stop the ones after it.
template <std::size_t N>
void ExpectModels(const Case (&cases)[N]) {
  for (const Case& c : cases) {
    // Names the row in a failure message, as all rows share the same check.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(lexertest::ModelOf(c.source), c.model);
  }
}

// The number after '#' is not a line count for DS: "DS 3 7" reserves 3 words but has two lines,
// the size and the fill value, which is 0 when left out. After the NOP at 0 the reserves of 3, 2
// and 4 therefore start at 1, 4 and 6.
TEST(LexerStatements, InstructionsTakeTheirArgumentsWhereverTheyStand) {
  // In other blocks the length may exceed the lines shown, because a label line stays counted
  // after a statement has taken it over. The first File block has length 2 and one line: the line
  // for f was counted there, then moved to the second block. The address is not affected, since f
  // is 2, one after code.cod at 1.
  const Case cases[] = {
      {"three arguments", "ADD R1 R2 R3\n",
       "MAIN(0) labels:\n"
       " Prg@0#1\n"
       "  ADD R1 R2 R3||\n"},
      {"the mnemonic as the table spells it, arguments as written", "add r1 r2 r3\n",
       "MAIN(0) labels:\n"
       " Prg@0#1\n"
       "  ADD r1 r2 r3||\n"},
      {"arguments continued on the following lines", " ADD r1 r2\n\n r3\n SUB R1\n R2 R3\n",
       "MAIN(0) labels:\n"
       " Prg@0#2\n"
       "  ADD r1 r2 r3||\n"
       "  SUB R1 R2 R3||\n"},
      {"several statements on one line", " NOP NOP ADD R1 R2 R3 jr R4\n",
       "MAIN(0) labels:\n"
       " Prg@0#4\n"
       "  NOP||\n"
       "  NOP||\n"
       "  ADD R1 R2 R3||\n"
       "  JR R4||\n"},
      {"set PC with and without blanks around the sign",
       "PC= 5\n NOP\nPC =6\n NOP\npc = 7\n NOP\nbz = 8\n NOP\n",
       "MAIN(0) labels:\n"
       " Prg@5#1\n  NOP||\n"
       " Prg@6#1\n  NOP||\n"
       " Prg@7#1\n  NOP||\n"
       " Prg@8#1\n  NOP||\n"},
      {"data words form one block until another statement", " DC 1\n DC 0x2 * two\n NOP\n DC lab\n",
       "MAIN(0) labels:\n"
       " DC@0#2\n"
       "  1||\n"
       "  0x2|* two|\n"
       " Prg@2#1\n"
       "  NOP||\n"
       " DC@3#1\n"
       "  lab||\n"},
      {"a reserve statement: size and fill value as decimal text", " DS 3 7\n",
       "MAIN(0) labels:\n"
       " DS@0#3\n"
       "  3||\n"
       "  7||\n"},
      {"reserves after a label line, without fill value, before a comment",
       " NOP\nbuf:\n DS 3 7\n DS 2\n DS 4 * no fill\n",
       "MAIN(0) labels: buf=1\n"
       " Prg@0#2\n"
       "  NOP||\n"
       " DS@1#3\n"
       "  3||buf\n"
       "  7||\n"
       " DS@4#2\n"
       "  2||\n"
       "  0||\n"
       " DS@6#4\n"
       "  4||\n"
       "  0|* no fill|\n"},
      {"file directives, in both spellings", " NOP\n DX code.cod\nf: dx other.cod\n",
       "MAIN(0) labels: f=2\n"
       " Prg@0#1\n"
       "  NOP||\n"
       " File@1#2\n"
       "  code.cod||!\n"
       " File@2#1\n"
       "  other.cod||f!\n"},
  };
  ExpectModels(cases);
}

// New labels go to the front of the list, so the latest definition is printed first. Defining K
// twice leaves both entries, K=9 before K=0, and a lookup finds the newer: "DS K b" becomes size 9
// and fill value 0. A DS stores the looked-up numbers as text, while DC keeps the name as written.
TEST(LexerStatements, LabelsAndConstantsGetTheirValuesAtOnce) {
  // A constant opens a REM block, which takes no addresses, so x, y and z all stand at 1. The text
  // shown for a constant may be cut, but its value is not: the long hexadecimal number for k is
  // shortened in the remark and still gives 5. Without a block there is no line to hold a label,
  // so start is found in the label list but not on the ADD.
  const Case cases[] = {
      {"a label alone on its line shares the next instruction's line",
       " NOP\nlab:\n ADD R1 R2 R3\n",
       "MAIN(0) labels: lab=1\n"
       " Prg@0#2\n"
       "  NOP||\n"
       "  ADD R1 R2 R3||lab\n"},
      {"two labels in a row: one address, the first name on the line", " NOP\na: b:\n NOP\n",
       "MAIN(0) labels: b=1 a=1\n"
       " Prg@0#2\n"
       "  NOP||\n"
       "  NOP||a\n"},
      {"a label before set PC keeps the old address, its line goes",
       " NOP\nlab:\nPC = 10\n NOP\n",
       "MAIN(0) labels: lab=1\n"
       " Prg@0#2\n"
       "  NOP||\n"
       " Prg@10#1\n"
       "  NOP||\n"},
      {"a label before any block makes no line", "start: ADD R1 R2 R3\n",
       "MAIN(0) labels: start=0\n"
       " Prg@0#1\n"
       "  ADD R1 R2 R3||\n"},
      {"values longer than an argument slot are read whole",
       " NOP\nPC = 0x0000000000000000000000000000008\n"
       "k: = 0x0000000000000000000000000000005\n",
       "MAIN(0) labels: k=5\n"
       " Prg@0#1\n"
       "  NOP||\n"
       " Prg@8#0\n"
       " REM@8#2\n"
       "  |=  0x000000000000000000000000|k\n"
       "  ||\n"},
      {"a constant definition and the empty line its line end adds", " NOP\nK: = 5\n",
       "MAIN(0) labels: K=5\n"
       " Prg@0#1\n"
       "  NOP||\n"
       " REM@1#2\n"
       "  |=  5|K\n"
       "  ||\n"},
      {"constant forms, a hexadecimal value and one taken from a label",
       " NOP\nx:=1\ny: =0x10\nz: = x * remark\n",
       "MAIN(0) labels: z=1 y=16 x=1\n"
       " Prg@0#1\n"
       "  NOP||\n"
       " REM@1#2\n"
       "  |=  1|x\n"
       "  ||\n"
       " REM@1#2\n"
       "  |=  0x10|y\n"
       "  ||\n"
       " REM@1#2\n"
       "  |=  x|z\n"
       "  |* remark|\n"},
      {"values from labels and constants; a second constant replaces the first",
       "a: NOP\nK: = a\nPC = K\nb: NOP\nK: = 9\n DS K b\n",
       "MAIN(0) labels: K=9 b=0 K=0 a=0\n"
       " Prg@0#1\n"
       "  NOP||\n"
       " REM@1#2\n"
       "  |=  a|K\n"
       "  ||\n"
       " Prg@0#1\n"
       "  NOP||b\n"
       " REM@1#2\n"
       "  |=  9|K\n"
       "  ||\n"
       " DS@1#9\n"
       "  9||\n"
       "  0||\n"},
      {"labels belong to the macro that defines them",
       "main1: NOP\nMA m (0)\nin: NOP\nME\nmain2: NOP\n",
       "MAIN(0) labels: main2=1 main1=0\n"
       " Prg@0#2\n"
       "  NOP||\n"
       "  NOP||main2\n"
       "m(0) labels: in=0\n"
       " Prg@0#1\n"
       "  NOP||in\n"},
      {"a pending label line waits across a macro definition",
       " NOP\nlab:\nMA m (0)\n NOP\nME\n ADD R1 R2 R3\n",
       "MAIN(0) labels: lab=1\n"
       " Prg@0#2\n"
       "  NOP||\n"
       "  ADD R1 R2 R3||lab\n"
       "m(0) labels:\n"
       " Prg@0#1\n"
       "  NOP||\n"},
  };
  // The last two rows check that MAIN goes on in the same Prg block after ME: its two lines stand
  // at 0 and 1, as if the definition were not there.
  ExpectModels(cases);
}

// A comment joins a statement on the same line unless that statement filled a waiting label line;
// then it opens a REM block, as at address 3 in the first row. Remarks take no addresses: after
// three remark lines at 1 the ADD still stands at 1.
TEST(LexerStatements, CommentsJoinTheirStatementOrFormRemarkBlocks) {
  // A macro call is followed by a new Prg block, empty here, so the comment after the call finds
  // no line to join and starts its own block at 2.
  const Case cases[] = {
      {"joins the statement on its line; a label line filled later does not take it",
       "lab: NOP * joins\n NOP\nnext:\n NOP * new block\n",
       "MAIN(0) labels: next=2 lab=0\n"
       " Prg@0#3\n"
       "  NOP|* joins|\n"
       "  NOP||\n"
       "  NOP||next\n"
       " REM@3#1\n"
       "  |* new block|\n"},
      {"comment lines and the empty lines between them",
       " NOP\n* one\n\n* two\n ADD R1 R2 R3\n",
       "MAIN(0) labels:\n"
       " Prg@0#1\n"
       "  NOP||\n"
       " REM@1#3\n"
       "  |* one|\n"
       "  ||\n"
       "  |* two|\n"
       " Prg@1#1\n"
       "  ADD R1 R2 R3||\n"},
      {"a comment after a macro call opens a block of its own",
       "MA m (0)\n NOP\nME\n NOP\n m * after the call\n",
       "MAIN(0) labels:\n"
       " Prg@0#1\n"
       "  NOP||\n"
       " Makro: m@1#1\n"
       "  |m|\n"
       " Prg@2#0\n"
       " REM@2#1\n"
       "  |* after the call|\n"
       "m(0) labels:\n"
       " Prg@0#1\n"
       "  NOP||\n"},
      {"a source of only a comment, without line end", "* nothing else",
       "MAIN(0) labels:\n"
       " REM@0#1\n"
       "  |* nothing else|\n"},
  };
  ExpectModels(cases);
}

// The length of body adds up as ADD 0, SUB 1, DC 2, NOP 3, DS 4 to 13 and inner 14 to 15, which is
// 16 words; the comment and K add nothing. The call stands at 1, so the next statement gets 1 + 16
// = 17. The '#1' of the Makro block counts its single line, not these words.
TEST(LexerStatements, MacroCallsAdvanceByTheLengthOfTheCalledMacro) {
  // Macros are listed after MAIN in the order of their definitions. In the last row the macro sw
  // is kept in that list, but the statement becomes the instruction SW in a Prg block, without a
  // Makro block. In the row before it the third argument completes the call, so the NOP on the
  // same line is a new statement at 2.
  const Case cases[] = {
      {"instructions, data and reserve count, comments and constants do not, calls inside add",
       "MA inner (0)\n NOP\n NOP\nME\nMA body (2)\n ADD $1 $2 R0\n* words: none\n SUB $1 $2 R0\n"
       " DC 4\n NOP\nK: = 3\n DS 10\n inner\nME\n NOP\n body R1 R2\n NOP\n",
       "MAIN(0) labels:\n"
       " Prg@0#1\n"
       "  NOP||\n"
       " Makro: body@1#1\n"
       "   R1 R2|body|\n"
       " Prg@17#1\n"
       "  NOP||\n"
       "inner(0) labels:\n"
       " Prg@0#2\n"
       "  NOP||\n"
       "  NOP||\n"
       "body(2) labels: K=3\n"
       " Prg@0#1\n"
       "  ADD $1 $2 R0||\n"
       " REM@1#1\n"
       "  |* words: none|\n"
       " Prg@1#1\n"
       "  SUB $1 $2 R0||\n"
       " DC@2#1\n"
       "  4||\n"
       " Prg@3#1\n"
       "  NOP||\n"
       " REM@4#2\n"
       "  |=  3|K\n"
       "  ||\n"
       " DS@4#10\n"
       "  10||\n"
       "  0||\n"
       " Prg@14#0\n"
       " Makro: inner@14#1\n"
       "  |inner|\n"
       " Prg@16#0\n"},
      {"call arguments continued on the following lines, a label on the call",
       "MA swap (3)\n ADD $1 $2 $3\nME\n NOP\nstart: swap R1\n R2\n R3 NOP\n",
       "MAIN(0) labels: start=1\n"
       " Prg@0#2\n"  // the label line counted before it moved on
       "  NOP||\n"
       " Makro: swap@1#1\n"
       "   R1 R2 R3||start\n"
       " Prg@2#1\n"
       "  NOP||\n"
       "swap(3) labels:\n"
       " Prg@0#1\n"
       "  ADD $1 $2 $3||\n"},
      {"an instruction hides a macro whose name differs only in letter case",
       "MA sw (3)\n ADD $1 $2 $3\nME\n sw R1 R2 R3\n",
       "MAIN(0) labels:\n"
       " Prg@0#1\n"
       "  SW R1 R2 R3||\n"
       "sw(3) labels:\n"
       " Prg@0#1\n"
       "  ADD $1 $2 $3||\n"},
  };
  ExpectModels(cases);
}

// After blanks, "MAX (0)" is read as MA and the name X, so the macro is called X and the later "
// X" calls it. "MAX:" in the first column is a plain label with the value 0.
TEST(LexerStatements, KeywordsAfterBlanksAreCutFromTheLettersThatFollow) {
  // In the second row "m(1)" as a whole is the name and the "(0)" of the next line is the count,
  // which is why the model shows "m(1)(0)". The call repeats the full name and takes no argument.
  const Case cases[] = {
      {"MA and ME after blanks; the same letters at the start of a line are a word",
       "  MAX (0)\n NOP\n  ME\nMAX: NOP\n X\n",
       "MAIN(0) labels: MAX=0\n"
       " Prg@0#1\n"
       "  NOP||\n"
       " Makro: X@1#1\n"
       "  |X|\n"
       " Prg@2#0\n"
       "X(0) labels:\n"
       " Prg@0#1\n"
       "  NOP||\n"},
      {"a macro header whose name touches the parenthesis waits for one on later lines",
       "MA m(1)\n (0)\n NOP\nME\n m(1)\n",
       "MAIN(0) labels:\n"
       " Prg@0#0\n"
       " Makro: m(1)@0#1\n"
       "  |m(1)|\n"
       " Prg@1#0\n"
       "m(1)(0) labels:\n"
       " Prg@0#1\n"
       "  NOP||\n"},
  };
  ExpectModels(cases);
}

// A source may open with a macro definition: MAIN then has no block when
// the definition ends, and its first statement opens one.
TEST(LexerStatements, ASourceMayBeginWithAMacroDefinition) {
  // The first call opens an empty Prg block at 0 before its Makro block. The label start has no
  // line to stand on, so the call line shows the macro's name and not the label. Two calls of two
  // words each put the ADD at 4. With nothing after the definition, MAIN keeps no block at all.
  const Case cases[] = {
      {"calls right after the definition", "MA two (0)\n NOP\n NOP\nME\nstart: two\n two\n ADD R1 R2 R3\n",
       "MAIN(0) labels: start=0\n"
       " Prg@0#0\n"
       " Makro: two@0#1\n"
       "  |two|\n"
       " Prg@2#0\n"
       " Makro: two@2#1\n"
       "  |two|\n"
       " Prg@4#1\n"
       "  ADD R1 R2 R3||\n"
       "two(0) labels:\n"
       " Prg@0#2\n"
       "  NOP||\n"
       "  NOP||\n"},
      {"only comments before the definition", "* only comments\nMA m (0)\n NOP\nME\n m\n",
       "MAIN(0) labels:\n"
       " REM@0#2\n"
       "  |* only comments|\n"
       "  ||\n"
       " Prg@0#0\n"
       " Makro: m@0#1\n"
       "  |m|\n"
       " Prg@1#0\n"
       "m(0) labels:\n"
       " Prg@0#1\n"
       "  NOP||\n"},
      {"nothing after the definition", "MA m (0)\n NOP\nME\n",
       "MAIN(0) labels:\n"
       "m(0) labels:\n"
       " Prg@0#1\n"
       "  NOP||\n"},
  };
  ExpectModels(cases);
}

// A statement whose last value is the last text of the source is finished
// as if a line end followed (one still lacking a value is error 11).
TEST(LexerStatements, TheEndOfTheSourceFinishesACompleteStatement) {
  // No source here may end with a line end, or its row would test nothing new. The constant shows
  // the difference: its REM block has one line, while a line end would have added an empty second
  // one. Calls must still advance the address, so the call of two at 0 leaves an empty block at 2.
  const Case cases[] = {
      {"instruction", " NOP\n ADD R1 R2 R3",
       "MAIN(0) labels:\n"
       " Prg@0#2\n"
       "  NOP||\n"
       "  ADD R1 R2 R3||\n"},
      {"instruction without arguments", " NOP",
       "MAIN(0) labels:\n"
       " Prg@0#1\n"
       "  NOP||\n"},
      {"data word", " NOP\n DC 5",
       "MAIN(0) labels:\n"
       " Prg@0#1\n"
       "  NOP||\n"
       " DC@1#1\n"
       "  5||\n"},
      {"reserve with its size only", " NOP\n DS 3",
       "MAIN(0) labels:\n"
       " Prg@0#1\n"
       "  NOP||\n"
       " DS@1#3\n"
       "  3||\n"
       "  0||\n"},
      {"reserve with size and fill value", " NOP\n DS 3 4",
       "MAIN(0) labels:\n"
       " Prg@0#1\n"
       "  NOP||\n"
       " DS@1#3\n"
       "  3||\n"
       "  4||\n"},
      {"macro call without parameters", "MA two (0)\n NOP\n NOP\nME\n two",
       "MAIN(0) labels:\n"
       " Prg@0#0\n"
       " Makro: two@0#1\n"
       "  |two|\n"
       " Prg@2#0\n"
       "two(0) labels:\n"
       " Prg@0#2\n"
       "  NOP||\n"
       "  NOP||\n"},
      {"macro call with a parameter", "MA one (1)\n JR $1\nME\n one R5",
       "MAIN(0) labels:\n"
       " Prg@0#0\n"
       " Makro: one@0#1\n"
       "   R5|one|\n"
       " Prg@1#0\n"
       "one(1) labels:\n"
       " Prg@0#1\n"
       "  JR $1||\n"},
      {"set PC", " NOP\nPC = 5",
       "MAIN(0) labels:\n"
       " Prg@0#1\n"
       "  NOP||\n"
       " Prg@5#0\n"},
      {"constant", " NOP\nK: = 3",
       "MAIN(0) labels: K=3\n"
       " Prg@0#1\n"
       "  NOP||\n"
       " REM@1#1\n"
       "  |=  3|K\n"},
      {"file directive", " NOP\n DX ab.cod",
       "MAIN(0) labels:\n"
       " Prg@0#1\n"
       "  NOP||\n"
       " File@1#1\n"
       "  ab.cod||!\n"},
  };
  ExpectModels(cases);
}

// The statement after a label takes over the last line of the current
// block. When a comment or a constant definition stood between them, that is
// not the label's line: the label line stays behind without a mnemonic.
TEST(LexerStatements, ThePendingLabelLineIsTheLastLineOfTheCurrentBlock) {
  // The statement takes the comment's line, text included: the ADD shows "* comment" and the REM
  // block is left with length 1 and no lines. Set PC drops that line, so the comment is missing
  // from the model. A macro call moves it on twice, which leaves both a REM and a Prg block
  // counted but empty, and the comment stands where the macro's name would be. The label's value
  // stays right in each row, since it was fixed when the label was read.
  const Case cases[] = {
      {"a comment line between label and instruction", " NOP\nlab:\n* comment\n ADD R1 R2 R3\n",
       "MAIN(0) labels: lab=1\n"
       " Prg@0#2\n"
       "  NOP||\n"
       "  ||lab\n"
       " REM@1#1\n"
       " Prg@1#1\n"
       "  ADD R1 R2 R3|* comment|\n"},
      {"a constant definition between label and data word", " DC 1\nlab:\nK: = 3\n DC 2\n",
       "MAIN(0) labels: K=3 lab=1\n"
       " DC@0#2\n"
       "  1||\n"
       "  ||lab\n"
       " REM@1#2\n"
       "  |=  3|K\n"
       " DC@1#1\n"
       "  2||\n"},
      {"set PC drops the last line, here the comment", " NOP\nlab:\n* comment\nPC = 8\n NOP\n",
       "MAIN(0) labels: lab=1\n"
       " Prg@0#2\n"
       "  NOP||\n"
       "  ||lab\n"
       " REM@1#1\n"
       " Prg@8#1\n"
       "  NOP||\n"},
      {"a label after comment lines, before a reserve", "* header\nlab:\n DS 2 1\n",
       "MAIN(0) labels: lab=0\n"
       " REM@0#3\n"
       "  |* header|\n"
       "  ||lab\n"
       " DS@0#2\n"
       "  2||\n"
       "  1||\n"},
      {"before a file directive", " NOP\nlab:\n* comment\n DX ab.cod\n",
       "MAIN(0) labels: lab=1\n"
       " Prg@0#2\n"
       "  NOP||\n"
       "  ||lab\n"
       " REM@1#1\n"
       " File@1#1\n"
       "  ab.cod|* comment|!\n"},
      {"before a macro call", "MA m (0)\n NOP\nME\n NOP\nlab:\n* comment\n m\n",
       "MAIN(0) labels: lab=1\n"
       " Prg@0#2\n"
       "  NOP||\n"
       "  ||lab\n"
       " REM@1#1\n"
       " Prg@1#1\n"
       " Makro: m@1#1\n"
       "  |* comment|\n"
       " Prg@2#0\n"
       "m(0) labels:\n"
       " Prg@0#1\n"
       "  NOP||\n"},
  };
  ExpectModels(cases);
}

TEST(LexerStatements, CarriageReturnsBeforeLineEndsAreIgnored) {
  // A carriage return left in place would show at the end of the remarks "* c" and "* note". The
  // line holding just CR LF must count as empty, or it would be scanned as an unknown character.
  const Case cases[] = {
      {"CR LF line ends", " NOP\r\nlab: ADD R1 R2 R3 * c\r\n\r\n* note\r\n",
       "MAIN(0) labels: lab=1\n"
       " Prg@0#2\n"
       "  NOP||\n"
       "  ADD R1 R2 R3|* c|lab\n"
       " REM@2#1\n"
       "  |* note|\n"},
  };
  ExpectModels(cases);
}

}  // namespace
