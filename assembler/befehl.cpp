#include "befehl.h"

#include <cctype>
#include <string>
#include <strings.h>
#include <unordered_map>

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

// Argument descriptors: kind in bits 0-3, immediate width in bits 4-5,
// signed in bit 6, relative in bit 7.
constexpr int kRegRs1 = 7;      // register into bits 25..21
constexpr int kRegRdImm = 8;    // register into bits 20..16
constexpr int kRegRdReg = 9;    // register into bits 15..11
constexpr int kImm16 = 0x55;    // signed 16-bit immediate
constexpr int kBranch16 = 0xD5; // signed 16-bit distance to a jump target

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
    {"ADD", register_form(dlx::kFnAdd), 3, kRegRdReg, kRegRs1, kRegRdImm},
    {"SUB", register_form(dlx::kFnSub), 3, kRegRdReg, kRegRs1, kRegRdImm},
    {"AND", register_form(dlx::kFnAnd), 3, kRegRdReg, kRegRs1, kRegRdImm},
    {"OR", register_form(dlx::kFnOr), 3, kRegRdReg, kRegRs1, kRegRdImm},
    {"XOR", register_form(dlx::kFnXor), 3, kRegRdReg, kRegRs1, kRegRdImm},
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

// Upper-cased mnemonic to its row in befehl_liste. Rows live in list nodes,
// which never move, so the pointers stay valid while the list keeps its rows;
// the index is rebuilt whenever the row count changed.
struct BefehlIndex {
  std::unordered_map<std::string, const Befehl*> by_name;
  int built_for = -1;
};

BefehlIndex& TheBefehlIndex() {
  static BefehlIndex index;
  return index;
}

// The key a name has under case-insensitive comparison, cut like a probe.
std::string UpperKey(const char* name) {
  std::string key;
  for (std::size_t n = 0; name && name[n] && n < kNameWidth; ++n)
    key += static_cast<char>(std::toupper(static_cast<unsigned char>(name[n])));
  return key;
}

void RebuildBefehlIndex() {
  BefehlIndex& index = TheBefehlIndex();
  index.by_name.clear();
  for (int i = 0; i < befehl_liste.anzahl; ++i) {
    const Befehl& row = befehl_liste[i];
    index.by_name.emplace(UpperKey(row.GetName()), &row);  // the first row wins, as in Search
  }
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
  if (index.built_for != befehl_liste.anzahl) RebuildBefehlIndex();
  auto found = index.by_name.find(UpperKey(name));
  return found == index.by_name.end() ? nullptr : found->second;
}
