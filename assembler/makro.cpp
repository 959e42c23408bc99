#include "makro.h"

#include <cstring>

Liste<Makro> makros;

namespace {

constexpr char kCallPrefix[] = "Makro: ";
constexpr std::size_t kCallPrefixLength = sizeof kCallPrefix - 1;

}  // namespace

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
    label_index[label.GetName()] = &LabelListe[0];  // the newest label of a name wins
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
  if (!label_index_valid) RebuildLabelIndex();
  // Cut the name as a probe label would, so both lookups agree.
  char key[kNameWidth + 1];
  CopyText(key, kNameWidth, name);
  auto found = label_index.find(key);
  return found == label_index.end() ? nullptr : found->second;
}

void Makro::RebuildLabelIndex() {
  label_index.clear();
  label_index.reserve(static_cast<std::size_t>(LabelListe.anzahl));
  for (int i = 0; i < LabelListe.anzahl; ++i) {
    const Label& label = LabelListe[i];
    label_index.emplace(label.GetName(), &label);  // keeps the first, the newest
  }
  label_index_valid = true;
}

void Makro::InvalidateLabelIndex() {
  label_index_valid = false;
  label_index.clear();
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
    const char* art = block.GetArt();
    if (std::strcmp(art, "DS") == 0) {
      lange += block.GetLange();
    } else if (std::strcmp(art, "REM") == 0) {
      // comments and constants occupy no word
    } else if (std::strncmp(art, kCallPrefix, kCallPrefixLength) == 0) {
      Makro* called = FindMakro(art + kCallPrefixLength);
      if (!called) verbose_error(kErrorWrongIndex, "NONE", -1);  // as indexing a failed search
      lange += called->GetLange();
    } else {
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

// Name index of makros. The list only grows (macros are never removed), so
// the index is rebuilt whenever its length changed; a hit is still checked
// against the stored name and falls back to the list search when it differs.
struct MakroIndex {
  std::unordered_map<std::string, Makro*> by_name;
  int built_for = -1;
};

MakroIndex& TheMakroIndex() {
  static MakroIndex index;
  return index;
}

Makro* SearchMakros(const char* key) {
  int found = makros.Search(Makro(key, 0));
  return found < 0 ? nullptr : &makros[found];
}

}  // namespace

Makro* FindMakro(const char* name) {
  char key[kNameWidth + 1];
  CopyText(key, kNameWidth, name);  // as the probe macro would cut it
  MakroIndex& index = TheMakroIndex();
  if (index.built_for != makros.anzahl) {
    index.by_name.clear();
    for (int i = 0; i < makros.anzahl; ++i) index.by_name.emplace(makros[i].GetName(), &makros[i]);
    index.built_for = makros.anzahl;
  }
  auto hit = index.by_name.find(key);
  if (hit == index.by_name.end()) return nullptr;
  if (std::strcmp(hit->second->GetName(), key) == 0) return hit->second;
  index.built_for = -1;  // an element was replaced in place: rebuild next time
  return SearchMakros(key);
}
