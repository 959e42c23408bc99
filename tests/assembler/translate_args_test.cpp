// Argument evaluation: registers, numbers in the "%li" notation taken
// modulo 2^32, and labels looked up in the named macro and then in MAIN.
#include <gtest/gtest.h>

#include <string>

#include "run_end_support.h"
#include "lexer_support.h"
#include "translation/scanit.h"

namespace {

constexpr unsigned long kUntouched = 0xDEADBEEF;

// MAIN and macro M both define loop; own only in M; main_only and the
// constant K (defined twice) only in MAIN; a label longer than a name field.
const char kProgram[] =
    "MA M (0)\n"
    "loop: NOP\n"
    "own: NOP\n"
    "ME\n"
    " NOP\n"
    "loop: NOP\n"
    "main_only: NOP\n"
    "K: = 5\n"
    "K: = 6\n"
    "a_very_long_label_name_indeed: NOP\n";

struct ArgCase {
  const char* text;
  int kind;
  const char* makro;
  int accepted;
  unsigned long stored;  // kUntouched: the slot keeps its value
};

TEST(TranslateArgs, EvaluatesEachKindOfArgument) {
  lexertest::Scan(kProgram);
  const ArgCase cases[] = {
      // registers: R, r, D, d and a number up to 31
      {"R0", kArgRegister, "MAIN", 1, 0},
      {"r31", kArgRegister, "MAIN", 1, 31},
      {"D7", kArgRegister, "MAIN", 1, 7},
      {"d0x1F", kArgRegister, "MAIN", 1, 31},
      {"R010", kArgRegister, "MAIN", 1, 8},
      {"R1x", kArgRegister, "MAIN", 1, 1},
      {"R+5", kArgRegister, "MAIN", 1, 5},
      {"R0x", kArgRegister, "MAIN", 1, 0},
      {"R32", kArgRegister, "MAIN", 0, 32},
      {"R-1", kArgRegister, "MAIN", 0, 0xFFFFFFFF},
      {"X1", kArgRegister, "MAIN", 0, 32},
      {"R", kArgRegister, "MAIN", 0, 32},
      {"Rx", kArgRegister, "MAIN", 0, 32},
      {"", kArgRegister, "MAIN", 0, 32},
      {"1", kArgRegister, "MAIN", 0, 32},
      // numbers
      {"0x1F", kArgValue, "MAIN", 1, 31},
      {"010", kArgValue, "MAIN", 1, 8},
      {"08", kArgValue, "MAIN", 1, 0},
      {"-5", kArgValue, "MAIN", 1, 0xFFFFFFFB},
      {"+7", kArgValue, "MAIN", 1, 7},
      {"12abc", kArgValue, "MAIN", 1, 12},
      {"1loop", kArgValue, "M", 1, 1},
      {"0xFFFFFFFF", kArgValue, "MAIN", 1, 0xFFFFFFFF},
      {"4294967295", kArgValue, "MAIN", 1, 0xFFFFFFFF},
      {"-1", kArgValue, "MAIN", 1, 0xFFFFFFFF},
      {"0x100000000", kArgValue, "MAIN", 1, 0},
      {"0x", kArgValue, "MAIN", 1, 0},
      {"0xg", kArgValue, "MAIN", 1, 0},
      // labels: the named macro first, then MAIN; the newest constant wins
      {"loop", kArgValue, "M", 1, 0},
      {"loop", kArgValue, "MAIN", 1, 1},
      {"loop", kArgValue, nullptr, 1, 1},
      {"main_only", kArgValue, "M", 1, 2},
      {"K", kArgValue, "MAIN", 1, 6},
      {"own", kArgValue, "MAIN", 0, kUntouched},
      {"LOOP", kArgValue, "MAIN", 0, kUntouched},
      {"-", kArgValue, "MAIN", 0, kUntouched},
      {"a_very_long_label_name_indeed", kArgValue, "MAIN", 1, 3},
      {"a_very_long_label_na", kArgValue, "MAIN", 1, 3},
      // own labels only
      {"own", kArgOwnValue, "M", 1, 1},
      {"loop", kArgOwnValue, "M", 1, 0},
      {"main_only", kArgOwnValue, "M", 0, kUntouched},
      {"loop", kArgOwnValue, nullptr, 0, kUntouched},
      {"5", kArgOwnValue, nullptr, 1, 5},
      // numbers only
      {"0x10", kArgNumber, nullptr, 1, 16},
      {"loop", kArgNumber, nullptr, 0, kUntouched},
      // no other kind accepts anything
      {"5", 102, "MAIN", 0, kUntouched},
      {"R1", 99, nullptr, 0, kUntouched},
  };
  for (const ArgCase& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " kind " + std::to_string(c.kind) + " in " +
                 (c.makro ? c.makro : "(none)"));
    unsigned long slot = kUntouched;
    EXPECT_EQ(TranslateArgs(c.text, c.kind, &slot, c.makro), c.accepted);
    EXPECT_EQ(slot, c.stored);
    EXPECT_EQ(TranslateArgs(c.text, c.kind, nullptr, c.makro), c.accepted) << "without a slot";
  }
}

TEST(TranslateArgsDeathTest, AMacroNameThatNamesNoMacroIsError201) {
  lexertest::Scan(kProgram);
  unsigned long slot = 0;
  EXPECT_RUN_EXIT(TranslateArgs("5", kArgValue, &slot, "NOSUCH"), testing::ExitedWithCode(201), "");
}

TEST(ReadNumber, ReadsWhatPercentLiReads) {
  const struct {
    const char* text;
    int ok;
    unsigned long value;
  } cases[] = {
      {"42", 1, 42},          {" \t\n42", 1, 42},     {"-0x10", 1, 0xFFFFFFF0},
      {"0X1f", 1, 31},        {"077", 1, 63},         {"0", 1, 0},
      {"00", 1, 0},           {"-0", 1, 0},           {"0x", 1, 0},
      {"0xZ", 1, 0},          {"09", 1, 0},           {"99999999999", 1, 0x4876E7FF},
      {"0x123456789", 1, 0x23456789}, {"", 0, 0},     {"abc", 0, 0},
      {"+-1", 0, 0},          {"- 1", 0, 0},          {"x10", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    unsigned long value = 0;
    EXPECT_EQ(ReadNumber(c.text, &value), c.ok);
    EXPECT_EQ(value, c.value);
  }
}

}  // namespace
