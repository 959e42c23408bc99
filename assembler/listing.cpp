// The two listings for people: the label list of every macro and the dump
// of MAIN, line by line with address, word, label, code text and remark.
#include "listing.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "makro.h"

namespace {

constexpr char kMain[] = "MAIN";

// Label list: MAIN's labels plain, every other macro's qualified by its name.
constexpr char kMainLabelFormat[] = "0x%08lX %s\n";
constexpr char kMacroLabelFormat[] = "0x%08lX %s/%s\n";

// Dump, one format per block kind; the label is right-aligned in ten
// columns, the code text left-aligned in thirty.
constexpr char kDataFormat[] = "0x%08lX: 0x%08lX %10s%s DC 0x%08lX %s\n";
constexpr char kReserveFormat[] = "0x%08lX:            %10s%s DS 0x%08lX %s\n";
constexpr char kRemarkFormat[] = "                       %10s%s %s\n";
constexpr char kLineFormat[] = "0x%08lX: 0x%08lX %10s%s %-30s %s\n";

constexpr unsigned kModeBoth = 0;
constexpr unsigned kModeDump = 1;
constexpr unsigned kModeLabels = 2;

unsigned long Word(long value) { return static_cast<std::uint32_t>(value); }

void ShowLabels(std::FILE* out) {
  std::vector<const Label*> in_order;
  for (int m = 0; m < makros.anzahl; ++m) {
    Makro& makro = makros[m];
    // The list holds the newest label first; walk it forwards (one step per
    // label) and print it backwards, in the order of definition.
    in_order.clear();
    for (int i = 0; i < makro.LenghtLabelListe(); ++i) in_order.push_back(&makro.GetLabel(i));
    for (auto it = in_order.rbegin(); it != in_order.rend(); ++it) {
      unsigned long adresse = Word((*it)->GetAdresse());
      if (m == 0)
        std::fprintf(out, kMainLabelFormat, adresse, (*it)->GetName());
      else
        std::fprintf(out, kMacroLabelFormat, adresse, makro.GetName(), (*it)->GetName());
    }
  }
}

void ShowBlock(std::FILE* out, Block& block) {
  const char* art = block.GetArt();
  Liste<ProgZeile>& lines = block.GetProgZeileListe();
  for (int k = 0; k < lines.anzahl; ++k) {
    ProgZeile& line = lines[k];
    const char* separator = line.GetLabel()[0] ? ":" : " ";
    unsigned long adresse = Word(block.GetAdresse() + k);
    unsigned long word = static_cast<std::uint32_t>(line.GetHexCode());
    if (std::strcmp(art, "DC") == 0) {
      std::fprintf(out, kDataFormat, adresse, word, line.GetLabel(), separator, word,
                   line.GetRem());
    } else if (std::strcmp(art, "DS") == 0) {
      if (k > 0) break;  // the fill value line is not shown
      std::fprintf(out, kReserveFormat, adresse, line.GetLabel(), separator,
                   Word(block.GetLange()), line.GetRem());
    } else if (std::strcmp(art, "REM") == 0) {
      std::fprintf(out, kRemarkFormat, line.GetLabel(), separator, line.GetRem());
    } else {
      std::fprintf(out, kLineFormat, adresse, word, line.GetLabel(), separator, line.GetCode(),
                   line.GetRem());
    }
  }
}

void ShowDump(std::FILE* out) {
  for (int m = 0; m < makros.anzahl; ++m) {
    Makro& makro = makros[m];
    if (std::strcmp(makro.GetName(), kMain) != 0) continue;
    for (int b = 0; b < makro.LenghtBlockListe(); ++b) ShowBlock(out, makro.GetBlock(b));
  }
}

}  // namespace

int ShowMakros(FILE* out, int mode) {
  const unsigned which = static_cast<unsigned>(mode);
  if (which == kModeBoth || which == kModeLabels) ShowLabels(out);
  if (which == kModeBoth || which == kModeDump) ShowDump(out);
  return 1;
}
