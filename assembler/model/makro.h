// Makro: a named unit of the program with its parameter count, its labels
// (newest first) and its blocks. MAIN is the program itself.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "model/block.h"
#include "model/block_kind.h"
#include "model/label.h"
#include "model/liste.h"
#include "model/name_index.h"
#include "model/textfield.h"

using LabelIndex = NameIndex<const Label, CaseSensitiveNames<Label>>;

class Makro {
 public:
  Makro(const char* name, int parazahl);
  Makro(const Makro& other);
  Makro& operator=(const Makro& other);

  int InsertLabel(const Label& label, int index);
  int InsertBlock(const Block& block, int index);
  int AppendBlock(const Block& block);
  int EraseLabel(int index);
  int EraseBlock(int index);
  /// Index of the first (newest) label of that name, or -1.
  int SearchLabel(const Label& probe);
  int SearchBlock(const Block& probe);
  /// The label SearchLabel would find, or null: one hash lookup.
  const Label* FindLabel(const char* name);
  int LenghtLabelListe() const { return LabelListe.anzahl; }
  int LenghtBlockListe() const { return BlockListe.anzahl; }

  const char* GetName() const { return Name; }
  Label& GetLabel(long index) { return LabelListe[static_cast<int>(index)]; }
  Block& GetBlock(long index) { return BlockListe[static_cast<int>(index)]; }
  Liste<Label>& GetLabelListe();  ///< callers may change the list: the index is rebuilt
  Liste<Block>& GetBlockListe() { return BlockListe; }
  void SetLabelListe(Liste<Label> labels);
  void SetBlockListe(Liste<Block> blocks);

  int GetParaZahl() const { return ParaZahl; }
  int SetParaZahl(int parazahl);

  /// Words the macro's statements occupy (DS by length, REM nothing, calls
  /// by the called macro's length, other blocks by their line count).
  long GetLange();
  /// 1 when every block is translated (also for a macro without blocks).
  int GetUbersetzt();

  int operator==(const Makro& other) const;
  int operator==(const char* name) const;
  friend std::ostream& operator<<(std::ostream& out, const Makro& makro);

 private:
  void RebuildLabelIndex();
  void InvalidateLabelIndex();

  char Name[kNameWidth + 1];
  int ParaZahl;
  Liste<Label> LabelListe;
  Liste<Block> BlockListe;
  // Newest label of each name, valid while label_index_valid.
  LabelIndex label_index;
  bool label_index_valid = true;
  // Set while GetLange counts this macro, so a call of itself adds nothing.
  bool lange_in_progress = false;
};

/// Every macro of the source, MAIN first.
extern Liste<Makro> makros;

/// The macro of that name in makros, or null (the probe search of the list).
Makro* FindMakro(const char* name);

/// The macro of that name; error 201 when there is none, as indexing the
/// list at a failed search's index would be.
Makro& MakroNamed(const char* name);

/// Drops FindMakro's name index; call it after emptying makros.
void ForgetMakroIndex();
