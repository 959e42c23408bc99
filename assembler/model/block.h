// Block: a run of program lines of one kind (a kind text of block_kind.h)
// with its start address and its length in words.
#pragma once

#include <cstdint>
#include <ostream>

#include "model/liste.h"
#include "model/progzeil.h"
#include "model/textfield.h"

class Block {
 public:
  Block(long adresse, long lange, const char* art);
  Block(const Block& other) = default;
  Block& operator=(const Block& other) = default;

  /// Appends a copy; `Lange` grows with it while it equals the line count.
  /// Returns the new line's index.
  int AppendProgZeile(ProgZeile line);
  /// Changes one part of line i, selected by w (1 word, 2 code, 3 remark,
  /// 4 label, 5 flag); returns i, or -1 for another w.
  int ReplaceProgZeile(ProgZeile line, int i, int w);
  int EraseProgZeile(int i);  ///< 1, or 0 for a bad index; `Lange` stays
  ProgZeile& GetProgZeile(int i) { return ProgZeileListe[i]; }
  Liste<ProgZeile>& GetProgZeileListe() { return ProgZeileListe; }
  void SetProgZeileListe(Liste<ProgZeile> lines);

  long GetLange() const { return Lange; }
  long SetLange(long lange);
  long GetAdresse() const { return Adresse; }
  long SetAdresse(long adresse);
  const char* GetArt() const { return Art.Get(); }
  const char* SetArt(const char* art);

  /// The macro call whose expansion brought the block in (numbered by
  /// AddExpansion), or -1 for a block as the source wrote it. Only
  /// diagnostics read it.
  int GetExpansion() const { return ExpansionNumber; }
  void SetExpansion(int number) { ExpansionNumber = number; }

  /// 1 when the first min(Lange, line count) lines are all translated.
  int GetUbersetzt();

  int operator==(const Block& other) const;
  friend std::ostream& operator<<(std::ostream& out, const Block& block);

 private:
  TextField<kArtWidth> Art;
  std::int32_t Adresse;
  std::int32_t Lange;
  Liste<ProgZeile> ProgZeileListe;
  int ExpansionNumber = -1;
};
