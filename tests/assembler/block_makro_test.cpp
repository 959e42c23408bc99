// Blocks and macros: lengths, the translated state, replacement of line
// parts, equality, and the label index of a macro.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "run_end_support.h"
#include "model/block.h"
#include "model/makro.h"

namespace {

// Builds a line with word 0 and no remark or label; flag is its translated state, nonzero for
// translated.
ProgZeile Line(const char* code, int flag = 0) { return ProgZeile(0, code, "", "", flag); }

// Gives the length first and appends the lines afterwards, so the length can move while they are
// added: 0 grows with the lines to their count, whereas 100 with two lines stays 100.
Block BlockOf(const char* art, long lange, int lines, long adresse = 0) {
  Block block(adresse, lange, art);
  for (int i = 0; i < lines; ++i) block.AppendProgZeile(Line("NOP"));
  return block;
}

// The length is compared with the count before each append and grows only if they are equal.
// Length 1 with two lines: the first append finds 1 against 0 and leaves it, the second finds 1
// against 1 and makes it 2. Length 5 is never reached by two lines and stays.
TEST(Block, LengthFollowsTheLinesOnlyWhileItEqualsTheirCount) {
  const struct {
    const char* art;
    long lange;
    int lines;
    long expected;
  } cases[] = {
      {"Prg", 0, 3, 3}, {"DS", 5, 2, 5}, {"DS", 1, 2, 2}, {"File", 1, 0, 1}, {"DS", 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.art) + " " + std::to_string(c.lange));
    Block block = BlockOf(c.art, c.lange, c.lines);
    EXPECT_EQ(block.GetLange(), c.expected);
    EXPECT_EQ(block.GetProgZeileListe().anzahl, c.lines);
  }
  Block block(0, 0, "Prg");
  // Appending returns the index of the new line.
  EXPECT_EQ(block.AppendProgZeile(Line("A")), 0);
  EXPECT_EQ(block.AppendProgZeile(Line("B")), 1);
}

TEST(Block, ErasingALineKeepsTheLengthAndTranslationLooksAtTheShorterOfBoth) {
  Block block(0, 0, "Prg");
  block.AppendProgZeile(Line("A", 1));
  block.AppendProgZeile(Line("B", 1));
  block.AppendProgZeile(Line("C", 0));
  EXPECT_EQ(block.GetUbersetzt(), 0);
  EXPECT_EQ(block.EraseProgZeile(2), 1);
  EXPECT_EQ(block.EraseProgZeile(2), 0);
  EXPECT_EQ(block.GetLange(), 3);
  EXPECT_EQ(block.GetProgZeileListe().anzahl, 2);
  // Length 3 but two lines left: only those two are looked at, and both are translated. The line
  // with flag 0 was the one erased.
  EXPECT_EQ(block.GetUbersetzt(), 1);
}

// A length of zero or below looks at no line and counts as translated, as does a block without
// lines. Lines past the length do not matter, and a flag such as 7 counts like 1.
TEST(Block, TranslatedStateCoversTheFirstLangeLines) {
  const struct {
    long lange;
    std::vector<int> flags;
    int translated;
  } cases[] = {
      {0, {0, 0}, 1}, {-1, {0}, 1}, {5, {}, 1},      {2, {1, 1, 0}, 1},
      {3, {1, 1, 0}, 0}, {3, {0, 1, 1}, 0}, {3, {1, 1, 1}, 1}, {3, {1, 7, 1}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lange);
    Block block(0, c.lange, "DS");
    Liste<ProgZeile> lines;
    for (int flag : c.flags) {
      ProgZeile line = Line("x");
      line.SetUbersetzt(flag);
      lines.Append(line);
    }
    // Sets the whole list because this leaves the length alone. Appending would not: with length 2
    // and three lines, the third append would find 2 against 2 and raise the length to 3, bringing
    // the untranslated line into view.
    block.SetProgZeileListe(lines);
    EXPECT_EQ(block.GetUbersetzt(), c.translated);
  }
}

TEST(Block, ReplaceProgZeileChangesOnePartAndTheFlag) {
  ProgZeile with(0x1234, "NEW", "more", "lab", 0);
  // A flag of 2 is found nowhere in the expected results, which shows that the given flag is not
  // simply copied.
  with.SetUbersetzt(2);
  const struct {
    int w;
    int result;
    unsigned long word;
    const char* code;
    const char* rem;
    const char* label;
    int flag;
  } cases[] = {
      {1, 1, 0x1234, "OLD", "old", "l", 0}, {2, 1, 0x99, "NEW", "old", "l", 0},
      {3, 1, 0x99, "OLD", "oldmore", "l", 0}, {4, 1, 0x99, "OLD", "old", "lab", 0},
      {5, 1, 0x99, "OLD", "old", "l", 0},   {6, -1, 0x99, "OLD", "old", "l", 1},
      {0, -1, 0x99, "OLD", "old", "l", 1},
  };
  // Parts 1, 2 and 4 replace the word, the code and the label, while part 3 appends to the remark:
  // "old" and "more" give "oldmore". Each of these clears the stored flag, and so does part 5,
  // which touches nothing else. Parts 0 and 6 are unknown: they return -1 and leave the line as it
  // was.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.w);
    Block block(0, 0, "Prg");
    block.AppendProgZeile(Line("first"));
    block.AppendProgZeile(ProgZeile(0x99, "OLD", "old", "l", 1));
    EXPECT_EQ(block.ReplaceProgZeile(with, 1, c.w), c.result);
    ProgZeile& stored = block.GetProgZeile(1);
    EXPECT_EQ(stored.GetHexCode(), c.word);
    EXPECT_STREQ(stored.GetCode(), c.code);
    EXPECT_STREQ(stored.GetRem(), c.rem);
    EXPECT_STREQ(stored.GetLabel(), c.label);
    EXPECT_EQ(stored.GetUbersetzt(), c.flag);
  }
  Block block(0, 0, "Prg");
  block.AppendProgZeile(ProgZeile(0, "x", "", "", 0));
  // The other direction of part 5: a stored 0 with a given 1 ends as 1 and returns 0, where the
  // table has a stored 1 end as 0 and return 1.
  EXPECT_EQ(block.ReplaceProgZeile(ProgZeile(0, "x", "", "", 1), 0, 5), 0);
  EXPECT_EQ(block.GetProgZeile(0).GetUbersetzt(), 1);
}

TEST(BlockDeathTest, ReplacingALineThatDoesNotExistIsError201) {
  Block block = BlockOf("Prg", 0, 2);
  // Index 2 is one past the two lines. Part 6 would change nothing, yet the missing line still
  // ends the program.
  EXPECT_RUN_EXIT(block.ReplaceProgZeile(Line("x"), 2, 6), ::testing::ExitedWithCode(201), "");
  EXPECT_RUN_EXIT((void)block.GetProgZeile(-1), ::testing::ExitedWithCode(201), "");
}

TEST(Block, BlocksAreEqualInKindAddressLengthAndLines) {
  Block base = BlockOf("Prg", 0, 2, 10);
  Block other_lines = base;
  // Writes through the reference into the copy, so kind, address, length and line count still
  // match base and only the contents of one line differ.
  other_lines.GetProgZeile(1) = ProgZeile(7, "ADD", "", "", 0);
  const struct {
    const char* name;
    Block block;
    int equal;
  } cases[] = {
      {"same", BlockOf("Prg", 0, 2, 10), 1},  {"kind case", BlockOf("prg", 0, 2, 10), 0},
      {"address", BlockOf("Prg", 0, 2, 11), 0}, {"lines", BlockOf("Prg", 0, 3, 10), 0},
      {"length", BlockOf("Prg", 5, 2, 10), 0}, {"a line", other_lines, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(base == c.block, c.equal);
  }
}

TEST(Block, SettersReturnWhatTheySetAndCutTheKind) {
  Block block(1, 2, "abcdefghijklmnopqrstuvwxyz0123456789");
  // The kind is cut to 30 characters: 26 letters and four digits.
  EXPECT_STREQ(block.GetArt(), "abcdefghijklmnopqrstuvwxyz0123");
  EXPECT_EQ(block.SetAdresse(77), 77);
  // A negative length is stored as given, not raised to zero.
  EXPECT_EQ(block.SetLange(-4), -4);
  EXPECT_STREQ(block.SetArt("DC"), "DC");
  std::ostringstream out;
  out << block;
  // Printing a block writes its kind and nothing else.
  EXPECT_EQ(out.str(), "DC");
}

// Macros that other macros call are looked up in the global list.
Makro& DefineGlobal(const char* name, const std::vector<Block>& blocks) {
  Makro makro(name, 0);
  for (const Block& block : blocks) makro.AppendBlock(block);
  makros.Append(makro);
  // Returns the macro stored in the list, not the local one that was appended. The list is not
  // emptied between tests, so each test uses names of its own.
  return *FindMakro(name);
}

TEST(Makro, LengthCountsWordsByBlockKind) {
  DefineGlobal("LenINC", {BlockOf("Prg", 0, 5)});
  // Prg and DC blocks add their length, here equal to their lines, and DS adds its length: 4 + 100
  // + 3 = 107. DSX adds its two lines, not its length of 100. REM adds nothing, and a call adds
  // the length of the macro it names: 2 + 0 + 5 = 7.
  const struct {
    const char* name;
    std::vector<Block> blocks;
    long lange;
  } cases[] = {
      {"none", {}, 0},
      {"prg ds dc", {BlockOf("Prg", 0, 4), BlockOf("DS", 100, 2), BlockOf("DC", 0, 3)}, 107},
      {"DSX counts lines", {BlockOf("DSX", 100, 2)}, 2},
      {"prg rem call", {BlockOf("Prg", 0, 2), BlockOf("REM", 0, 3), BlockOf("Makro: LenINC", 0, 1)}, 7},
      {"file", {BlockOf("File", 1, 1)}, 1},
      {"empty prg", {BlockOf("Prg", 0, 0)}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Makro makro("M", 0);
    for (const Block& block : c.blocks) makro.AppendBlock(block);
    EXPECT_EQ(makro.GetLange(), c.lange);
  }
}

TEST(Makro, LengthOfMacrosThatCallThemselvesEnds) {
  Makro& self = DefineGlobal("LenSELF", {BlockOf("Prg", 0, 2), BlockOf("Makro: LenSELF", 0, 1)});
  // The inner call to the macro being counted adds 0, so only its own two words remain.
  EXPECT_EQ(self.GetLange(), 2);
  EXPECT_EQ(self.GetLange(), 2);  // the guard is released after each count
  // Two macros calling each other.
  DefineGlobal("LenPING", {BlockOf("Prg", 0, 1), BlockOf("Makro: LenPONG", 0, 1)});
  Makro& pong = DefineGlobal("LenPONG", {BlockOf("Prg", 0, 3), BlockOf("Makro: LenPING", 0, 1)});
  // 3 of its own, plus 1 from LenPING, whose call back to LenPONG adds 0. LenPING was defined
  // before LenPONG existed, so the name is resolved when the length is counted.
  EXPECT_EQ(pong.GetLange(), 4);
  // A macro called twice in a row is counted twice.
  Makro& twice = DefineGlobal("LenTWICE", {BlockOf("Makro: LenPING", 0, 1), BlockOf("Makro: LenPING", 0, 1)});
  // LenPING counts 1 + 3 = 4 from outside, and the guard must be free again for the second call: 4
  // + 4 = 8.
  EXPECT_EQ(twice.GetLange(), 8);
}

TEST(Makro, TranslatedWhenEveryBlockIs) {
  Makro empty("E", 0);
  // Without blocks there is nothing left to translate.
  EXPECT_EQ(empty.GetUbersetzt(), 1);
  Makro makro("M", 0);
  Block done(0, 0, "Prg");
  done.AppendProgZeile(Line("A", 1));
  Block open(1, 0, "Prg");
  open.AppendProgZeile(Line("B", 0));
  makro.AppendBlock(done);
  EXPECT_EQ(makro.GetUbersetzt(), 1);
  makro.AppendBlock(open);
  EXPECT_EQ(makro.GetUbersetzt(), 0);
  // The flag is changed deep inside through references, with no call that tells the macro, so the
  // state must be worked out from the lines at each query.
  makro.GetBlock(1).GetProgZeile(0).SetUbersetzt(1);
  EXPECT_EQ(makro.GetUbersetzt(), 1);
}

TEST(Makro, CopiesAreIndependent) {
  Makro original("ORIG", 3);
  original.InsertLabel(Label(4, "loop", 0), 0);
  original.AppendBlock(BlockOf("Prg", 0, 2));
  Makro copy(original);
  Makro assigned("X", 0);
  assigned = original;
  // Changes labels, lines and parameter count of the original after both copies were made; any
  // part still shared would show up in the loop below.
  original.EraseLabel(0);
  original.GetBlock(0).AppendProgZeile(Line("more"));
  original.SetParaZahl(1);
  for (Makro* m : {&copy, &assigned}) {
    EXPECT_STREQ(m->GetName(), "ORIG");
    EXPECT_EQ(m->GetParaZahl(), 3);
    ASSERT_EQ(m->LenghtLabelListe(), 1);
    EXPECT_EQ(m->GetLabel(0).GetAdresse(), 4);
    ASSERT_NE(m->FindLabel("loop"), nullptr);
    // The pointer must lead into this macro's own list; an index copied along with the macro could
    // still point at the original's label.
    EXPECT_EQ(m->FindLabel("loop"), &m->GetLabel(0));
    EXPECT_EQ(m->GetLange(), 2);
  }
  EXPECT_EQ(original.FindLabel("loop"), nullptr);
  EXPECT_EQ(original.GetLange(), 3);
}

TEST(Makro, MacrosAreEqualByCaseSensitiveName) {
  EXPECT_EQ(Makro("INC", 2) == Makro("INC", 0), 1);
  // Case matters for macro names, unlike for the instruction names in befehl_liste. The parameter
  // count takes no part in the comparison.
  EXPECT_EQ(Makro("INC", 2) == Makro("inc", 2), 0);
  EXPECT_EQ(Makro("INC", 2) == "INC", 1);
  EXPECT_EQ(Makro("INC", 2) == "Inc", 0);
  // The name is cut to 20 characters, a to t.
  EXPECT_STREQ(Makro("abcdefghijklmnopqrstuvwxyz", 0).GetName(), "abcdefghijklmnopqrst");
}

TEST(Makro, SearchLabelIsCaseSensitiveAndFindsTheNewest) {
  Makro makro("M", 0);
  makro.InsertLabel(Label(1, "LOOP", 0), 0);
  makro.InsertLabel(Label(2, "loop", 0), 0);
  makro.InsertLabel(Label(3, "loop", 0), 0);
  // Each insert at 0 pushes the older labels back, so the order is 3 loop, 2 loop, 1 LOOP, and the
  // search from the front meets the newest first.
  EXPECT_EQ(makro.SearchLabel(Label("loop")), 0);
  EXPECT_EQ(makro.GetLabel(0).GetAdresse(), 3);
  EXPECT_EQ(makro.SearchLabel(Label("LOOP")), 2);
  EXPECT_EQ(makro.SearchLabel(Label("Loop")), -1);
  EXPECT_EQ(makro.FindLabel("loop")->GetAdresse(), 3);
  EXPECT_EQ(makro.FindLabel("LOOP")->GetAdresse(), 1);
  EXPECT_EQ(makro.FindLabel("Loop"), nullptr);
  // Index 5 lies beyond the three labels: the insert is refused with -1 and the list stays as it
  // was.
  EXPECT_EQ(makro.InsertLabel(Label(9, "bad", 0), 5), -1);
  EXPECT_EQ(makro.LenghtLabelListe(), 3);
}

// Random label changes of every kind: after each, FindLabel must name the
// very label that the front-to-back search finds, for every name.
TEST(Makro, FindLabelAgreesWithSearchLabelAfterAnyChange) {
  // Holds names that differ only in case, two long ones that share their first 20 characters, and
  // the empty name.
  const std::vector<std::string> names = {"a", "b", "loop", "LOOP", "x1",
                                          "abcdefghijklmnopqrstuvwxyz",
                                          "abcdefghijklmnopqrstXYZ", ""};
  // The fixed seed makes each run take the same steps, so a step number in a failure message can
  // be reproduced.
  std::mt19937 random(2024);
  Makro makro("M", 0);
  Makro shadow("S", 0);  // a copy taken now and then, checked as well
  auto check = [&](Makro& m, int step) {
    for (const std::string& name : names) {
      int index = m.SearchLabel(Label(name.c_str()));
      const Label* expected = index < 0 ? nullptr : &m.GetLabel(index);
      // Compares addresses, so that of two labels with the same name only the first one passes. A
      // failing ASSERT leaves this lambda only; the steps go on.
      ASSERT_EQ(m.FindLabel(name.c_str()), expected) << "step " << step << " name " << name;
    }
  };
  for (int step = 0; step < 3000; ++step) {
    int count = makro.LenghtLabelListe();
    const std::string& name = names[random() % names.size()];
    Label label(step, name.c_str(), 0);
    // Four cases of nine insert at the front, against one that erases, so the list tends to grow
    // and duplicates pile up.
    switch (random() % 9) {
      case 0: case 1: case 2: case 3:
        makro.InsertLabel(label, 0);
        break;
      case 4:
        // The position may equal count, which appends at the end.
        makro.InsertLabel(label, static_cast<int>(random() % (count + 1)));
        break;
      case 5:
        makro.EraseLabel(count ? static_cast<int>(random() % count) : 0);
        break;
      case 6: {
        Liste<Label> labels = makro.GetLabelListe();
        // Dropping the first label and appending another keeps the length, so the length alone
        // cannot reveal the new list.
        if (labels.anzahl) labels.Erase(0);
        labels.Append(label);
        makro.SetLabelListe(labels);
        break;
      }
      case 7:
        // Overwrites a label in place through the reference: no length changes and the macro gets
        // no call for the write itself.
        if (count) makro.GetLabelListe()[static_cast<int>(random() % count)] = label;
        break;
      case 8:
        shadow = makro;
        check(shadow, step);
        // Changes the copy alone; the check of makro after the switch shows that its own lookup is
        // unaffected.
        shadow.InsertLabel(label, 0);
        check(shadow, step);
        break;
    }
    check(makro, step);
  }
}

TEST(Makro, FindMakroAgreesWithTheListSearch) {
  DefineGlobal("FindA", {});
  DefineGlobal("FindB", {BlockOf("Prg", 0, 1)});
  // Takes in a name in other case, one not defined yet and the empty one. LenINC exists only if
  // the test that defines it ran before; both searches must agree either way.
  for (const char* name : {"FindA", "FindB", "findA", "FindC", "", "LenINC"}) {
    SCOPED_TRACE(name);
    int index = makros.Search(Makro(name, 0));
    Makro* expected = index < 0 ? nullptr : &makros[index];
    EXPECT_EQ(FindMakro(name), expected);
  }
  // Asked for before it is defined: this miss must not be remembered once the macro is appended.
  EXPECT_EQ(FindMakro("FindC"), nullptr);
  Makro& c = DefineGlobal("FindC", {});
  EXPECT_EQ(FindMakro("FindC"), &c);
  // A name longer than the field is cut, as a probe macro cuts it.
  Makro& longer = DefineGlobal("FindLongNameOfTwenty", {});
  EXPECT_EQ(FindMakro("FindLongNameOfTwentyMore"), &longer);
}

// A macro released from the list and another appended in its place leave
// the list as long as before: the index must not hand out the released one.
TEST(Makro, FindMakroNeverFollowsAReleasedMacro) {
  DefineGlobal("GoneA", {});
  ASSERT_NE(FindMakro("GoneA"), nullptr);
  // GoneA was appended last, so it sits at the end of the list.
  ASSERT_TRUE(makros.Erase(makros.anzahl - 1));
  makros.Append(Makro("GoneB", 0));
  EXPECT_EQ(FindMakro("GoneA"), nullptr);
  EXPECT_EQ(FindMakro("GoneB"), &makros[makros.anzahl - 1]);
  // Takes GoneB out again, leaving the global list as it was before this test.
  ASSERT_TRUE(makros.Erase(makros.anzahl - 1));
}

// The same for a label list changed through the reference the macro hands
// out, after the index was built.
TEST(Makro, FindLabelNeverFollowsAReleasedLabel) {
  Makro makro("M", 0);
  makro.InsertLabel(Label(1, "first", 0), 0);
  // Taken before the first lookup and used after it, so the macro gets no call when the list
  // changes.
  Liste<Label>& labels = makro.GetLabelListe();
  ASSERT_NE(makro.FindLabel("first"), nullptr);
  // Erasing and inserting leave one label at index 0 again, so neither count nor position gives
  // the change away.
  labels.Erase(0);
  labels.Insert(Label(2, "second", 0), 0);
  EXPECT_EQ(makro.FindLabel("first"), nullptr);
  ASSERT_NE(makro.FindLabel("second"), nullptr);
  EXPECT_EQ(makro.FindLabel("second")->GetAdresse(), 2);
}

}  // namespace
