// Program lines and labels: constructors, the two append limits, equality.
#include "model/progzeil.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "child_capture.h"
#include "diagnostics/global.h"
#include "model/label.h"

namespace {

// Checks how ProgZeile and Label store, cut, append, copy and compare their fields. Letters makes
// texts of an exact length whose characters follow the alphabet, so a cut at the wrong end or one
// character off is visible. Too much text has three outcomes: the constructor shortens it
// silently, AppendRem drops the oldest characters and may warn, and AppendCode ends the program,
// which is why that case runs in a child. The global switch warning is set only around the call
// that needs it.
std::string Letters(std::size_t n, char first = 'a') {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += static_cast<char>(first + i % 26);
  return text;
}

TEST(ProgZeile, TheValueConstructorWritesTheValueInDecimal) {
  const struct {
    long value;
    const char* code;
  } cases[] = {{-5, "-5"}, {0, "0"}, {123456, "123456"}, {-2147483648L, "-2147483648"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // The value is a long, so the constructor taking a number is chosen even for 0; a literal 0
    // could also convert to a null pointer.
    ProgZeile line(0, c.value, "rem", "lab", 0);
    EXPECT_STREQ(line.GetCode(), c.code);
    EXPECT_STREQ(line.GetRem(), "rem");
    EXPECT_STREQ(line.GetLabel(), "lab");
  }
}

TEST(ProgZeile, TheConstructorFlagIsOneOrZeroButCopiesKeepAnyFlag) {
  EXPECT_EQ(ProgZeile(0, "x", "", "", 7).GetUbersetzt(), 1);
  EXPECT_EQ(ProgZeile(0, "x", "", "", 0).GetUbersetzt(), 0);
  ProgZeile line(0, "x", "", "", 0);
  // The setter stores 7 unchanged where the constructor would turn it into 1, so a copy must take
  // over the flag without normalizing it.
  EXPECT_EQ(line.SetUbersetzt(7), 7);
  ProgZeile copy(line);
  EXPECT_EQ(copy.GetUbersetzt(), 7);
  EXPECT_EQ(copy.ClearUbersetzt(), 0);
  EXPECT_EQ(copy.GetUbersetzt(), 0);
}

TEST(ProgZeile, AppendHexCodeOnlySetsBits) {
  ProgZeile line(3, "x", "", "", 0);
  // Bits are combined with OR: 3 and 4 give 7, and the same 4 again leaves 7, where an addition
  // would give 11.
  EXPECT_EQ(line.AppendHexCode(4), 7u);
  EXPECT_EQ(line.AppendHexCode(4), 7u);
  EXPECT_EQ(line.SetHexCode(0xFFFFFFFFul), 0xFFFFFFFFul);
  EXPECT_EQ(line.AppendHexCode(0), 0xFFFFFFFFul);
}

TEST(ProgZeile, TextFieldsCutLongTexts) {
  std::string long_text = Letters(100);
  ProgZeile line(0, long_text.c_str(), long_text.c_str(), long_text.c_str(), 0);
  // Code and remark keep their first 80 characters and the label its first 20.
  EXPECT_EQ(std::string(line.GetCode()), long_text.substr(0, 80));
  EXPECT_EQ(std::string(line.GetRem()), long_text.substr(0, 80));
  EXPECT_EQ(std::string(line.GetLabel()), long_text.substr(0, 20));
  // Null pointers are accepted as texts and read back as empty.
  ProgZeile empty(0, nullptr, nullptr, nullptr, 0);
  EXPECT_STREQ(empty.GetCode(), "");
}

// The three texts of a line are kept in one shared record; every way of
// changing one of them leaves the other two and every copy as they were.
TEST(ProgZeile, CopiesKeepTheirTextsWhenEitherChanges) {
  const std::string long_text = Letters(90);
  const struct {
    const char* name;
    // A plain function pointer takes only lambdas without captures, so the long text is handed
    // over as an argument.
    void (*change)(ProgZeile&, const std::string&);
    std::string code;
    std::string rem;
    std::string label;
  } cases[] = {
      {"SetCode", [](ProgZeile& l, const std::string&) { l.SetCode(" ADD R1 R2 R3      "); },
       " ADD R1 R2 R3      ", "rem", "lab"},
      {"SetCode shorter", [](ProgZeile& l, const std::string&) { l.SetCode("A"); }, "A", "rem", "lab"},
      {"SetCode empty", [](ProgZeile& l, const std::string&) { l.SetCode(""); }, "", "rem", "lab"},
      {"SetRem", [](ProgZeile& l, const std::string& t) { l.SetRem(t.c_str()); }, "ADD",
       long_text.substr(0, 80), "lab"},
      {"SetLabel", [](ProgZeile& l, const std::string& t) { l.SetLabel(t.c_str()); }, "ADD", "rem",
       long_text.substr(0, 20)},
      {"AppendCode", [](ProgZeile& l, const std::string&) { l.AppendCode("R7"); }, "ADD R7", "rem", "lab"},
      {"AppendRem", [](ProgZeile& l, const std::string&) { l.AppendRem(" more"); }, "ADD", "rem more",
       "lab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool change_the_copy : {false, true}) {
      SCOPED_TRACE(change_the_copy ? "the copy changes" : "the original changes");
      ProgZeile line(0, "ADD", "rem", "lab", 0);
      ProgZeile copy(line);
      // This line starts with a text of its own, which the assignment has to let go before it
      // shares the other's.
      ProgZeile assigned(0, "x", "", "", 0);
      assigned = line;
      ProgZeile& changed = change_the_copy ? copy : line;
      c.change(changed, long_text);
      EXPECT_EQ(changed.GetCode(), c.code);
      EXPECT_EQ(changed.GetRem(), c.rem);
      EXPECT_EQ(changed.GetLabel(), c.label);
      // Checks the two holders that were not changed: the assigned line and either the original or
      // the copy.
      for (const ProgZeile* other : {change_the_copy ? &line : &copy, &assigned}) {
        EXPECT_STREQ(other->GetCode(), "ADD");
        EXPECT_STREQ(other->GetRem(), "rem");
        EXPECT_STREQ(other->GetLabel(), "lab");
      }
    }
  }
}

// A line changed again and again (in place while it is the only holder of
// its texts, elsewhere once it is shared) always reads back what was set
// last, and lines that let go of their texts leave the others intact.
TEST(ProgZeile, TextsReadBackAfterManyChangesAndReleases) {
  std::vector<ProgZeile> lines;
  for (int i = 0; i < 200; ++i) {
    const std::string code = Letters(1 + i % 60);
    lines.emplace_back(i, code.c_str(), i % 3 ? "" : "r", i % 5 ? "" : "L", 0);
    // Odd lines get an argument, for example "ab R1". Only lines with i divisible by 4 are
    // duplicated below, so no duplicate carries one.
    if (i % 2) lines.back().AppendCode("R1");
    if (i % 4 == 0) lines.push_back(lines.back());
  }
  // Every third line gets a text with a leading blank. The other texts start with a letter, so the
  // blank tells the two kinds apart in the final loop.
  for (std::size_t k = 0; k < lines.size(); k += 3) lines[k].SetCode((" " + Letters(k % 70)).c_str());
  // Erasing at the front assigns the later lines forward and destroys the last 50, so many texts
  // are released and shared anew.
  lines.erase(lines.begin(), lines.begin() + 50);
  // New lines are made after the releases. Their texts start at 'c' and not at 'a', so a mix-up
  // with an older line's text would show.
  std::vector<ProgZeile> fresh;
  for (int i = 0; i < 100; ++i) fresh.emplace_back(0, Letters(i % 40, 'c').c_str(), "", "", 0);
  for (std::size_t k = 0; k < fresh.size(); ++k)
    EXPECT_EQ(std::string(fresh[k].GetCode()), Letters(k % 40, 'c'));
  for (const ProgZeile& line : lines) {
    const std::string code = line.GetCode();
    const bool rebuilt = !code.empty() && code[0] == ' ';
    if (rebuilt) {
      EXPECT_EQ(code, " " + Letters(code.size() - 1));
    } else {
      // A blank inside such a text comes from AppendCode, so the letters in front of it are the
      // original text, whose length alone determines it.
      const std::size_t letters = code.find(' ') == std::string::npos ? code.size() : code.find(' ');
      EXPECT_EQ(code.substr(0, letters), Letters(letters));
    }
  }
}

TEST(ProgZeile, AppendCodeAddsABlankAndTheArgument) {
  ProgZeile line(0, "ADD", "", "", 0);
  line.AppendCode("R1");
  line.AppendCode("R2");
  EXPECT_STREQ(line.GetCode(), "ADD R1 R2");

  // 75 letters, a blank and three characters make 79, which is still accepted.
  std::string code = Letters(75);
  ProgZeile longest(0, code.c_str(), "", "", 0);
  longest.AppendCode("R31");
  EXPECT_EQ(std::string(longest.GetCode()), code + " R31");
  EXPECT_EQ(std::strlen(longest.GetCode()), 79u);
}

TEST(ProgZeileDeathTest, AppendCodePastTheLimitIsError202) {
  // One letter more than the accepted case: 76 + 1 + 3 = 80 ends the program.
  std::string code = Letters(76);
  auto result = childcapture::RunInChild([&] {
    // Set inside the child so that the message is printed there and the switch stays unchanged for
    // the other tests.
    verbose = 1;
    ProgZeile line(0, code.c_str(), "", "", 0);
    line.AppendCode("R31");
  });
  EXPECT_EQ(result.exit_code, 202);
  // The message quotes the instruction as it was before the argument was added.
  EXPECT_EQ(result.out, "\nError number 202 occured!\nINTERNAL ERROR!!  \nInstruction '" + code +
                            "'\nis too long. Maximum of length: 80\n");
  EXPECT_EQ(result.err, "");
}

TEST(ProgZeile, AppendRemKeepsTheLast78CharactersAndWarns) {
  struct Case {
    std::string rem, text;
    std::string expected;
    std::string warning;  // on standard error when warnings are on
  };
  std::string old75 = Letters(75, 'A');
  std::string ten = Letters(10);
  std::string hundred = Letters(100);
  std::string old40 = Letters(40, 'A');
  std::string new40 = Letters(40);
  // 70 + 8 = 78 characters fit without a warning. 75 + 10 = 85 is 7 too many, so the first 7 of
  // the old remark go; a new text of 100 loses its own first 22. The warning quotes the added text
  // and the total length before the cut.
  const Case cases[] = {
      {"abc", "def", "abcdef", ""},
      {"", "", "", ""},
      {Letters(70, 'A'), Letters(8), Letters(70, 'A') + Letters(8), ""},
      {old75, ten, old75.substr(7) + ten,
       "\nWarning number 10 occured:\nComment '" + ten + "' is too long (85 characters)\n"},
      {"", hundred, hundred.substr(22),
       "\nWarning number 10 occured:\nComment '" + hundred + "' is too long (100 characters)\n"},
      {old40, new40, old40.substr(2) + new40,
       "\nWarning number 10 occured:\nComment '" + new40 + "' is too long (80 characters)\n"},
  };
  // The remark is shortened in the same way with warnings off; only the message is missing.
  for (int warnings_on : {0, 1}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.rem + " + " + c.text + (warnings_on ? " (warnings on)" : ""));
      warning = warnings_on;
      ProgZeile line(0, "", c.rem.c_str(), "", 0);
      ::testing::internal::CaptureStderr();
      const char* result = line.AppendRem(c.text.c_str());
      std::string err = ::testing::internal::GetCapturedStderr();
      warning = 0;
      // This compares pointers: AppendRem returns the line's stored remark and not a separate
      // copy.
      EXPECT_EQ(result, line.GetRem());
      EXPECT_EQ(std::string(line.GetRem()), c.expected);
      EXPECT_EQ(err, warnings_on ? c.warning : "");
    }
  }
}

TEST(ProgZeile, LinesAreEqualByWordOrElseByCodeText) {
  const struct {
    unsigned long word_a;
    const char* code_a;
    unsigned long word_b;
    const char* code_b;
    int equal;
  } cases[] = {
      {5, "ADD R1", 5, "SUB R2", 1},
      {5, "ADD R1", 6, "ADD R1", 1},
      {5, "ADD R1", 6, "add R1", 0},
      {5, "ADD R1", 6, "SUB R2", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.code_a) + " / " + c.code_b);
    // Remark, label and flag differ in each pair, so the equal results show that they do not
    // count. Either the same word or the same code text is enough, and the text is compared with
    // case.
    ProgZeile a(c.word_a, c.code_a, "one", "x", 1);
    ProgZeile b(c.word_b, c.code_b, "two", "y", 0);
    EXPECT_EQ(a == b, c.equal);
  }
}

TEST(ProgZeile, StreamOutputShowsWordLabelCodeAndRemark) {
  std::ostringstream out;
  out << ProgZeile(0x2C01FFFF, "ADDI R1 R0 -1", "note", "loop", 1);
  // The word appears twice, first in hexadecimal without a prefix and after the arrow in decimal:
  // 0x2C01FFFF is 738328575.
  EXPECT_EQ(out.str(), "2C01FFFF loop:ADDI R1 R0 -1->738328575*note");
}

TEST(Label, LabelsAreEqualByCaseSensitiveName) {
  // Address and local flag differ here and are ignored, so a label made from a name alone can
  // match a complete one.
  EXPECT_EQ(Label(1, "loop", 0) == Label(99, "loop", 1), 1);
  EXPECT_EQ(Label(1, "loop", 0) == Label(1, "LOOP", 0), 0);
  EXPECT_EQ(Label(1, "loop", 0) == Label("loop"), 1);
}

TEST(Label, ConstructorsAndSettersKeepTheirFields) {
  Label probe("name");
  EXPECT_EQ(probe.GetAdresse(), 0);
  EXPECT_EQ(probe.GetLokal(), 0);
  Label label(-12, "abcdefghijklmnopqrstuvwxyz", 0);
  // Of the 26 letters the first 20 are kept, ending at t.
  EXPECT_STREQ(label.GetName(), "abcdefghijklmnopqrst");
  EXPECT_EQ(label.GetAdresse(), -12);
  EXPECT_EQ(label.SetAdresse(40), 40);
  EXPECT_EQ(label.SetLokal(1), 1);
  EXPECT_EQ(label.GetLokal(), 1);
  std::ostringstream out;
  out << Label(-3, "start", 0);
  // The address is printed as a signed decimal number, unlike the hexadecimal form of the label
  // list.
  EXPECT_EQ(out.str(), "-3 start");
}

}  // namespace
