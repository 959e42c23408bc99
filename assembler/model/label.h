// Label: a name with the address it stands for (a constant's value for a
// constant), kept in the label list of the macro that defines it.
#pragma once

#include <cstdint>
#include <ostream>

#include "model/textfield.h"

class Label {
 public:
  Label(const long& adresse, const char* name, int lokal);
  /// A probe for a lookup by name: address and flag 0.
  explicit Label(const char* name);
  Label(const Label& other) = default;
  Label& operator=(const Label& other) = default;

  const char* GetName() const { return Name; }
  long GetAdresse() const { return Adresse; }
  long SetAdresse(const long& adresse);
  int SetLokal(int lokal);
  int GetLokal() const { return Lokal; }

  /// Equal names, case-sensitive; the address takes no part.
  int operator==(const Label& other) const;

  friend std::ostream& operator<<(std::ostream& out, const Label& label);

 private:
  std::int32_t Adresse;
  char Name[kNameWidth + 1];
  int Lokal;
};
