#include "model/befehl.h"

#include <strings.h>

#include <cstddef>
#include <cstdint>

#include "dlx.h"
#include "instruction_table.h"
#include "model/name_index.h"

Liste<Befehl> befehl_liste;

Befehl::Befehl(const char* name, unsigned long hexcode, int parazahl, int p0, int p1, int p2,
               int p3, int p4, int p5, int p6, int p7)
    : HexCode(static_cast<std::uint32_t>(hexcode)),
      ParaZahl(parazahl),
      Para{p0, p1, p2, p3, p4, p5, p6, p7} {
  CopyText(Name, kNameWidth, name);
}

int Befehl::operator==(const Befehl& other) const { return strcasecmp(Name, other.Name) == 0; }

int Befehl::operator==(const char* name) const {
  return strcasecmp(Name, name ? name : "") == 0;
}

std::ostream& operator<<(std::ostream& out, const Befehl& befehl) {
  return out << befehl.Name << ' ' << static_cast<unsigned long>(befehl.HexCode) << ' '
             << befehl.ParaZahl;
}

namespace {

constexpr int kImm16 = kFieldImmediate | kArgSize16 | kArgSigned;
constexpr int kBranch16 = kImm16 | kArgRelative;  // distance to a jump target

// The argument descriptor of an operand of the shared table: the register
// field it fills, or a 16-bit value.
constexpr int DescriptorOf(dlx::Form form, dlx::Operand operand) {
  switch (operand) {
    case dlx::Operand::kRd: return form == dlx::Form::kImmediate ? kFieldRdImmRs2 : kFieldRdReg;
    case dlx::Operand::kRs:
    case dlx::Operand::kRs1: return kFieldRs1;
    case dlx::Operand::kRs2: return kFieldRdImmRs2;
    case dlx::Operand::kImm: return kImm16;
    case dlx::Operand::kTarget: return kBranch16;
    case dlx::Operand::kNone: break;
  }
  return 0;
}

Befehl RowOf(const dlx::Instruction& row) {
  int para[dlx::kMaxOperands];
  for (int i = 0; i < dlx::kMaxOperands; ++i) para[i] = DescriptorOf(row.form, row.operands[i]);
  return Befehl(row.mnemonic, dlx::BaseCode(row), dlx::OperandCount(row), para[0], para[1], para[2],
                0, 0, 0, 0, 0);
}

// Mnemonics compare without regard to case, as far as a name field keeps
// them, the way the C locale's strcasecmp does. Every statement looks one
// up, so a name that fits into a hash (eight characters on a 64-bit host,
// four on a 32-bit one) hashes to its letters, folded to upper case and
// packed into one word: equal hashes then mean equal names, and no text is
// compared. Longer names all hash to 0 and are compared.
constexpr std::size_t kPackedName = sizeof(std::size_t);

inline unsigned char FoldCase(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - 'a' + 'A') : u;
}

struct BefehlNames {
  static std::size_t Hash(const char* name) {
    std::size_t key = 0;
    for (std::size_t n = 0; name[n]; ++n) {
      if (n == kPackedName) return 0;
      key = key << 8 | FoldCase(name[n]);
    }
    return key;
  }
  static bool HashIsName(std::size_t hash) { return hash != 0; }
  static bool Same(const Befehl& row, const char* name) {
    return strncasecmp(row.GetName(), name, kNameWidth) == 0;
  }
  static const char* Of(const Befehl& row) { return row.GetName(); }
};

// Mnemonic to its row in befehl_liste, rebuilt whenever the table changed.
struct BefehlIndex {
  NameIndex<const Befehl, BefehlNames> by_name;
  int built_for = -1;  // the row count it was built for
};

BefehlIndex& TheBefehlIndex() {
  static BefehlIndex index;
  return index;
}

void RebuildBefehlIndex() {
  BefehlIndex& index = TheBefehlIndex();
  index.by_name.StartFor(befehl_liste);
  index.by_name.Reserve(static_cast<std::size_t>(befehl_liste.anzahl));
  for (int i = 0; i < befehl_liste.anzahl; ++i)
    index.by_name.Put(&befehl_liste[i], false);  // the first row wins, as in Search
  index.built_for = befehl_liste.anzahl;
}

}  // namespace

int DefineCommands() {
  // In the order of the shared table; each row goes in at index 0, so the
  // list ends up in the reverse order.
  for (const dlx::Instruction& row : dlx::kInstructions) befehl_liste.Insert(RowOf(row), 0);
  RebuildBefehlIndex();
  return 1;
}

const Befehl* FindBefehl(const char* name) {
  BefehlIndex& index = TheBefehlIndex();
  if (index.built_for != befehl_liste.anzahl || !index.by_name.Follows(befehl_liste))
    RebuildBefehlIndex();
  return index.by_name.Find(name);
}
