// The assembler's record of the words it scans: only when asked, each word
// in the file and at the line and byte columns it stands at, an include's
// words between the words around it, and after an error the words read
// up to it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/assemble.h"
#include "run_process.h"

namespace {

const char* const kKindNames[] = {"keyword", "label",   "constant", "=",     "comment", "mnemonic", "call",
                                  "macro",   "count",   "value",    "operand", "include", "file"};

// Each word as kind:file:line:column:text.
std::string Describe(const morwen::AssemblyResult& result, const std::vector<std::string>& texts) {
  std::string out;
  for (const RecordedWord& word : result.words) {
    const std::string& text = texts[static_cast<std::size_t>(word.file)];
    std::size_t at = 0;
    for (long line = 0; line < word.line; ++line) at = text.find('\n', at) + 1;
    if (!out.empty()) out += ' ';
    out += std::string(kKindNames[static_cast<int>(word.kind)]) + ":" + std::to_string(word.file) + ":" +
           std::to_string(word.line) + ":" + std::to_string(word.column) + ":" +
           text.substr(at + static_cast<std::size_t>(word.column), static_cast<std::size_t>(word.length));
  }
  return out;
}

class WordRecord : public testing::Test {
 protected:
  void SetUp() override { dir_ = testsupport::MakeTempDir(); }
  void TearDown() override { testsupport::RemoveTree(dir_); }
  morwen::AssemblyResult Assemble(bool record) const {
    morwen::AssemblyOptions options;
    options.print_diagnostics = false;
    options.record_words = record;
    options.texts = {{dir_ + "/main.s", main_}, {dir_ + "/a_part_whose_name_is_long_enough.inc", part_}};
    return morwen::Assemble(dir_ + "/main.s", options);
  }
  std::string dir_;
  std::string main_, part_;
};

TEST_F(WordRecord, IsKeptOnlyWhenAsked) {
  main_ = "NOP\n";
  EXPECT_TRUE(Assemble(false).words.empty());
  EXPECT_EQ(Assemble(true).words.size(), 1u);
  EXPECT_TRUE(Assemble(false).words.empty());
}

TEST_F(WordRecord, GivesEachWordItsFileLineAndColumns) {
  struct Case {
    const char* main;
    const char* part;
    const char* words;
  };
  const std::string line_ends(200, '\n');
  const Case cases[] = {
      {"x: = 1\n  #include a_part_whose_name_is_long_enough.inc\n  R3 * c\n", "lo: ADD R1 R2\n",
       "constant:0:0:0:x =:0:0:3:= value:0:0:5:1 keyword:0:1:2:#include include:0:1:11:a_part_whose_name_is_long_enough.inc "
       "label:1:0:0:lo mnemonic:1:0:4:ADD operand:1:0:8:R1 operand:1:0:11:R2 operand:0:2:2:R3 "
       "comment:0:2:5:* c"},
      {"MA TWO (2)\n ADDI $1 R0 $2\nME\n TWO R1 5\n", "",
       "keyword:0:0:0:MA macro:0:0:3:TWO count:0:0:8:2 mnemonic:0:1:1:ADDI operand:0:1:6:$1 operand:0:1:9:R0 "
       "operand:0:1:12:$2 keyword:0:2:0:ME call:0:3:1:TWO operand:0:3:5:R1 operand:0:3:8:5"},
      // Reading drops the CR of CR LF: the columns stay those of the text.
      {"DS 2 0\r\nDC 7\r\nDX out.x\r\n", "",
       "keyword:0:0:0:DS value:0:0:3:2 value:0:0:5:0 keyword:0:1:0:DC value:0:1:3:7 keyword:0:2:0:DX "
       "file:0:2:3:out.x"},
      // The second include's buffer may take the memory of the first, full
      // of line ends: the lines after it are still counted in the main source.
      {"#include a_part_whose_name_is_long_enough.inc\n#include a_part_whose_name_is_long_enough.inc\nNOP\n", line_ends.c_str(),
       "keyword:0:0:0:#include include:0:0:9:a_part_whose_name_is_long_enough.inc keyword:0:1:0:#include include:0:1:9:a_part_whose_name_is_long_enough.inc "
       "mnemonic:0:2:0:NOP"},
      // The error ends the run after the word it stopped at.
      {"NOP\nNOSUCH R1\nNOP\n", "", "mnemonic:0:0:0:NOP call:0:1:0:NOSUCH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.main);
    main_ = c.main;
    part_ = c.part;
    EXPECT_EQ(Describe(Assemble(true), {main_, part_}), c.words);
  }
}

}  // namespace
