// Befehl: one row of the instruction table: mnemonic, base code, argument
// count and one descriptor per argument (kind, size, signed, relative).
#pragma once

#include <cstdint>
#include <ostream>

#include "liste.h"
#include "textfield.h"

constexpr int kMaxBefehlParams = 8;

class Befehl {
 public:
  Befehl(const char* name, unsigned long hexcode, int parazahl, int p0, int p1, int p2, int p3,
         int p4, int p5, int p6, int p7);
  Befehl(const Befehl& other) = default;
  Befehl& operator=(const Befehl& other) = default;

  const char* GetName() const { return Name; }
  unsigned long GetHexCode() const { return HexCode; }
  int GetParaZahl() const { return ParaZahl; }
  int GetArt(int i) const { return Para[i] & 0xF; }
  int GetSize(int i) const { return Para[i] & 0x30; }
  int GetSigned(int i) const { return (Para[i] >> 6) & 1; }
  int GetRelativ(int i) const { return (Para[i] >> 7) & 1; }

  /// Equal names, ignoring letter case.
  int operator==(const Befehl& other) const;
  int operator==(const char* name) const;
  friend std::ostream& operator<<(std::ostream& out, const Befehl& befehl);

 private:
  char Name[kNameWidth + 1];
  std::uint32_t HexCode;
  int ParaZahl;
  int Para[kMaxBefehlParams];
};

/// The instruction table, filled once by DefineCommands.
extern Liste<Befehl> befehl_liste;

/// Inserts the 22 rows into befehl_liste, each at index 0; returns 1.
int DefineCommands();

/// The row of that mnemonic (any letter case) in befehl_liste, or null.
const Befehl* FindBefehl(const char* name);
