#include "model/block.h"

#include <cstring>

#include "model/block_kind.h"

namespace {

// The kinds that every source uses again and again point to their static
// texts; only the kinds of calls, which name a macro, are stored.
void SetKind(TextField<kArtWidth>& field, const char* art) {
  const char* constant = art ? KindConstant(art) : nullptr;
  if (constant) {
    field.SetConstant(constant);
  } else {
    field.Set(art);
  }
}

}  // namespace

Block::Block(long adresse, long lange, const char* art)
    : Adresse(static_cast<std::int32_t>(adresse)), Lange(static_cast<std::int32_t>(lange)) {
  SetKind(Art, art);
}

int Block::AppendProgZeile(ProgZeile line) {
  // A block whose length follows its lines keeps following them; a reserve
  // block keeps the size it was given.
  if (Lange == ProgZeileListe.anzahl) ++Lange;
  return ProgZeileListe.Append(line);
}

int Block::ReplaceProgZeile(ProgZeile line, int i, int w) {
  ProgZeile& stored = ProgZeileListe[i];
  switch (w) {
    case 1:
      stored.SetHexCode(line.GetHexCode());
      break;
    case 2:
      stored.SetCode(line.GetCode());
      break;
    case 3:
      stored.AppendRem(line.GetRem());
      break;
    case 4:
      stored.SetLabel(line.GetLabel());
      break;
    case 5:
      stored.SetUbersetzt(line.GetUbersetzt() == 1 ? 1 : 0);
      return i;
    default:
      return -1;
  }
  stored.ClearUbersetzt();
  return i;
}

int Block::EraseProgZeile(int i) { return ProgZeileListe.Erase(i); }

void Block::SetProgZeileListe(Liste<ProgZeile> lines) { ProgZeileListe = lines; }

long Block::SetLange(long lange) { return Lange = static_cast<std::int32_t>(lange); }

long Block::SetAdresse(long adresse) { return Adresse = static_cast<std::int32_t>(adresse); }

const char* Block::SetArt(const char* art) {
  SetKind(Art, art);
  return Art.Get();
}

int Block::GetUbersetzt() {
  int count = ProgZeileListe.anzahl;
  int n = Lange < count ? Lange : count;
  for (int i = 0; i < n; ++i)
    if (!ProgZeileListe[i].GetUbersetzt()) return 0;
  return 1;
}

int Block::operator==(const Block& other) const {
  return std::strcmp(Art.Get(), other.Art.Get()) == 0 && Adresse == other.Adresse && Lange == other.Lange &&
         ProgZeileListe == other.ProgZeileListe;
}

std::ostream& operator<<(std::ostream& out, const Block& block) { return out << block.GetArt(); }
