// Runs the scanner over a source text with a fresh model, and describes the
// model that results as text, so a test can compare a whole program at once.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "model/befehl.h"
#include "diagnostics/global.h"
#include "front/lexer_build.h"
#include "model/makro.h"

namespace lexertest {

/// The text as a death-test pattern that matches only its own characters.
inline std::string Literally(const std::string& text) {
  std::string pattern;
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

inline void FillInstructionTableOnce() {
  static const bool filled = (DefineCommands(), true);
  (void)filled;
}

/// Scans the stream to its end, starting from an empty macro list.
inline void ScanStream(std::FILE* in) {
  FillInstructionTableOnce();
  makros.dest();
  ForgetMakroIndex();
  yyin = in;
  yylex();
  yyin = nullptr;
}

/// Scans the source text to its end, starting from an empty macro list.
inline void Scan(const std::string& source) {
  std::FILE* in = std::tmpfile();
  std::fwrite(source.data(), 1, source.size(), in);
  std::rewind(in);
  ScanStream(in);
  std::fclose(in);
}

/// For death tests: error texts are printed, and on standard error, where
/// the death test's pattern looks for them.
inline void ScanShowingErrors(const std::string& source) {
  verbose = 1;
  dup2(STDERR_FILENO, STDOUT_FILENO);
  Scan(source);
}

/// One line per macro, block and program line:
///   MAIN(0) labels: b=1 a=0
///    Prg@0#2
///     ADD R1 R2 R3|remark|label      (a trailing ! marks a translated line)
inline std::string Describe() {
  std::ostringstream out;
  for (int m = 0; m < makros.anzahl; ++m) {
    Makro& makro = makros[m];
    out << makro.GetName() << "(" << makro.GetParaZahl() << ") labels:";
    for (int i = 0; i < makro.LenghtLabelListe(); ++i)
      out << " " << makro.GetLabel(i).GetName() << "=" << makro.GetLabel(i).GetAdresse();
    out << "\n";
    for (int b = 0; b < makro.LenghtBlockListe(); ++b) {
      Block& block = makro.GetBlock(b);
      out << " " << block.GetArt() << "@" << block.GetAdresse() << "#" << block.GetLange() << "\n";
      Liste<ProgZeile>& lines = block.GetProgZeileListe();
      for (int i = 0; i < lines.anzahl; ++i) {
        ProgZeile& line = lines[i];
        out << "  " << line.GetCode() << "|" << line.GetRem() << "|" << line.GetLabel()
            << (line.GetUbersetzt() ? "!" : "") << "\n";
      }
    }
  }
  return out.str();
}

/// Describe() after scanning the source.
inline std::string ModelOf(const std::string& source) {
  Scan(source);
  return Describe();
}

}  // namespace lexertest
