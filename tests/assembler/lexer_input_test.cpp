// Reading the source: carriage returns before line ends, tokens longer than
// a buffer, texts longer than their fields, a failing read, and repeated
// scans in one process.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "run_end_support.h"
#include "lexer_support.h"

namespace {

// Tests the reading of source text at two levels. ChunksOf feeds bytes from a temporary file to
// ReadSourceChunk and marks the end of each read with '|', so a test sees where the reads are
// divided; the other tests run the whole scanner and compare the described model, or the exit
// status when a read fails. The model is global and each scan empties it first, so results are
// kept as text.
std::string ChunksOf(const std::string& bytes, int max) {
  std::FILE* in = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), in);
  // Takes the stream from writing to reading, which C allows only after a flush or a positioning
  // call, and starts at the first byte.
  std::rewind(in);
  std::string chunks;
  // `max` must not exceed 64: ReadSourceChunk is told max, not the size of this buffer.
  char buffer[64];
  int n;
  while ((n = ReadSourceChunk(in, buffer, max)) > 0) chunks += std::string(buffer, n) + "|";
  std::fclose(in);
  return chunks;
}

TEST(LexerInput, ReadingDropsTheCarriageReturnOfEachLineEnd) {
  // `max` limits the bytes handed out, not those consumed: "AB\r\nC" with 3 takes four bytes to
  // give "AB\n". "\r\n" with 1 must give "\n" and not an empty read, which would look like the end
  // of the input.
  const struct {
    const char* bytes;
    int max;
    const char* chunks;
  } cases[] = {
      {"A\r\nB\r\n", 64, "A\nB\n|"},
      {"A\r\nB", 2, "A\n|B|"},   // the pair ends one read
      {"AB\r\nC", 3, "AB\n|C|"},  // the pair straddles two reads
      {"A\rB\r", 64, "A\rB\r|"},  // carriage returns elsewhere stay
      {"A\r", 2, "A\r|"},
      {"\r\n", 1, "\n|"},
      {"", 8, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(ChunksOf(c.bytes, c.max), c.chunks);
  }
}

TEST(LexerInput, TokensMayBeLongerThanTheInputBuffer) {
  std::string comment = "*" + std::string(3 * kIncludeBufferSize, 'c');
  std::string model = lexertest::ModelOf(comment + "\n ADD R1 R2 R3\n");
  // The remark keeps 80 characters, the star and 79 of the c's. The rest of the token is dropped,
  // not left in the input, so the ADD is still read as a statement.
  EXPECT_EQ(model,
            "MAIN(0) labels:\n"
            " REM@0#1\n"
            "  |*" + std::string(79, 'c') + "|\n"
            " Prg@0#1\n"
            "  ADD R1 R2 R3||\n");
}

// Names keep 20 characters and argument texts 29, as their fields do.
TEST(LexerInput, LongerNamesAndArgumentsAreCutToTheirFields) {
  const std::string name25 = "abcdefghijklmnopqrstuvwxy";
  const std::string name20 = name25.substr(0, 20);
  // 35 characters, of which "R1" and 27 zeros remain after the cut to 29.
  const std::string arg35 = "R1" + std::string(33, '0');
  // The last call uses the name already cut to 20 characters and must find the macro defined with
  // 25: names are compared as cut.
  std::string model = lexertest::ModelOf("MA " + name25 + " (1)\n JR $1\nME\n NOP\n" + name25 +
                                         ": " + name25 + " " + arg35 + "\n " + name20 + " R2\n");
  EXPECT_EQ(model,
            "MAIN(0) labels: " + name20 + "=1\n"
            " Prg@0#2\n"
            "  NOP||\n"
            " Makro: " + name20 + "@1#1\n"
            "   " + arg35.substr(0, 29) + "||" + name20 + "\n"
            " Prg@2#0\n"
            " Makro: " + name20 + "@2#1\n"
            "   R2|" + name20 + "|\n"
            " Prg@3#0\n" +
            name20 + "(1) labels:\n"
            " Prg@0#1\n"
            "  JR $1||\n");
}

TEST(LexerInput, RepeatedScansInOneProcessStartAfresh) {
  const std::string first = "MA m (0)\n NOP\nME\nlab: m\n DC lab\n";
  const std::string second = "lab: ADD R1 R2 R3\n";
  std::string model = lexertest::ModelOf(first);
  // Neither macro m nor the old address of lab may show up here.
  EXPECT_EQ(lexertest::ModelOf(second),
            "MAIN(0) labels: lab=0\n"
            " Prg@0#1\n"
            "  ADD R1 R2 R3||\n");
  // Defining m and lab again must not clash with their definitions from the first scan.
  EXPECT_EQ(lexertest::ModelOf(first), model);
  EXPECT_EQ(lexertest::ModelOf(""), "MAIN(0) labels:\n");
}

TEST(LexerInputDeathTest, AFailingReadIsOneLineOnStandardErrorAndStatus2) {
  // On Linux fopen opens a directory for reading, but the first read from it fails, which gives a
  // read error without a special device.
  const std::string folder = std::string(SOURCE_ROOT) + "/tests/fixtures/lexer";
  EXPECT_RUN_EXIT(
      {
        std::FILE* directory = std::fopen(folder.c_str(), "r");
        lexertest::ScanStream(directory);
      },
      testing::ExitedWithCode(2), "^input in flex scanner failed\n$");
  // The same failure inside an include, after a statement has already been read; the anchors allow
  // no other text around the message.
  EXPECT_RUN_EXIT(lexertest::Scan(" NOP\n#include " + folder + "\n"), testing::ExitedWithCode(2),
              "^input in flex scanner failed\n$");
}

}  // namespace
