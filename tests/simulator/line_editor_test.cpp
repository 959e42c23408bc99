/*
 * Feeds key bytes one at a time to a new LineEditor and compares the last result, the collected
 * line and the echo text. The echo string gathers the output of all keys in a case, so the
 * expected text holds erasing sequences as well as characters.
 */
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include "console/console.h"

namespace {

using tirrel::LineEditor;

struct EditCase {
  const char* keys;  // the last key ends the line
  const char* line;
  const char* echo;
};

TEST(LineEditorTest, EditingKeys) {
  // One erased character echoes as backspace, blank, backspace; erasing on an empty line echoes
  // nothing. The literals are split after \x7f because a hex escape would take a following c, b or
  // d as another digit.
  const EditCase cases[] = {
      {"n 5\r", "n 5", "n 5\n"},
      {"n 5\n", "n 5", "n 5\n"},
      {"ab\x7f" "c\r", "ac", "ab\b \bc\n"},
      {"ab\b\b\bc\r", "c", "ab\b \b\b \bc\n"},
      {"abc\x15q\r", "q", "abc\b \b\b \b\b \bq\n"},
      {"\x1b[Aj\x1bOB 1\x1b[1;5C\r", "j 1", "j 1\n"},
      {"\x1bxj\r", "j", "j\n"},
      // A Tab is kept as in a script and echoed as one blank; other control
      // keys are dropped.
      {"a\tb\x01\r", "a\tb", "a b\n"},
      {"s\tR5\r", "s\tR5", "s R5\n"},
      {"a\t\x7f" "b\r", "ab", "a \b \bb\n"},
      {"\xc3\xa4\x7f" "d\r", "d", "\xc3\xa4\b \bd\n"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.keys);
    LineEditor editor;
    std::string echo;
    LineEditor::Result result = LineEditor::Result::kMore;
    // The cast keeps bytes such as 0xC3 positive where plain char is signed.
    for (const char* k = c.keys; *k; ++k) result = editor.Feed(static_cast<unsigned char>(*k), echo);
    EXPECT_EQ(result, LineEditor::Result::kDone);
    EXPECT_EQ(editor.line(), c.line);
    EXPECT_EQ(echo, c.echo);
  }
}

TEST(LineEditorTest, LinesKeepAtMost255Characters) {
  LineEditor editor;
  std::string echo;
  for (int i = 0; i < 300; ++i) editor.Feed('7', echo);
  EXPECT_EQ(editor.line(), std::string(tirrel::kMaxLineLength, '7'));
  EXPECT_EQ(echo.size(), tirrel::kMaxLineLength);
}

TEST(LineEditorTest, CtrlDOnAnEmptyLineEndsTheInput) {
  LineEditor editor;
  std::string echo;
  EXPECT_EQ(editor.Feed(4, echo), LineEditor::Result::kEndOfInput);
  editor.Feed('a', echo);
  // With a character in the line, the same key no longer ends the input.
  EXPECT_EQ(editor.Feed(4, echo), LineEditor::Result::kMore);
}

}  // namespace
