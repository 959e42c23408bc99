/*
 * Builds a located diagnostic from separate writes to the message error stream: place, kind and
 * number, flattened text, then the notes. The place is read once, so the line and its notes
 * describe the same spot.
 */
#include "diagnostics/located.h"

#include <cstdio>

#include "diagnostics/comma_note.h"
#include "diagnostics/messages.h"
#include "diagnostics/run_end.h"
#include "diagnostics/source_place.h"

int located = 0;

std::string LocatedText(std::string message) {
  if (!message.empty() && message.back() == '\n') message.pop_back();
  for (char& c : message)
    if (c == '\n') c = ' ';
  return message;
}

namespace {

void WriteNotes(int expansion) {
  // Each expansion holds the index of the one around it; a negative index ends the walk, so code
  // outside macros gets no note.
  for (int at = expansion; at >= 0; at = ExpansionAt(at).outer) {
    const Expansion& call = ExpansionAt(at);
    std::fprintf(MessageErr(), msg::kExpansionNote, SourceFileName(call.call.file),
                 static_cast<long>(call.call.line), call.macro);
  }
}

}  // namespace

void WriteLocated(const char* kind, int number, const std::string& message) {
  const DiagnosticPlace here = CurrentPlace();
  if (here.place.Known())
    std::fprintf(MessageErr(), msg::kLocatedLine, SourceFileName(here.place.file),
                 static_cast<long>(here.place.line));
  else
    std::fprintf(MessageErr(), msg::kLocatedFile, SourceFileName(0));
  std::fprintf(MessageErr(), msg::kLocatedNumber, kind, number);
  const std::string text = LocatedText(message);
  if (!text.empty()) std::fprintf(MessageErr(), msg::kLocatedText, text.c_str());
  std::fputc('\n', MessageErr());
  WriteNotes(here.expansion);
  // This compares addresses, not characters: only a caller passing msg::kLocatedError itself gets
  // the comma note.
  if (kind != msg::kLocatedError) return;
  const SourcePlace comma = CommaNoteFor(here);
  if (comma.Known())
    std::fprintf(MessageErr(), msg::kCommaNote, SourceFileName(comma.file),
                 static_cast<long>(comma.line));
}
