// The located lines of `morwen -e` read back into diagnostics: the form
// editors and scripts read. The server itself takes the assembler's
// records; this reader is what the page's reader and the tests hold the
// printed form against.
#include <string>
#include <vector>

#include "assembly.h"

namespace lsp {

namespace {

bool ParseNumber(const std::string& text, std::size_t* at, long* value) {
  std::size_t start = *at;
  long n = 0;
  while (*at < text.size() && text[*at] >= '0' && text[*at] <= '9' && *at - start < 9)
    n = n * 10 + (text[(*at)++] - '0');
  *value = n;
  return *at > start;
}

// "FILE:LINE: " or "FILE: " in front of "error N: ", "warning N: " or "note: ".
struct LocatedLine {
  std::string file;
  long line = 0;
  std::string kind;
  long number = 0;
  std::string text;
};

bool SplitLocated(const std::string& line, LocatedLine* out) {
  for (const char* kind : {"error", "warning", "note"}) {
    const std::string marker = std::string(": ") + kind;
    for (std::size_t at = line.find(marker); at != std::string::npos; at = line.find(marker, at + 1)) {
      std::size_t after = at + marker.size();
      LocatedLine parsed;
      parsed.kind = kind;
      if (parsed.kind == "note") {
        if (line.compare(after, 2, ": ") != 0) continue;
        parsed.text = line.substr(after + 2);
      } else {
        if (after >= line.size() || line[after] != ' ') continue;
        ++after;
        if (!ParseNumber(line, &after, &parsed.number)) continue;
        if (after < line.size() && line.compare(after, 2, ": ") == 0) parsed.text = line.substr(after + 2);
        else if (after != line.size()) continue;
      }
      std::string place = line.substr(0, at);
      std::size_t colon = place.rfind(':');
      std::size_t digits = colon == std::string::npos ? 0 : colon + 1;
      long number = 0;
      std::size_t cursor = digits;
      if (colon != std::string::npos && ParseNumber(place, &cursor, &number) && cursor == place.size()) {
        parsed.file = place.substr(0, colon);
        parsed.line = number;
      } else {
        parsed.file = place;
      }
      if (parsed.file.empty()) continue;
      *out = parsed;
      return true;
    }
  }
  return false;
}

// Calls `take` with each line of `text`, without its line end.
template <typename Take>
void ForEachLine(const std::string& text, Take take) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    take(line);
  }
}

}  // namespace

std::vector<AssemblerDiagnostic> ParseLocatedLines(const std::string& text, const std::string& root,
                                                   const std::string& main_path) {
  std::vector<AssemblerDiagnostic> result;
  ForEachLine(text, [&](const std::string& line) {
    if (line.empty()) return;
    LocatedLine located;
    if (SplitLocated(line, &located)) {
      if (located.kind == "note") {
        if (!result.empty())
          result.back().notes.push_back(
              {AbsolutePath(root, located.file), static_cast<int>(located.line), located.text, std::string()});
        return;
      }
      AssemblerDiagnostic diagnostic;
      diagnostic.path = AbsolutePath(root, located.file);
      diagnostic.line = static_cast<int>(located.line);
      diagnostic.warning = located.kind == "warning";
      diagnostic.number = static_cast<int>(located.number);
      diagnostic.message = located.text;
      result.push_back(diagnostic);
    } else {
      // Out of memory, a file that cannot be opened, the notice of a relative jump.
      AssemblerDiagnostic diagnostic;
      diagnostic.path = main_path;
      diagnostic.message = line;
      diagnostic.warning = line.compare(0, 6, "DEBUG:") == 0;
      result.push_back(diagnostic);
    }
  });
  return result;
}


}  // namespace lsp
