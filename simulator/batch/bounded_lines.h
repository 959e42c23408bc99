// Lines of a text file read within fixed bounds, so that a file of any
// size or kind (a device, a pipe, a binary) costs little time and memory
// before it is found to be no text of the expected kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tirrel {

class BoundedLines {
 public:
  enum class Result { kLine, kEnd, kTooLong, kReadFailed };

  /// Reads `file` (left open for the caller); a line may hold at most
  /// `max_line` bytes with its line feed, the file at most `max_total`.
  BoundedLines(std::FILE* file, std::size_t max_line, std::uint64_t max_total);

  /// The next line without its line feed (a last line may lack one).
  /// kTooLong for a line or a file beyond its bound; kEnd after the last
  /// line; kReadFailed when the file could not be read.
  Result Next(std::string& line);

 private:
  bool Fill();

  std::FILE* file_;
  std::size_t max_line_;
  std::uint64_t max_total_;
  std::uint64_t total_ = 0;
  std::vector<char> buffer_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  bool at_end_ = false;
};

}  // namespace tirrel
