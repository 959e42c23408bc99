// Small builders for translation and output tests: a fresh model made by
// hand (macros, blocks, lines, labels) or read from a source text, and
// helpers that capture what a piece of code writes to a stream.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "model/befehl.h"
#include "model/block.h"
#include "child_capture.h"
#include "diagnostics/global.h"
#include "model/label.h"
#include "lexer_support.h"
#include "model/makro.h"
#include "model/progzeil.h"
#include "translation/scanit.h"

namespace translatetest {

/// Empties the macro list; the instruction table is filled once.
inline void FreshModel() {
  lexertest::FillInstructionTableOnce();
  makros.dest();
  ForgetMakroIndex();
}

/// Appends a macro and returns the stored element.
inline Makro& AddMakro(const char* name, int parameters = 0) {
  makros.Append(Makro(name, parameters));
  return *FindMakro(name);
}

inline void AddLabel(Makro& makro, const char* name, long adresse) {
  makro.InsertLabel(Label(adresse, name, 0), 0);
}

/// Appends a block of that kind with one untranslated line per code text.
inline Block& AddBlock(Makro& makro, const char* art, long adresse,
                       const std::vector<std::string>& codes, long lange = 0) {
  Block block(adresse, lange, art);
  for (const std::string& code : codes) block.AppendProgZeile(ProgZeile(0, code.c_str(), "", "", 0));
  return makro.GetBlock(makro.AppendBlock(block));
}

/// Reads the source into a fresh model.
inline void ScanSource(const std::string& source) {
  FreshModel();
  lexertest::Scan(source);
}

inline void TranslateMain() {
  TranslateMakro("MAIN", 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                 nullptr);
}

/// What `write` puts into a fresh stream.
template <class Write>
std::string Written(Write write) {
  std::FILE* file = std::tmpfile();
  write(file);
  std::string bytes = childcapture::ReadAll(file);
  std::fclose(file);
  return bytes;
}

/// The words of every line of every block of the macro, in order, as
/// "address:word" pieces joined by blanks (blocks of kind REM left out).
inline std::string WordsOf(const char* name) {
  std::string text;
  Makro& makro = *FindMakro(name);
  for (int b = 0; b < makro.LenghtBlockListe(); ++b) {
    Block& block = makro.GetBlock(b);
    if (std::string(block.GetArt()) == "REM") continue;
    for (int i = 0; i < block.GetProgZeileListe().anzahl; ++i) {
      char piece[40];
      std::snprintf(piece, sizeof piece, "%s%lX:%08lX", text.empty() ? "" : " ",
                    static_cast<unsigned long>(block.GetAdresse() + i),
                    block.GetProgZeile(i).GetHexCode());
      text += piece;
    }
  }
  return text;
}

/// Runs `body` in a child process with error texts on or off.
template <class Body>
childcapture::Captured InChild(bool verbose_texts, Body body) {
  return childcapture::RunInChild([&] {
    verbose = verbose_texts ? 1 : 0;
    body();
  });
}

}  // namespace translatetest
