#include "machine/loader.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "dlx.h"
#include "machine/memory.h"
#include "machine/messages.h"
#include "machine/numbers.h"
#include "machine/output.h"

namespace tirrel {
namespace {

// A line is read at most 254 characters at a time; a longer line arrives
// as several lines.
constexpr int kLineBuffer = 255;

class CodeFileReader {
 public:
  explicit CodeFileReader(std::FILE* file) : file_(file) {}

  bool NextLine() {
    // fgets leaves the bytes after its terminating NUL as they were, so with
    // a buffer of line ends the last NUL is the terminator and any earlier
    // one was read from the file.
    std::memset(line_, '\n', sizeof line_);
    if (!std::fgets(line_, kLineBuffer, file_)) return false;
    const char* end = line_ + kLineBuffer - 1;
    while (*end != '\0') --end;
    holds_nul_ = std::memchr(line_, '\0', static_cast<std::size_t>(end - line_)) != nullptr;
    return true;
  }
  const char* line() const { return line_; }
  /// Whether the line read last holds a NUL byte of the file.
  bool holds_nul() const { return holds_nul_; }

  // Reads the next line as a number; false at the end of the file.
  bool NextNumber(std::uint32_t& value) {
    if (!NextLine()) return false;
    StringToHex(line_, &value);
    return true;
  }

 private:
  std::FILE* file_;
  char line_[kLineBuffer];
  bool holds_nul_ = false;
};

struct LoadSummary {
  bool has_base = false;
  std::uint32_t base = 0;
  std::uint32_t size = 0;
};

bool StartsWith(const char* line, const char* keyword) {
  return std::strncmp(line, keyword, std::strlen(keyword)) == 0;
}

// A .CODE or .DATA block: address, count, then the words. A file that ends
// inside the block keeps what was stored so far.
void LoadWords(CodeFileReader& reader, LoadSummary& summary) {
  std::uint32_t address = 0, count = 0, word = 0;
  if (!reader.NextNumber(address)) return;
  if (!summary.has_base) {
    summary.has_base = true;
    summary.base = address;
  }
  if (!reader.NextNumber(count)) return;
  summary.size += count;
  for (std::uint32_t k = 0; k < count && reader.NextNumber(word); ++k) mem_write(address++, word);
}

// A .DS block: address, count and the fill value.
void LoadFill(CodeFileReader& reader, LoadSummary& summary) {
  std::uint32_t address = 0, count = 0, value = 0;
  if (!reader.NextNumber(address) || !reader.NextNumber(count)) return;
  summary.size += count;
  if (reader.NextNumber(value)) mem_fill(address, count, value);
}

// A NUL byte makes a line that is not empty, even at its start, so a binary
// file never passes as a code file of empty lines.
bool IsEmptyLine(const CodeFileReader& reader) {
  const char* line = reader.line();
  if (reader.holds_nul()) return false;
  return line[0] == '\0' || line[0] == '\n' || line[0] == '\r';
}

// The loader over an open stream; `path` names it in the messages.
int ReadOpenFile(std::FILE* file, const char* path) {
  CodeFileReader reader(file);
  LoadSummary summary;
  while (reader.NextLine()) {
    const char* line = reader.line();
    if (StartsWith(line, dlx::kKeywordCode) || StartsWith(line, dlx::kKeywordData)) {
      LoadWords(reader, summary);
    } else if (StartsWith(line, dlx::kKeywordDs)) {
      LoadFill(reader, summary);
    } else if (!IsEmptyLine(reader)) {
      out_printf(msg::kNotCodeFile, path);
      return 0;
    }
  }
  // A directory opens but cannot be read; neither can a file on a failing
  // disk. Such a file was not read, whatever its first lines gave.
  if (std::ferror(file)) {
    out_printf(msg::kCannotOpen, path);
    return 0;
  }
  out_printf(msg::kFileRead, path, static_cast<unsigned long>(summary.base),
             static_cast<unsigned long>(summary.size), summary.size == 1 ? msg::kSingular : msg::kPlural);
  return 1;
}

}  // namespace

int StringToHex(const char* text, std::uint32_t* result) {
  if (text[0] == '0' && text[1] == 'x') text += 2;
  if (text[0] == '$') ++text;
  *result = text[0] == '%' ? ParseBinary(text) : ParseHex(text);
  return 1;
}

int ReadFile(const char* path) {
  std::FILE* file = std::fopen(path, "r");
  if (!file) {
    out_printf(msg::kCannotOpen, path);
    return 0;
  }
  const int result = ReadOpenFile(file, path);
  std::fclose(file);
  return result;
}

int ReadFileText(const char* name, std::string_view text) {
  // Some C libraries refuse a buffer of size 0: an empty text is read as
  // the empty file it stands for.
  std::FILE* file = text.empty() ? std::fopen("/dev/null", "r")
                                 : fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  if (!file) {
    out_printf(msg::kCannotOpen, name);
    return 0;
  }
  const int result = ReadOpenFile(file, name);
  std::fclose(file);
  return result;
}

}  // namespace tirrel
