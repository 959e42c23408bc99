#include "befehl.h"

#include <strings.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dlx.h"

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

// Mnemonic to its row in befehl_liste. A name of up to eight characters is
// packed, upper-cased, into one 64-bit key of an open-addressing table; a
// longer word can only equal a longer name and is looked up by the list
// search. Rows live in list nodes, which never move, so the pointers stay
// valid while the list keeps its rows; the table is rebuilt whenever the row
// count changed.
constexpr std::size_t kShortName = 8;

struct BefehlIndex {
  struct Slot {
    std::uint64_t key = 0;  // 0: empty (no name packs to 0)
    const Befehl* row = nullptr;
  };
  std::vector<Slot> slots;
  int built_for = -1;
};

BefehlIndex& TheBefehlIndex() {
  static BefehlIndex index;
  return index;
}

// The packed upper-case key of a short name, or 0 for an empty or long one.
// Letter case is folded as the C locale's case-insensitive compare does.
std::uint64_t PackName(const char* name) {
  std::uint64_t key = 0;
  std::size_t n = 0;
  for (; name && name[n]; ++n) {
    if (n == kShortName) return 0;
    unsigned char c = static_cast<unsigned char>(name[n]);
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    key = key << 8 | c;
  }
  return key;
}

std::size_t SlotOf(const BefehlIndex& index, std::uint64_t key) {
  std::size_t mask = index.slots.size() - 1;
  std::size_t slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 40) & mask;
  while (index.slots[slot].row && index.slots[slot].key != key) slot = (slot + 1) & mask;
  return slot;
}

void RebuildBefehlIndex() {
  BefehlIndex& index = TheBefehlIndex();
  std::size_t size = 64;
  while (size < 2 * static_cast<std::size_t>(befehl_liste.anzahl)) size *= 2;
  index.slots.assign(size, BefehlIndex::Slot());
  for (int i = 0; i < befehl_liste.anzahl; ++i) {
    const Befehl& row = befehl_liste[i];
    std::uint64_t key = PackName(row.GetName());
    if (!key) continue;  // long names are found by the list search
    BefehlIndex::Slot& slot = index.slots[SlotOf(index, key)];
    if (!slot.row) slot = {key, &row};  // the first row wins, as in Search
  }
  index.built_for = befehl_liste.anzahl;
}

const Befehl* SearchBefehle(const char* name) {
  int found = befehl_liste.Search(Befehl(name, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
  return found < 0 ? nullptr : &befehl_liste[found];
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
  if (index.built_for != befehl_liste.anzahl) RebuildBefehlIndex();
  std::uint64_t key = PackName(name);
  if (key) return index.slots[SlotOf(index, key)].row;
  return SearchBefehle(name);
}
