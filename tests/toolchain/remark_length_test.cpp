// How much of a long comment the assembler's dump keeps, as morwen(1) and
// dlx-files(5) say: a comment line keeps its first 80 characters; the
// remark of a statement keeps the last 78 of the comment's first 80.
#include <gtest/gtest.h>

#include <string>

#include "run_process.h"

namespace {

const std::string kCommentLine(35, ' ');
const std::string kNopLine = "0x00000000: 0x2C000000              NOP                           ";

struct RemarkCase {
  bool after_statement;
  size_t length;  // of the comment, its "*" included
  size_t first;   // the characters kept, counted from 1
  size_t last;
};

const RemarkCase kCases[] = {
    {false, 80, 1, 80},  {false, 81, 1, 80},  {false, 120, 1, 80},
    {true, 78, 1, 78},   {true, 79, 2, 79},   {true, 80, 3, 80},
    {true, 81, 3, 80},   {true, 120, 3, 80},
};

// "* b", then "a"s, then "Z": both ends can be seen in what is kept.
std::string Comment(size_t length) { return "* b" + std::string(length - 4, 'a') + "Z"; }

TEST(RemarkLength, LongCommentsAreCutAsDocumented) {
  const std::string dir = testsupport::MakeTempDir();
  for (const RemarkCase& c : kCases) {
    SCOPED_TRACE(std::string(c.after_statement ? "after NOP, " : "own line, ") + std::to_string(c.length));
    const std::string comment = Comment(c.length);
    testsupport::WriteFileBytes(dir + "/c.s", (c.after_statement ? " NOP " : "") + comment + "\n");
    testsupport::RunOptions options;
    options.cwd = dir;
    options.input_from_null = true;
    const auto run = testsupport::Run({MORWEN_BIN, "-d", "c.dump", "c.s", "c.cod"}, options);
    EXPECT_EQ(run.exit_code, 1);
    const std::string kept = comment.substr(c.first - 1, c.last - c.first + 1);
    EXPECT_EQ(testsupport::ReadFileBytes(dir + "/c.dump"),
              (c.after_statement ? kNopLine : kCommentLine) + kept + "\n");
  }
  testsupport::RemoveTree(dir);
}

}  // namespace
