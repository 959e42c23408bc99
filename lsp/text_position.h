// Positions in a text as the protocol counts them (0-based lines, columns
// in UTF-16 code units) and as the scanner does (byte offsets).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace lsp {

struct Position {
  int line = 0;
  int character = 0;
  bool operator==(const Position& o) const { return line == o.line && character == o.character; }
};

struct Range {
  Position start;
  Position end;
  bool operator==(const Range& o) const { return start == o.start && end == o.end; }
};

/// A place in a file of the workspace, named by its absolute path.
struct Location {
  std::string path;
  Range range;
  bool operator==(const Location& o) const { return path == o.path && range == o.range; }
};

/// The UTF-16 units of a UTF-8 text.
int Utf16Length(const std::string& text);

/// The byte offset at which each line starts; a line ends at a line feed.
class LineIndex {
 public:
  explicit LineIndex(const std::string& text);
  int LineCount() const { return static_cast<int>(starts_.size()); }
  /// The byte offset of a line's start (0 <= line < LineCount()).
  std::size_t LineStart(int line) const { return starts_[static_cast<std::size_t>(line)]; }
  /// The line's text without its line end (and a carriage return before it);
  /// empty for a line outside the text.
  std::string Line(int line) const;
  /// The UTF-16 column of a byte column of the line.
  int Utf16Column(int line, int byte_column) const;
  /// The byte column of a UTF-16 column, clamped to the line.
  int ByteColumn(int line, int utf16_column) const;

 private:
  const std::string& text_;
  std::vector<std::size_t> starts_;
};

}  // namespace lsp
