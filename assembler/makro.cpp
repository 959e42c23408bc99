#include "makro.h"

#include <cstring>
#include <string>
#include <unordered_map>

Liste<Makro> makros;

namespace {

constexpr std::size_t kFirstIndexSize = 16;

// FNV-1a over the name as a probe label would keep it.
std::size_t HashName(const char* name) {
  std::size_t hash = 14695981039346656037ull;
  for (std::size_t n = 0; n < kNameWidth && name[n]; ++n) {
    hash ^= static_cast<unsigned char>(name[n]);
    hash *= 1099511628211ull;
  }
  return hash;
}

bool SameName(const Label* label, const char* name) {
  return std::strncmp(label->GetName(), name, kNameWidth) == 0;
}

}  // namespace

void LabelIndex::Clear() {
  slots_.clear();
  used_ = 0;
}

void LabelIndex::Reserve(std::size_t count) {
  std::size_t size = kFirstIndexSize;
  while (size < 2 * count) size *= 2;
  if (size <= slots_.size()) return;
  std::vector<Slot> old(size);
  old.swap(slots_);
  for (const Slot& entry : old)
    if (entry.label) slots_[SlotOf(entry.label->GetName(), entry.hash)] = entry;
}

// The slot holding that name, or the empty slot where it would go. The
// stored hash spares most name comparisons.
std::size_t LabelIndex::SlotOf(const char* name, std::size_t hash) const {
  std::size_t mask = slots_.size() - 1;
  std::size_t slot = hash & mask;
  while (slots_[slot].label &&
         (slots_[slot].hash != hash || !SameName(slots_[slot].label, name)))
    slot = (slot + 1) & mask;
  return slot;
}

const Label* LabelIndex::Find(const char* name) const {
  if (slots_.empty()) return nullptr;
  if (!name) name = "";
  return slots_[SlotOf(name, HashName(name))].label;
}

void LabelIndex::Put(const Label* label, bool replace) {
  if (2 * (used_ + 1) > slots_.size()) Grow();
  std::size_t hash = HashName(label->GetName());
  Slot& slot = slots_[SlotOf(label->GetName(), hash)];
  if (!slot.label) {
    slot = {hash, label};
    ++used_;
  } else if (replace) {
    slot.label = label;
  }
}

void LabelIndex::Grow() { Reserve(slots_.empty() ? 1 : slots_.size()); }  // doubles the size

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
  if (!label_index_valid) RebuildLabelIndex();
  return label_index.Find(name);
}

void Makro::RebuildLabelIndex() {
  label_index.Clear();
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

// Name index of makros. The list only grows at its end (macros are never
// removed), so new elements are added to the index as they appear; a hit is
// still checked against the stored name and falls back to the list search
// when it differs.
struct MakroIndex {
  std::unordered_map<std::string, Makro*> by_name;
  int indexed = 0;  // makros[0 .. indexed - 1] are in by_name
  // The last hit: translation asks for the same macro many times in a row.
  Makro* last = nullptr;

  void Forget() {
    by_name.clear();
    indexed = 0;
    last = nullptr;
  }
  void CatchUp() {
    if (makros.anzahl < indexed) Forget();
    for (; indexed < makros.anzahl; ++indexed)
      by_name.emplace(makros[indexed].GetName(), &makros[indexed]);
  }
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
  MakroIndex& index = TheMakroIndex();
  index.CatchUp();
  // The last hit again, compared with the name as the probe would cut it.
  if (index.last && std::strncmp(index.last->GetName(), name ? name : "", kNameWidth) == 0)
    return index.last;
  char key[kNameWidth + 1];
  CopyText(key, kNameWidth, name);  // as the probe macro would cut it
  auto hit = index.by_name.find(key);
  if (hit == index.by_name.end()) return nullptr;
  if (std::strcmp(hit->second->GetName(), key) == 0) return index.last = hit->second;
  index.Forget();  // an element was replaced in place: index it anew
  return SearchMakros(key);
}

Makro& MakroNamed(const char* name) {
  Makro* makro = FindMakro(name);
  if (!makro) verbose_error(kErrorWrongIndex, "NONE", -1);
  return *makro;
}

void ForgetMakroIndex() { TheMakroIndex().Forget(); }
