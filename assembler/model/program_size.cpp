/*
 * Adds up what one call of each macro contributes, as addresses (length) and as lines (weight),
 * and counts the main program's words against a limit. RecordMacroSizes sums a macro's blocks from
 * the stored sizes of its callees, so those must be recorded first. Entries are keyed by address,
 * so a stale one would be taken for a new macro placed there.
 */
#include "model/program_size.h"

#include <unordered_map>

#include "model/block_kind.h"
#include "diagnostics/global.h"
#include "diagnostics/message_numbers.h"

namespace {

struct Sizes {
  std::uint32_t length = 0;
  long weight = 1;
};

// Macros live in list nodes, which never move.
std::unordered_map<const Makro*, Sizes>& TheSizes() {
  static std::unordered_map<const Makro*, Sizes> sizes;
  return sizes;
}

long program_words = 0;

// Weights only matter up to the limit; kept there, they cannot overflow.
long Capped(long weight) { return weight > kMaxProgramWords ? kMaxProgramWords + 1 : weight; }

Sizes SizesOf(const Makro& makro) {
  auto found = TheSizes().find(&makro);
  return found == TheSizes().end() ? Sizes{} : found->second;
}

}  // namespace

void ForgetProgramSizes() {
  TheSizes().clear();
  program_words = 0;
}

// As Makro::GetLange counts, but with the sizes of the called macros looked
// up instead of counted again.
void RecordMacroSizes(Makro& makro) {
  Sizes sizes{0, 0};
  for (int i = 0; i < makro.LenghtBlockListe(); ++i) {
    Block& block = makro.GetBlock(i);
    const BlockKind kind = ClassifyKind(block.GetArt());
    const long lines = block.GetProgZeileListe().anzahl;
    if (kind == BlockKind::kCall) {
      const Makro* called = FindMakro(CalledMakroName(block.GetArt()));
      const Sizes callee = called ? SizesOf(*called) : Sizes{};
      sizes.length += callee.length;
      // Both operands are at most kMaxProgramWords + 1, so the sum fits even a 32-bit long.
      sizes.weight = Capped(sizes.weight + callee.weight);
      continue;
    }
    // A reserve block of 100 addresses held in one line adds 100 to the length but 1 to the
    // weight; a remark adds weight only.
    if (kind == BlockKind::kReserve)
      sizes.length += static_cast<std::uint32_t>(block.GetLange());
    else if (kind != BlockKind::kRemark)
      sizes.length += static_cast<std::uint32_t>(lines);
    sizes.weight = Capped(sizes.weight + lines);
  }
  if (sizes.weight < 1) sizes.weight = 1;
  TheSizes()[&makro] = sizes;
}

std::uint32_t MacroLength(const Makro& makro) { return SizesOf(makro).length; }

long MacroWeight(const Makro& makro) { return SizesOf(makro).weight; }

void GrowProgram(long words, long line) {
  program_words = Capped(program_words + words);
  if (program_words > kMaxProgramWords) verbose_error(kErrorProgramTooBig, "", line);
}
