// Writes the page's tables as an ES module (page_tables.js), from the C++
// tables they come from: the mnemonics of the instruction table, the
// assembler's exit statuses, and the pieces of its located lines. The
// page's highlighting, status texts and message reader import it, so that
// they follow the programs.
//
//   page_tables_writer FILE
#include <cstdio>
#include <string>

#include "diagnostics/exit_status.h"
#include "diagnostics/global.h"
#include "diagnostics/message_numbers.h"
#include "diagnostics/messages.h"
#include "instruction_table.h"

namespace {

// The literal text of a printf format after its `n`-th conversion (before
// the first for 0).
std::string PieceOf(const char* format, int n) {
  std::string piece;
  int conversions = 0;
  for (const char* c = format; *c; ++c) {
    if (*c != '%') {
      if (conversions == n) piece += *c;
      continue;
    }
    while (*c && *c != 's' && *c != 'd') ++c;  // %s, %d, %ld
    if (!*c || ++conversions > n) break;
  }
  return piece;
}

// A text as a JavaScript string literal.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' || c == '\\' ? std::string("\\") + c : std::string(1, c);
  return quoted + "'";
}

std::string Mnemonics() {
  std::string list;
  for (const dlx::Instruction& row : dlx::kInstructions) {
    std::string name = row.mnemonic;
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    list += (list.empty() ? "" : ", ") + Quoted(name);
  }
  return list;
}

// The kind word of a note line: what follows its place, up to the colon.
std::string NoteKind() {
  const std::string after = PieceOf(msg::kExpansionNote, 2).substr(PieceOf(msg::kLocatedLine, 2).size());
  return after.substr(0, after.find(':'));
}

void Write(std::FILE* out) {
  std::fprintf(out, "// Made by web/page_tables.cpp from the programs' tables when the page is built.\n");
  std::fprintf(out, "export const mnemonics = [%s];\n", Mnemonics().c_str());
  std::fprintf(out, "export const status = { usage: %d, complete: %d, scanner: %d, file: %d };\n", kExitUsage,
               kExitComplete, kExitScannerFailure, kExitFileFailure);
  std::fprintf(out, "export const errorStatus = (number) => (number === %d ? %d : number);\n", kErrorUnknownWord,
               ErrorExitStatus(kErrorUnknownWord));
  std::fprintf(out,
               "export const located = { lineMark: %s, placeEnd: %s, numberMark: %s, textMark: %s, "
               "error: %s, warning: %s, note: %s };\n",
               Quoted(PieceOf(msg::kLocatedLine, 1)).c_str(), Quoted(PieceOf(msg::kLocatedLine, 2)).c_str(),
               Quoted(PieceOf(msg::kLocatedNumber, 1)).c_str(), Quoted(PieceOf(msg::kLocatedText, 0)).c_str(),
               Quoted(msg::kLocatedError).c_str(), Quoted(msg::kLocatedWarning).c_str(),
               Quoted(NoteKind()).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: page_tables_writer FILE\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  Write(out);
  return std::fclose(out) == 0 ? 0 : 1;
}
