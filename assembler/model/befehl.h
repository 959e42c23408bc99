// Befehl: one row of the instruction table: mnemonic, base code, argument
// count and one descriptor per argument (kind, size, signed, relative).
#pragma once

#include <cstdint>
#include <ostream>

#include "dlx.h"
#include "model/liste.h"
#include "model/textfield.h"

constexpr int kMaxBefehlParams = 8;

// An argument descriptor of the instruction table: the field the argument
// fills in bits 0-3, the immediate's width in bits 4-5, signed in bit 6,
// relative (a distance from the line's own address) in bit 7.
enum ArgField : int {
  kFieldImmediate = 5,  // a value into the immediate field
  kFieldRs1 = 7,        // a register into rs1 (bits 25..21) of either form
  kFieldRdImmRs2 = 8,   // a register into bits 20..16: rd of the immediate form, rs2 of the register form
  kFieldRdReg = 9,      // a register into rd of the register form (bits 15..11)
};
constexpr int kArgSize16 = 0x10;
constexpr int kArgSize24 = 0x20;
constexpr int kArgSigned = 0x40;
constexpr int kArgRelative = 0x80;

/// Where a register field of that kind starts in the word, or -1 for a kind
/// that is no register field.
constexpr int RegisterFieldShift(int field) {
  return field == kFieldRs1        ? static_cast<int>(dlx::kRs1Shift)
         : field == kFieldRdImmRs2 ? static_cast<int>(dlx::kRdImmShift)
         : field == kFieldRdReg    ? static_cast<int>(dlx::kRdRegShift)
                                   : -1;
}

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
  int GetSize(int i) const { return Para[i] & (kArgSize16 | kArgSize24); }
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

/// Inserts the rows of the shared instruction table into befehl_liste, each
/// at index 0; returns 1.
int DefineCommands();

/// The row of that mnemonic (any letter case) in befehl_liste, or null.
const Befehl* FindBefehl(const char* name);
