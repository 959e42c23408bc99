/*
 * Converts columns between UTF-8 bytes and UTF-16 units, line by line. The constructor records the
 * line starts once, and the other methods count forward from them. Only a reference to the text is
 * kept, so the string must outlive the index and stay unchanged.
 */
#include "text_position.h"

namespace lsp {

namespace {

// UTF-16 units of the character that starts with this byte: 2 for a
// character beyond the basic plane, 0 for a continuation byte.
int Utf16Units(unsigned char lead) {
  if ((lead & 0xC0) == 0x80) return 0;
  return lead >= 0xF0 ? 2 : 1;
}

}  // namespace

int Utf16Length(const std::string& text) {
  int units = 0;
  for (char c : text) units += Utf16Units(static_cast<unsigned char>(c));
  return units;
}

LineIndex::LineIndex(const std::string& text) : text_(text) {
  // Even an empty text has one line, and "a\n" has two, starting at 0 and 2.
  starts_.push_back(0);
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') starts_.push_back(i + 1);
}

std::string LineIndex::Line(int line) const {
  if (line < 0 || line >= LineCount()) return std::string();
  std::size_t start = starts_[static_cast<std::size_t>(line)];
  std::size_t end = text_.find('\n', start);
  if (end == std::string::npos) end = text_.size();
  // The test against start keeps an empty line from looking at the byte before it.
  if (end > start && text_[end - 1] == '\r') --end;
  return text_.substr(start, end - start);
}

int LineIndex::Utf16Column(int line, int byte_column) const {
  if (line < 0 || line >= LineCount()) return 0;
  std::size_t start = starts_[static_cast<std::size_t>(line)];
  int units = 0;
  for (int i = 0; i < byte_column && start + static_cast<std::size_t>(i) < text_.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text_[start + static_cast<std::size_t>(i)]);
    if (c == '\n') break;
    units += Utf16Units(c);
  }
  return units;
}

int LineIndex::ByteColumn(int line, int utf16_column) const {
  if (line < 0 || line >= LineCount()) return 0;
  std::size_t start = starts_[static_cast<std::size_t>(line)];
  int units = 0;
  std::size_t i = start;
  // A column inside a surrogate pair moves past the whole character: for a four-byte one, column 1
  // gives byte 4.
  while (i < text_.size() && text_[i] != '\n' && units < utf16_column) {
    units += Utf16Units(static_cast<unsigned char>(text_[i]));
    ++i;
    while (i < text_.size() && Utf16Units(static_cast<unsigned char>(text_[i])) == 0) ++i;
  }
  return static_cast<int>(i - start);
}

}  // namespace lsp
