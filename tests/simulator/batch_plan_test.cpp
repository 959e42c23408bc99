// The batch command line's values: strict numbers, the label list that the
// assembler writes, and how options, registers and names are resolved.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch_command_line.h"
#include "batch/batch_error.h"
#include "batch/batch_plan.h"
#include "batch/batch_values.h"
#include "batch/bounded_lines.h"
#include "label_list.h"
#include "run_process.h"

namespace {

using tirrel::Word;

// Each row gives a text, whether it parses and the value it must then have. A minus sign negates
// modulo 2^32, so -1 gives 0xFFFFFFFF, -4294967295 gives 1, and the two signs of --$10 cancel out.
// 4294967296 and $100000000 are both one above the largest Word and are refused rather than
// wrapped.
TEST(BatchNumbers, AcceptTheSimulatorsNotationsAndNothingElse) {
  const struct {
    const char* text;
    bool ok;
    Word value;
  } cases[] = {
      {"0", true, 0},
      {"100000", true, 100000},
      {"4294967295", true, 0xFFFFFFFF},
      {"$ff", true, 0xFF},
      {"$FFFFFFFF", true, 0xFFFFFFFF},
      {"0x800000", true, 0x800000},
      {"0x0000000010", true, 0x10},  // leading zeros do not count
      {"%101", true, 5},
      {"-1", true, 0xFFFFFFFF},
      {"--$10", true, 0x10},
      {"-%1", true, 0xFFFFFFFF},
      {"-4294967295", true, 1},
      {"", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {"0x", false, 0},
      {"%", false, 0},
      {"4294967296", false, 0},
      {"$100000000", false, 0},
      {"0X10", false, 0},   // an upper-case X is no prefix
      {"%102", false, 0},   // binary digits are 0 and 1 only
      {" 5", false, 0},
      {"5 ", false, 0},
      {"+5", false, 0},
      {"12abc", false, 0},
      {"$-1", false, 0},
      {"0x$10", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A start value that no accepted row expects: a parser that returned true without storing a
    // result would fail even on the row for 0.
    Word value = 12345;
    EXPECT_EQ(tirrel::ParseBatchNumber(c.text, value), c.ok);
    // On a refused text only the return value is checked; what is left in value is not part of
    // this test.
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
  }
}

class LabelListTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testsupport::MakeTempDir(); }
  void TearDown() override { testsupport::RemoveTree(dir_); }

  // Goes through a real file, since ReadLabelList takes a path. Repeated calls within a test write
  // to the same x.lab.
  tirrel::LabelListStatus Read(const std::string& bytes, tirrel::LabelList& labels) {
    testsupport::WriteFileBytes(dir_ + "/x.lab", bytes);
    return tirrel::ReadLabelList(dir_ + "/x.lab", labels);
  }

  std::string dir_;
};

TEST_F(LabelListTest, TakesEveryNameWithTheAddressTheListGives) {
  tirrel::LabelList labels;
  // Besides plain lines the input has one ending in CR LF and an empty one, and neither may turn
  // the result into kNotLabelList. The name start comes twice, with 0x10 and then 0x99.
  ASSERT_EQ(Read("0x00000010 start\r\n"
                 "\n"
                 "0x00000003 MUL/loop\n"
                 "0x00000005 COUNT\n"
                 "0x00800000 table\n"
                 "0x00000099 start\n",
                 labels),
            tirrel::LabelListStatus::kRead);
  const Word start = 0x99, count = 5, table = 0x800000, mul_loop = 3;
  const struct {
    const char* name;
    // The two nullptr rows fix how names match: loop is not found because the list holds it only
    // as MUL/loop, and count is not found because case matters.
    const Word* wanted;  // nullptr: not in the list
  } cases[] = {{"start", &start},  // the last address of a name counts, as in the assembler
               {"COUNT", &count}, {"table", &table}, {"loop", nullptr},
               {"MUL/loop", &mul_loop}, {"count", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Word* found = labels.Find(c.name);
    if (!c.wanted) {
      EXPECT_EQ(found, nullptr);
    } else {
      // Must be an ASSERT: the next line dereferences the pointer, which is null for an absent
      // name.
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(*found, *c.wanted);
    }
  }
}

TEST_F(LabelListTest, RejectsFilesThatAreNoLabelList) {
  // Each text breaks the form "address, one space, name" in one way: no address, the two swapped,
  // no name, an empty name after the space, a space within the name, and a second space before it.
  for (const char* bytes : {"start\n", "start 0x00000010\n", "0x00000010\n", "0x00000010 \n",
                            "0x00000010 two names\n", "0x00000010  start\n"}) {
    SCOPED_TRACE(bytes);
    tirrel::LabelList labels;
    EXPECT_EQ(Read(bytes, labels), tirrel::LabelListStatus::kNotLabelList);
  }
  tirrel::LabelList labels;
  EXPECT_EQ(tirrel::ReadLabelList(dir_ + "/missing.lab", labels),
            tirrel::LabelListStatus::kCannotOpen);
  // A directory gives the same status as a missing file, not an empty list.
  EXPECT_EQ(tirrel::ReadLabelList(dir_, labels), tirrel::LabelListStatus::kCannotOpen);
}

// The line the assembler writes reads back as the same address and name.
TEST(LabelListFormat, WrittenLinesSplitBackIntoAddressAndName) {
  const struct {
    Word address;
    const char* macro;
    const char* name;
    const char* line;
  } cases[] = {{0x10, "", "start", "0x00000010 start\n"},
               {0xFFFFFFFF, "", "a/b", "0xFFFFFFFF a/b\n"},
               {3, "MUL", "loop", "0x00000003 MUL/loop\n"},
               {0xABCDEF, "", "x-1", "0x00ABCDEF x-1\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    char room[dlx::label_list::kLongestWrittenLine(20)];
    const char* end = dlx::label_list::WriteLine(room, c.address, c.macro, c.name);
    // The length comes from the end pointer that WriteLine returns, so the test does not depend on
    // a terminating zero in room.
    const std::string line(room, static_cast<std::size_t>(end - room));
    EXPECT_EQ(line, c.line);
    std::string_view address, name;
    // SplitLine is given the line without its line feed, hence size() - 1.
    ASSERT_TRUE(dlx::label_list::SplitLine(std::string_view(line).substr(0, line.size() - 1), address, name));
    Word value = 0;
    ASSERT_TRUE(tirrel::ParseBatchNumber(address, value));
    EXPECT_EQ(value, c.address);
    // The slash is expected only when there is a macro: MUL and loop give MUL/loop, while a/b with
    // an empty macro comes back unchanged.
    EXPECT_EQ(name, std::string(c.macro) + (*c.macro ? "/" : "") + c.name);
  }
}

class BoundedLinesTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testsupport::MakeTempDir(); }
  void TearDown() override { testsupport::RemoveTree(dir_); }

  // The results and lines of reading `bytes` until the first result that
  // is no line.
  std::vector<std::string> Read(const std::string& bytes, std::size_t max_line, std::uint64_t max_total) {
    testsupport::WriteFileBytes(dir_ + "/x", bytes);
    std::FILE* file = std::fopen((dir_ + "/x").c_str(), "r");
    tirrel::BoundedLines lines(file, max_line, max_total);
    std::vector<std::string> seen;
    // The same string is passed to each Next call, so Next has to replace its contents; if it
    // appended, the empty second line of "a\n\nbc" would show up as "a".
    for (std::string line;;) {
      const tirrel::BoundedLines::Result result = lines.Next(line);
      if (result != tirrel::BoundedLines::Result::kLine) {
        // The list thus ends in exactly one marker, and its size is the number of lines plus one.
        seen.push_back(result == tirrel::BoundedLines::Result::kEnd ? "<end>" : "<too long>");
        break;
      }
      seen.push_back(line);
    }
    std::fclose(file);
    return seen;
  }

  std::string dir_;
};

TEST_F(BoundedLinesTest, LinesWithinTheBoundsAndTheFirstBeyondThem) {
  using Lines = std::vector<std::string>;
  // An empty line counts as a line, and a last line without a line feed is still delivered.
  EXPECT_EQ(Read("a\n\nbc", 8, 100), (Lines{"a", "", "bc", "<end>"}));
  EXPECT_EQ(Read("", 8, 100), (Lines{"<end>"}));
  // A line of max_line bytes with its line feed is taken; one more is not.
  EXPECT_EQ(Read("1234567\nx\n", 8, 100), (Lines{"1234567", "x", "<end>"}));
  // Eight digits and the line feed make nine bytes, one over the bound. Reading stops there, so x
  // is not in the result.
  EXPECT_EQ(Read("12345678\nx\n", 8, 100), (Lines{"<too long>"}));
  EXPECT_EQ(Read("ok\n" + std::string(100000, 'z'), 8, 1 << 20), (Lines{"ok", "<too long>"}));
  // Lines across the chunks the reader fills, up to the total bound.
  std::string many;
  // 30000 lines of 5 bytes are 150000 bytes, well below the total bound of 1 << 20 (1048576) used
  // next.
  for (int i = 0; i < 30000; ++i) many += "line\n";
  EXPECT_EQ(Read(many, 8, 1 << 20).size(), 30001u);
  EXPECT_EQ(Read(many, 8, 1 << 20).back(), "<end>");
  EXPECT_EQ(Read(many, 8, 1000).back(), "<too long>");
  // Passing the total bound gives the same result as an overlong line. Only some stop before the
  // last line is required, not the exact line.
  EXPECT_LT(Read(many, 8, 1000).size(), 30000u);
}

// Runs both stages, parsing and resolving, so a BatchError from either reaches the caller. The
// code file goes last: an option without its value at the end of args is followed by prog.cod.
tirrel::BatchPlan Resolve(std::vector<const char*> args, const tirrel::LabelList& labels) {
  args.insert(args.begin(), {"tirrel", "--run"});
  args.push_back("prog.cod");
  const tirrel::BatchRequest request =
      tirrel::ParseBatchCommandLine(static_cast<int>(args.size()), args.data());
  return tirrel::ResolveRequest(request, labels);
}

TEST(BatchPlan, ResolvesRegistersPcAndNames) {
  tirrel::LabelList labels;
  labels.Add("done", 9);
  // A label that begins like a register name: R7x must resolve to memory at 0x20, not to register
  // 7.
  labels.Add("R7x", 0x20);
  const tirrel::BatchPlan plan =
      Resolve({"--until", "done", "--steps", "$10", "--dump", "done:3", "--dump=0x20:1",
               "--expect", "R0=1", "--expect", "r31=2", "--expect", "R07=3", "--expect", "pc=4",
               "--expect", "done=5", "--expect", "R7x=6", "--expect", "$800000=-1",
               "--report", "json"},
              labels);
  EXPECT_EQ(plan.code_file, "prog.cod");
  EXPECT_EQ(plan.steps, 16u);
  ASSERT_TRUE(plan.until.has_value());
  EXPECT_EQ(*plan.until, 9u);
  EXPECT_TRUE(plan.json);
  ASSERT_EQ(plan.dumps.size(), 2u);
  EXPECT_EQ(plan.dumps[0].address, 9u);
  EXPECT_EQ(plan.dumps[0].count, 3u);
  EXPECT_EQ(plan.dumps[1].address, 0x20u);
  EXPECT_EQ(plan.dumps[1].count, 1u);
  const struct {
    const char* what;
    tirrel::Watched kind;
    Word where, want;
  } expected[] = {
      {"R0", tirrel::Watched::kRegister, 0, 1},      {"r31", tirrel::Watched::kRegister, 31, 2},
      {"R07", tirrel::Watched::kRegister, 7, 3},     {"pc", tirrel::Watched::kPc, 0, 4},
      {"done", tirrel::Watched::kMemory, 9, 5},      {"R7x", tirrel::Watched::kMemory, 0x20, 6},
      {"$800000", tirrel::Watched::kMemory, 0x800000, 0xFFFFFFFF},
  };
  // Checked fatally because the loop below indexes expected with the positions of plan.expects,
  // which must keep the order of the options.
  ASSERT_EQ(plan.expects.size(), sizeof expected / sizeof expected[0]);
  for (std::size_t i = 0; i < plan.expects.size(); ++i) {
    SCOPED_TRACE(expected[i].what);
    // The text stays as typed, R07 for example, while where holds the resolved number 7.
    EXPECT_EQ(plan.expects[i].what, expected[i].what);
    EXPECT_EQ(plan.expects[i].kind, expected[i].kind);
    EXPECT_EQ(plan.expects[i].where, expected[i].where);
    EXPECT_EQ(plan.expects[i].want, expected[i].want);
  }
}

TEST(BatchPlan, DefaultsAndLaterOptionsReplacingEarlierOnes) {
  const tirrel::LabelList none;
  const tirrel::BatchPlan defaults = Resolve({}, none);
  EXPECT_EQ(defaults.steps, 1000000000u);
  EXPECT_FALSE(defaults.until.has_value());
  EXPECT_FALSE(defaults.trace.has_value());
  EXPECT_FALSE(defaults.json);

  const tirrel::BatchPlan later = Resolve(
      {"--steps", "1", "--steps", "2", "--report", "json", "--report", "text", "--trace", "-"}, none);
  EXPECT_EQ(later.steps, 2u);
  EXPECT_FALSE(later.json);
  ASSERT_TRUE(later.trace.has_value());
  EXPECT_EQ(*later.trace, "-");
}

TEST(BatchPlan, AWrongValueEndsWithTheUsageStatusAndOneLine) {
  const tirrel::LabelList none;
  // The first element spells out its type because the nested braces after it have none from which
  // the list's type could be deduced.
  for (std::vector<const char*> args :
       {std::vector<const char*>{"--steps", "x"}, {"--until", "nowhere"}, {"--dump", "1"},
        {"--expect", "R1:5"}, {"--report", "JSON"}, {"--trace"}}) {
    SCOPED_TRACE(args[0]);
    try {
      Resolve(args, none);
      ADD_FAILURE() << "no error";
    } catch (const tirrel::BatchError& error) {
      EXPECT_EQ(error.status, tirrel::kBatchUsage);
      // Needed before the next check: for an empty message size() - 1 wraps around to npos, which
      // is also what find returns, and the comparison would pass.
      ASSERT_FALSE(error.message.empty());
      // The first line feed is also the last character, so the message is exactly one complete
      // line.
      EXPECT_EQ(error.message.find('\n'), error.message.size() - 1) << error.message;
    }
  }
}

}  // namespace
