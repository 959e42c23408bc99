// Reads the located lines of `morwen -e -w` on standard input with the
// language server's reader and prints each message as one line of JSON:
// file, line (null for none), kind, number (null for a note) and text, a
// message's notes after it. tests/web/located_readers.mjs compares these
// with what the page's reader makes of the same lines.
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "assembly.h"

namespace {

const std::string kRoot = "/located";
const std::string kMain = kRoot + "/(main)";

nlohmann::json Line(const std::string& path, int line, const char* kind, int number, const std::string& text) {
  return {{"file", path.substr(kRoot.size() + 1)},
          {"line", line ? nlohmann::json(line) : nlohmann::json()},
          {"kind", kind},
          {"number", number ? nlohmann::json(number) : nlohmann::json()},
          {"text", text}};
}

}  // namespace

int main() {
  const std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  for (const lsp::AssemblerDiagnostic& message : lsp::ParseLocatedLines(text, kRoot, kMain)) {
    if (message.path == kMain && message.number == 0) continue;  // a line of no located form
    std::cout << Line(message.path, message.line, message.warning ? "warning" : "error", message.number,
                      message.message)
              << '\n';
    for (const lsp::DiagnosticNote& note : message.notes)
      std::cout << Line(note.path, note.line, "note", 0, note.message) << '\n';
  }
  return 0;
}
