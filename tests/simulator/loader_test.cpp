/*
 * Loads code files into the simulated memory through ReadFile and checks its return value, its
 * message and chosen memory words. One table of cases drives two tests: the first reads the
 * fixtures as they stand, the second reads copies with carriage returns added. Both call dlx_init
 * and clear the captured output before each load, so that no word or message of the previous case
 * carries over. The other tests cover files that cannot be read, overlapping blocks and the number
 * syntax of StringToHex.
 */
#include <vector>

#include "machine/loader.h"
#include "run_process.h"
#include "simulator_fixture.h"

namespace tirrel_test {
namespace {

using tirrel::mem_read;
using tirrel::ReadFile;

std::string Fixture(const std::string& name) {
  return std::string(SOURCE_ROOT) + "/tests/fixtures/simulator/" + name;
}

std::string Summary(const std::string& path, const char* rest) {
  return "File <" + path + "> read. " + rest + "\n";
}

struct Expectation {
  Word address;
  Word value;
};

struct LoadCase {
  const char* file;
  int result;
  const char* summary;  // after "File <path> read. "; null for the not-a-code-file message
  // Words to read back after the load. Many rows list the address just past a block with kEmpty,
  // to show that the load wrote no further.
  std::vector<Expectation> memory;
};

// What an untouched word reads as after dlx_init.
const Word kEmpty = 0xFFFFFFFF;

// A result of 0 does not mean that memory is unchanged: lower_case_keyword.cod is refused, yet the
// word 0x11 that came before the bad line stays at address 0. The base address in the summary need
// not be the lowest or the only area loaded; ds_first.cod reports $00000010 and also fills words
// from 0x00800000 on.
const LoadCase kLoadCases[] = {
    {"empty_lines.cod", 1, "Baseaddress: $00000000, Codesize: 0 longwords", {{0, kEmpty}}},
    {"one_word.cod", 1, "Baseaddress: $00000010, Codesize: 1 longword", {{0x10, 0x2C01FFFF}, {0x11, kEmpty}}},
    {"ds_first.cod", 1, "Baseaddress: $00000010, Codesize: 6 longwords",
     {{0x00800000, 7}, {0x00800003, 7}, {0x00800004, kEmpty}, {0x10, 0x2C000000}, {0x11, 0x00430823}}},
    {"ds_empty.cod", 1, "Baseaddress: $00000000, Codesize: 0 longwords", {{0x20, kEmpty}}},
    {"keyword_suffix.cod", 1, "Baseaddress: $00000000, Codesize: 4 longwords",
     {{0, 0x11}, {1, 0x22}, {2, 0x22}, {3, 0x33}}},
    {"lower_case_keyword.cod", 0, nullptr, {{0, 0x11}, {1, kEmpty}}},
    {"blank_before_keyword.cod", 0, nullptr, {{0, 0x11}, {1, kEmpty}}},
    {"file_block.cod", 0, nullptr, {{0, 0x11}, {2, kEmpty}}},
    {"not_code.cod", 0, nullptr, {{0, kEmpty}}},
    // A file that ends inside a block keeps the words it gave; the count
    // was read, so it is in the code size.
    {"ends_inside_block.cod", 1, "Baseaddress: $00000008, Codesize: 5 longwords",
     {{8, 1}, {9, 2}, {10, kEmpty}}},
    {"ends_before_fill.cod", 1, "Baseaddress: $00000000, Codesize: 5 longwords", {{8, kEmpty}}},
    // The rest of a line beyond 254 characters arrives as the next line.
    {"long_line.cod", 1, "Baseaddress: $00000000, Codesize: 2 longwords", {{0, 0xA}, {1, 0}, {2, kEmpty}}},
    {"number_syntax.cod", 1, "Baseaddress: $00000000, Codesize: 14 longwords",
     {{0, 31}, {1, 31}, {2, 31}, {3, 31}, {4, 5}, {5, 31}, {6, 31}, {7, 0xFFFFFFFF},
      {8, 0},                  // no number
      {9, 0},                  // "%" without digits
      {10, 0xFFFFFFFE},        // more than 32 binary digits: the last 32
      {11, 0x23456789},        // more than 8 hex digits: the last 8
      {12, 0xAB}, {13, 0}, {14, kEmpty}}},
};

class LoaderTest : public SimulatorTest {};

// Compares the whole of `output`, so a message left from an earlier load or an extra one makes the
// check fail. The caller must clear it before ReadFile.
void CheckLoad(const LoadCase& c, const std::string& path, const std::string& output) {
  for (const Expectation& e : c.memory) {
    EXPECT_EQ(mem_read(e.address), e.value) << "at " << std::hex << e.address;
  }
  if (c.summary) {
    EXPECT_EQ(output, Summary(path, c.summary));
  } else {
    EXPECT_EQ(output, "File <" + path + "> not a CODE file.\n");
  }
}

TEST_F(LoaderTest, FixtureFiles) {
  for (const LoadCase& c : kLoadCases) {
    SCOPED_TRACE(c.file);
    tirrel::dlx_init();
    output.clear();
    const std::string path = Fixture(c.file);
    EXPECT_EQ(ReadFile(path.c_str()), c.result);
    CheckLoad(c, path, output);
  }
}

std::string WithCarriageReturns(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (ch == '\n') out += '\r';
    out += ch;
  }
  return out;
}

TEST_F(LoaderTest, CarriageReturnLineEndsLoadTheSame) {
  const std::string dir = testsupport::MakeTempDir();
  for (const LoadCase& c : kLoadCases) {
    if (std::string(c.file) == "long_line.cod") continue;  // its pieces move by one
    SCOPED_TRACE(c.file);
    const std::string path = dir + "/" + c.file;
    // The copy gets its own path. ReadFile quotes the path it was given in its message, so
    // CheckLoad must be passed this path and not that of the fixture.
    testsupport::WriteFileBytes(path, WithCarriageReturns(testsupport::ReadFileBytes(Fixture(c.file))));
    tirrel::dlx_init();
    output.clear();
    EXPECT_EQ(ReadFile(path.c_str()), c.result);
    CheckLoad(c, path, output);
  }
  testsupport::RemoveTree(dir);
}

TEST_F(LoaderTest, MissingFileLeavesMemoryAlone) {
  EXPECT_EQ(ReadFile("no/such/file.cod"), 0);
  EXPECT_EQ(output, "Cannot open file \"no/such/file.cod\".\n");
  EXPECT_EQ(mem_read(0), kEmpty);
}

// A directory opens but reads nothing; reading the start of this process's
// own memory fails with an input/output error. Neither is a code file read.
TEST_F(LoaderTest, UnreadableFilesCannotBeOpened) {
  const std::string dir = testsupport::MakeTempDir();
  for (const std::string& path : {dir, dir + "/", std::string("/proc/self/mem")}) {
    SCOPED_TRACE(path);
    // Each message is compared in full, so the previous one has to go. Memory needs no reset here,
    // because none of these paths may store a word.
    output.clear();
    EXPECT_EQ(ReadFile(path.c_str()), 0);
    EXPECT_EQ(output, "Cannot open file \"" + path + "\".\n");
    EXPECT_EQ(mem_read(0), kEmpty);
  }
  testsupport::RemoveTree(dir);
}

TEST_F(LoaderTest, LaterBlocksOverwriteEarlierOnes) {
  const std::string dir = testsupport::MakeTempDir();
  const std::string path = dir + "/overlap.cod";
  // The first block stores 1 and 2 at addresses 0 and 1; the second stores a single 9 at address
  // 1, over the 2. The reported size is the sum of both counts, 2 + 1 = 3, although only two
  // different addresses are written.
  testsupport::WriteFileBytes(path, ".CODE\n0x0\n0x2\n0x1\n0x2\n.DATA\n0x1\n0x1\n0x9\n");
  EXPECT_EQ(ReadFile(path.c_str()), 1);
  EXPECT_EQ(mem_read(0), 1u);
  EXPECT_EQ(mem_read(1), 9u);
  EXPECT_EQ(output, Summary(path, "Baseaddress: $00000000, Codesize: 3 longwords"));
  testsupport::RemoveTree(dir);
}

TEST_F(LoaderTest, StringToHexSyntax) {
  // Prefixes may follow one another: "0x$%11" ends up as binary 11, which is 3, but a doubled "$"
  // gives 0. In "%102" the digit 2 counts as a one bit, so the result is binary 101, or 5. A minus
  // sign gives the two's complement.
  const std::pair<const char*, Word> cases[] = {
      {"0x0000001F\n", 31}, {"$1f", 31},    {"1F\r\n", 31},       {"%11111", 31},
      {"%102", 5},          {"0x$%11", 3},  {"0x0x10", 16},       {"$0X10", 16},
      {"", 0},              {"%", 0},       {"-0x1", 0xFFFFFFFF}, {"0xFFFFFFFF", 0xFFFFFFFF},
      {"%2%1", 1},          {"$$1", 0},     {"\t 7f", 0x7F},      {"0xg", 0},
  };
  for (auto [text, value] : cases) {
    SCOPED_TRACE(text);
    // No case expects 1234, so the rows that expect 0 also prove that the result was written. The
    // return value is 1 even for text without any digit.
    Word result = 1234;
    EXPECT_EQ(tirrel::StringToHex(text, &result), 1);
    EXPECT_EQ(result, value);
  }
}

}  // namespace
}  // namespace tirrel_test
