#include "model/befehl.h"

#include <strings.h>

#include <cstddef>
#include <cstdint>

#include "dlx.h"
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

constexpr int kRegRs1 = kFieldRs1;
constexpr int kRegRdImm = kFieldRdImmRs2;  // rd of the immediate form
constexpr int kRegRs2 = kFieldRdImmRs2;    // rs2 of the register form
constexpr int kRegRdReg = kFieldRdReg;
constexpr int kImm16 = kFieldImmediate | kArgSize16 | kArgSigned;
constexpr int kBranch16 = kImm16 | kArgRelative;  // distance to a jump target

struct Row {
  const char* name;
  dlx::Word code;
  int count;
  int p0, p1, p2;
};

using dlx::immediate_form;
using dlx::register_form;

// In the order the rows are added; each goes in at index 0, so the list ends
// up in the reverse order.
const Row kRows[] = {
    {"LW", immediate_form(dlx::kOpLw), 3, kRegRdImm, kRegRs1, kImm16},
    {"SW", immediate_form(dlx::kOpSw), 3, kRegRdImm, kRegRs1, kImm16},
    {"ADDI", immediate_form(dlx::kOpAddi), 3, kRegRdImm, kRegRs1, kImm16},
    {"SLLI", register_form(dlx::kFnSlli, 0, 0, 0, dlx::kShiftByOne), 2, kRegRdReg, kRegRs1, 0},
    {"SRLI", register_form(dlx::kFnSrli, 0, 0, 0, dlx::kShiftByOne), 2, kRegRdReg, kRegRs1, 0},
    {"ADD", register_form(dlx::kFnAdd), 3, kRegRdReg, kRegRs1, kRegRs2},
    {"SUB", register_form(dlx::kFnSub), 3, kRegRdReg, kRegRs1, kRegRs2},
    {"AND", register_form(dlx::kFnAnd), 3, kRegRdReg, kRegRs1, kRegRs2},
    {"OR", register_form(dlx::kFnOr), 3, kRegRdReg, kRegRs1, kRegRs2},
    {"XOR", register_form(dlx::kFnXor), 3, kRegRdReg, kRegRs1, kRegRs2},
    {"SGTI", immediate_form(dlx::kOpSgti), 3, kRegRdImm, kRegRs1, kImm16},
    {"SEQI", immediate_form(dlx::kOpSeqi), 3, kRegRdImm, kRegRs1, kImm16},
    {"SGEI", immediate_form(dlx::kOpSgei), 3, kRegRdImm, kRegRs1, kImm16},
    {"SLTI", immediate_form(dlx::kOpSlti), 3, kRegRdImm, kRegRs1, kImm16},
    {"SNEI", immediate_form(dlx::kOpSnei), 3, kRegRdImm, kRegRs1, kImm16},
    {"SLEI", immediate_form(dlx::kOpSlei), 3, kRegRdImm, kRegRs1, kImm16},
    {"BEQZ", immediate_form(dlx::kOpBeqz), 2, kRegRs1, kBranch16, 0},
    {"BNEZ", immediate_form(dlx::kOpBnez), 2, kRegRs1, kBranch16, 0},
    {"JR", immediate_form(dlx::kOpJr), 1, kRegRs1, 0, 0},
    {"JALR", immediate_form(dlx::kOpJalr), 1, kRegRs1, 0, 0},
    {"MOVE", immediate_form(dlx::kOpAddi), 2, kRegRdImm, kRegRs1, 0},  // ADDI with immediate 0
    {"NOP", immediate_form(dlx::kOpAddi), 0, 0, 0, 0},                 // ADDI R0 R0 0
};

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
  for (const Row& row : kRows)
    befehl_liste.Insert(Befehl(row.name, row.code, row.count, row.p0, row.p1, row.p2, 0, 0, 0, 0, 0),
                        0);
  RebuildBefehlIndex();
  return 1;
}

const Befehl* FindBefehl(const char* name) {
  BefehlIndex& index = TheBefehlIndex();
  if (index.built_for != befehl_liste.anzahl || !index.by_name.Follows(befehl_liste))
    RebuildBefehlIndex();
  return index.by_name.Find(name);
}
