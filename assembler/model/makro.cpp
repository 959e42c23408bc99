#include "model/makro.h"

#include <cstring>

Liste<Makro> makros;


Makro::Makro(const char* name, int parazahl) : ParaZahl(parazahl) {
  CopyText(Name, kNameWidth, name);
}

// The index points into the other macro's lists, so a copy rebuilds its own.
Makro::Makro(const Makro& other)
    : ParaZahl(other.ParaZahl),
      LabelListe(other.LabelListe),
      BlockListe(other.BlockListe),
      label_index_valid(false) {
  std::memcpy(Name, other.Name, sizeof Name);
}

Makro& Makro::operator=(const Makro& other) {
  if (this == &other) return *this;
  std::memcpy(Name, other.Name, sizeof Name);
  ParaZahl = other.ParaZahl;
  LabelListe = other.LabelListe;
  BlockListe = other.BlockListe;
  InvalidateLabelIndex();
  return *this;
}

int Makro::InsertLabel(const Label& label, int index) {
  int result = LabelListe.Insert(label, index);
  if (result < 0) return result;
  if (index == 0 && label_index_valid)
    label_index.Put(&LabelListe[0], true);  // the newest label of a name wins
  else
    InvalidateLabelIndex();
  return result;
}

int Makro::InsertBlock(const Block& block, int index) { return BlockListe.Insert(block, index); }

int Makro::AppendBlock(const Block& block) { return BlockListe.Append(block); }

int Makro::EraseLabel(int index) {
  int result = LabelListe.Erase(index);
  if (result) InvalidateLabelIndex();
  return result;
}

int Makro::EraseBlock(int index) { return BlockListe.Erase(index); }

int Makro::SearchLabel(const Label& probe) { return LabelListe.Search(probe); }

int Makro::SearchBlock(const Block& probe) { return BlockListe.Search(probe); }

const Label* Makro::FindLabel(const char* name) {
  if (!label_index_valid || !label_index.Follows(LabelListe)) RebuildLabelIndex();
  return label_index.Find(name);
}

void Makro::RebuildLabelIndex() {
  label_index.StartFor(LabelListe);
  label_index.Reserve(static_cast<std::size_t>(LabelListe.anzahl));
  for (int i = 0; i < LabelListe.anzahl; ++i)
    label_index.Put(&LabelListe[i], false);  // keeps the first, the newest
  label_index_valid = true;
}

void Makro::InvalidateLabelIndex() {
  label_index_valid = false;
  label_index.Clear();
}

Liste<Label>& Makro::GetLabelListe() {
  InvalidateLabelIndex();
  return LabelListe;
}

void Makro::SetLabelListe(Liste<Label> labels) {
  LabelListe = labels;
  InvalidateLabelIndex();
}

void Makro::SetBlockListe(Liste<Block> blocks) { BlockListe = blocks; }

int Makro::SetParaZahl(int parazahl) { return ParaZahl = parazahl; }

long Makro::GetLange() {
  // A macro that calls itself would never finish counting; the lexer rejects
  // such sources, and this guard keeps the count finite for any model: a
  // call back into a macro still being counted adds nothing.
  if (lange_in_progress) return 0;
  lange_in_progress = true;
  long lange = 0;
  for (int i = 0; i < BlockListe.anzahl; ++i) {
    Block& block = BlockListe[i];
    switch (ClassifyKind(block.GetArt())) {
      case BlockKind::kReserve:
        lange += block.GetLange();
        break;
      case BlockKind::kRemark:
        break;  // comments and constants occupy no word
      case BlockKind::kCall:
        lange += MakroNamed(CalledMakroName(block.GetArt())).GetLange();
        break;
      default:
        lange += block.GetProgZeileListe().anzahl;
    }
  }
  lange_in_progress = false;
  return lange;
}

int Makro::GetUbersetzt() {
  for (int i = 0; i < BlockListe.anzahl; ++i)
    if (!BlockListe[i].GetUbersetzt()) return 0;
  return 1;
}

int Makro::operator==(const Makro& other) const { return std::strcmp(Name, other.Name) == 0; }

int Makro::operator==(const char* name) const { return std::strcmp(Name, name ? name : "") == 0; }

std::ostream& operator<<(std::ostream& out, const Makro& makro) { return out << makro.GetName(); }

namespace {

using MakroNames = CaseSensitiveNames<Makro>;

// Name index of makros. The list grows at its end while the source is read,
// so new elements are added to the index as they appear; a list that released
// a node is indexed anew.
struct MakroIndex {
  NameIndex<Makro, MakroNames> by_name;
  int indexed = 0;  // makros[0 .. indexed - 1] are in by_name
  // The last hit: translation asks for the same macro many times in a row.
  Makro* last = nullptr;

  void Forget() {
    by_name.StartFor(makros);
    indexed = 0;
    last = nullptr;
  }
  void CatchUp() {
    if (makros.anzahl < indexed || !by_name.Follows(makros)) Forget();
    for (; indexed < makros.anzahl; ++indexed) by_name.Put(&makros[indexed], false);
  }
};

MakroIndex& TheMakroIndex() {
  static MakroIndex index;
  return index;
}

}  // namespace

Makro* FindMakro(const char* name) {
  MakroIndex& index = TheMakroIndex();
  index.CatchUp();
  if (!name) name = "";
  if (!index.last || !MakroNames::Same(*index.last, name)) index.last = index.by_name.Find(name);
  return index.last;
}

Makro& MakroNamed(const char* name) {
  Makro* makro = FindMakro(name);
  if (!makro) verbose_error(kErrorWrongIndex, "NONE", -1);
  return *makro;
}

void ForgetMakroIndex() { TheMakroIndex().Forget(); }
