// Reading the source files and keeping track of the place reached in them.
#include "front/source_input.h"

#include <cstring>

#include "diagnostics/comma_note.h"
#include "front/lexer.h"

namespace {

// The last character read from the source, to tell whether an included file
// ended with a line end.
char last_input_byte = '\n';

// The file being read, and what src_line_number counted before its first
// line: the running count goes on through included files, a file's own
// line numbers start at 1.
int scan_file = 0;
long scan_line_offset = 0;

}  // namespace

int ReadSourceChunk(std::FILE* in, char* buffer, int max) {
  std::size_t n = std::fread(buffer, 1, static_cast<std::size_t>(max), in);
  if (n == 0) return std::ferror(in) ? -1 : 0;
  if (!std::memchr(buffer, '\r', n)) {
    last_input_byte = buffer[n - 1];
    return static_cast<int>(n);
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; ++i) {
    char c = buffer[i];
    if (c == '\r' && i + 1 < n && buffer[i + 1] == '\n') continue;
    if (c == '\r' && i + 1 == n) {
      // The pair may straddle two reads: look at the next byte.
      int next = std::getc(in);
      if (next == '\n') c = '\n';
      else if (next != EOF) std::ungetc(next, in);
    }
    buffer[kept++] = c;
  }
  last_input_byte = buffer[kept - 1];
  return static_cast<int>(kept);
}

char ForgetLastInputByte() {
  char before = last_input_byte;
  last_input_byte = '\n';
  return before;
}

void RestoreLastInputByte(char byte) { last_input_byte = byte; }

bool InputEndedWithLineEnd() { return last_input_byte == '\n'; }

SourcePlace ScanPlace() {
  SourcePlace place;
  place.file = scan_file;
  place.line = static_cast<std::int32_t>(src_line_number - scan_line_offset);
  place.count = static_cast<std::int32_t>(src_line_number);
  return place;
}

SourcePlace EnterSourceFile(int file) {
  SourcePlace include_line = ScanPlace();
  scan_file = file;
  scan_line_offset = src_line_number - 1;
  return include_line;
}

void ResumeSourceFile(const SourcePlace& include_line) {
  scan_file = include_line.file;
  scan_line_offset = src_line_number - include_line.line;
}

void EndScanning() {
  SetScanning(nullptr);
  SetCommaInSight(SourcePlace());
}

void StartSourceInput() {
  scan_file = 0;
  scan_line_offset = 0;
  KeepOnlyMainSource();
  SetScanning(ScanPlace);
}
