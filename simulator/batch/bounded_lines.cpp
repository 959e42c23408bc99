/*
 * Hands out lines from one fixed buffer, whose unread bytes lie between start_ and end_. Next
 * searches them for a line feed and calls Fill only when none is found.
 */
#include "batch/bounded_lines.h"

#include <cstring>

namespace tirrel {
namespace {

constexpr std::size_t kChunk = 1 << 16;

}  // namespace

BoundedLines::BoundedLines(std::FILE* file, std::size_t max_line, std::uint64_t max_total)
    : file_(file), max_line_(max_line), max_total_(max_total), buffer_(kChunk + max_line) {}

// Moves the unread rest to the front and reads up to one chunk after it.
bool BoundedLines::Fill() {
  if (at_end_) return false;
  std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
  end_ -= start_;
  start_ = 0;
  // Next calls this with fewer than max_line_ bytes held, so at least kChunk bytes are free and a
  // read of 0 means end or error.
  const std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
  end_ += got;
  total_ += got;
  if (got == 0) at_end_ = true;
  return got > 0;
}

BoundedLines::Result BoundedLines::Next(std::string& line) {
  for (;;) {
    const char* first = buffer_.data() + start_;
    const std::size_t held = end_ - start_;
    // The line feed counts towards the bound: with max_line_ 80, a line has at most 79 bytes
    // before it.
    const void* feed = std::memchr(first, '\n', held < max_line_ ? held : max_line_);
    if (feed) {
      const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(feed) - first);
      line.assign(first, length);
      start_ += length + 1;
      return Result::kLine;
    }
    if (held >= max_line_ || total_ > max_total_) return Result::kTooLong;
    if (!Fill()) {
      if (std::ferror(file_)) return Result::kReadFailed;
      if (end_ == start_) return Result::kEnd;
      line.assign(buffer_.data() + start_, end_ - start_);
      start_ = end_;
      return Result::kLine;
    }
  }
}

}  // namespace tirrel
