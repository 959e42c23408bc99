/*
 * Keeps a label's name and 32-bit address, and compares by name alone so that a name-only probe
 * works in Liste::Search.
 */
#include "model/label.h"

#include <cstring>

Label::Label(const long& adresse, const char* name, int lokal)
    : Adresse(static_cast<std::int32_t>(adresse)), Lokal(lokal) {
  CopyText(Name, kNameWidth, name);
}

Label::Label(const char* name) : Adresse(0), Lokal(0) { CopyText(Name, kNameWidth, name); }

long Label::SetAdresse(const long& adresse) {
  Adresse = static_cast<std::int32_t>(adresse);
  // Returns the stored value, so an address outside 32 bits comes back narrowed.
  return Adresse;
}

int Label::SetLokal(int lokal) { return Lokal = lokal; }

int Label::operator==(const Label& other) const { return std::strcmp(Name, other.Name) == 0; }

std::ostream& operator<<(std::ostream& out, const Label& label) {
  return out << label.GetAdresse() << ' ' << label.Name;
}
