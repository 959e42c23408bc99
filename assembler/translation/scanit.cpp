// Translation of the program model into machine words: one line at a time
// (TranslateLine), one block at a time (TranslateBlock) and one macro at a
// time (TranslateMakro); the expansion of macro calls is in expansion.cpp.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "model/befehl.h"
#include "diagnostics/global.h"
#include "diagnostics/located.h"
#include "diagnostics/messages.h"
#include "diagnostics/run_end.h"
#include "translation/scanit.h"
#include "translation/translation_parts.h"
#include "translation/white_space.h"
#include "diagnostics/source_place.h"

namespace {

constexpr std::size_t kWordLength = kArgWidth - 1;  // an argument word keeps 29 characters
constexpr std::size_t kCodeLength = kTextWidth - 1;  // a rebuilt code text keeps 79

bool IsMain(const Makro& makro) { return IsMainName(makro.GetName()); }

// A line's diagnostics name its statement and the calls that brought it in,
// which a copied block records before any of its lines is encoded.
DiagnosticPlace LinePlace(const ProgZeile& line, const Block& block) {
  return DiagnosticPlace{line.GetOrigin(), block.GetExpansion()};
}

// ---- Warnings about cut values ----------------------------------------------

// A 16-bit field keeps a value that reads the same as a signed or as an
// unsigned number; anything else loses bits.
bool FitsSixteenBits(unsigned long value) {
  const std::uint32_t word = static_cast<std::uint32_t>(value);
  return word <= 0xFFFFu || word >= 0xFFFF8000u;
}

bool FitsSignedSixteenBits(std::int32_t distance) { return distance >= -32768 && distance <= 32767; }

void WarnIfValueCut(const ProgZeile& line, const char* slot, unsigned long value,
                    unsigned long mask) {
  if (!warning || mask != dlx::kImmMask || FitsSixteenBits(value)) return;
  verbose_warn_value(kWarningValueCut, slot, line.GetOrigin().count,
                     static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
}

// A value of 32768 .. 65535 fits the 16 bits but reads back negative from a
// field that the processor sign-extends (an immediate, an offset): 40000
// comes back as -25536.
bool ReadsBackNegative(unsigned long value) {
  const std::uint32_t word = static_cast<std::uint32_t>(value);
  return word >= 0x8000u && word <= 0xFFFFu;
}

// `sign_extended`: the processor reads the field as a signed number, as it
// does every branch distance.
void WarnIfSignExtended(const ProgZeile& line, const char* slot, unsigned long value,
                        unsigned long mask, bool sign_extended) {
  if (!warning || mask != dlx::kImmMask || !sign_extended || !ReadsBackNegative(value)) return;
  verbose_warn_value(kWarningSignExtended, slot, line.GetOrigin().count,
                     static_cast<long>(static_cast<std::uint32_t>(value)));
}

void WarnIfDistanceCut(const ProgZeile& line, const char* label, std::uint32_t distance,
                       unsigned long mask) {
  const std::int32_t signed_distance = static_cast<std::int32_t>(distance);
  if (!warning || mask != dlx::kImmMask || FitsSignedSixteenBits(signed_distance)) return;
  verbose_warn_value(kWarningDistanceCut, label, line.GetOrigin().count, signed_distance);
}

// ---- Line encoding --------------------------------------------------------

// The working copy of one line: its mnemonic and eight argument slots.
struct SplitLine {
  char mnemonic[kTextWidth + 1];
  char slot[kParams][kArgWidth];
};

void Split(const char* code, SplitLine* out) {
  while (IsSpace(*code)) ++code;
  std::size_t n = 0;
  for (; *code && !IsSpace(*code); ++code)
    if (n < kCodeLength) out->mnemonic[n++] = *code;
  out->mnemonic[n] = '\0';
  SplitWords(code, out->slot, kParams);
}

// Whole-slot replacement of "$1" .. "$8", in order, so a later comparison
// sees what an earlier one put in.
void Substitute(char* slot, const Params& params) {
  static const char* const kNames[kParams] = {"$1", "$2", "$3", "$4", "$5", "$6", "$7", "$8"};
  if (slot[0] != '$') return;  // none of the names can match
  for (int j = 0; j < kParams; ++j)
    if (std::strcmp(slot, kNames[j]) == 0) CopyText(slot, kWordLength, params.text[j]);
}

unsigned long ImmediateMask(int size) {
  if (size & kArgSize16) return dlx::kImmMask;
  if (size & kArgSize24) return 0x00FFFFFFul;
  return 0xFFFFFFFFul;
}

// Evaluates one slot by its descriptor kind: the value already shifted into
// its field, and the field's mask. Returns whether the slot was accepted.
bool Evaluate(const char* slot, int kind, const char* makro, const Befehl& befehl, int k,
              unsigned long* value, unsigned long* mask) {
  unsigned long raw = 0;
  if (kind == kFieldImmediate) {
    *mask = ImmediateMask(befehl.GetSize(k));
    int ok = TranslateArgs(slot, kArgValue, &raw, makro);
    *value = raw;
    return ok != 0;
  }
  const int shift = RegisterFieldShift(kind);
  if (shift < 0) verbose_error(kErrorArgumentType, "NONE", kind);
  *mask = static_cast<unsigned long>(dlx::kRegMask) << shift;
  // Registers name no label, so no macro needs to be searched for them.
  int ok = TranslateArgs(slot, kArgRegister, &raw, nullptr);
  *value = (raw << shift) & *mask;
  return ok != 0;
}

// The distance of a branch: a number as written, a label of the macro being
// translated against the line's own address, or a label of MAIN, which is
// only provisional while a called macro is translated.
void EncodeRelative(ProgZeile& line, const char* slot, const char* makro, unsigned long target,
                    unsigned long mask, std::uint32_t address, unsigned long base) {
  if (TranslateArgs(slot, kArgNumber, nullptr, nullptr)) {
    // A distance of 32768 or more that fits the 16 bits branches backwards.
    WarnIfValueCut(line, slot, target, mask);
    WarnIfSignExtended(line, slot, target, mask, true);
    line.AppendHexCode(target & mask);
    line.SetUbersetzt(1);
  } else if (TranslateArgs(slot, kArgOwnValue, nullptr, makro)) {
    const std::uint32_t distance = static_cast<std::uint32_t>(target - 1 - address);
    WarnIfDistanceCut(line, slot, distance, mask);
    line.AppendHexCode(distance & mask);
    line.SetUbersetzt(1);
  } else {
    // Only provisional: the copy that reaches the main program is encoded
    // again by the rule above, and only that distance is worth a warning.
    std::fputs(msg::kRelativeJumpNotice, MessageErr());
    line.AppendHexCode((target - 1 - (address + base)) & mask);
    line.ClearUbersetzt();
  }
}

// " mnemonic slot1 ... slot8", each empty slot leaving its blank, cut to 79.
void Rebuild(ProgZeile& line, const SplitLine& split) {
  char code[kCodeLength + 1];
  std::size_t n = 0;
  auto put = [&](const char* word) {
    if (n < kCodeLength) code[n++] = ' ';
    for (; *word && n < kCodeLength; ++word) code[n++] = *word;
  };
  put(split.mnemonic);
  for (const char* slot : split.slot) put(slot);
  code[n] = '\0';
  line.SetCode(code);
}

// Encodes line `line` of `holder`, a block of `owner`.
ProgZeile& EncodeLine(Makro& owner, Block& holder, int line, unsigned long base,
                      const Params& params) {
  ProgZeile& zeile = holder.GetProgZeile(line);
  if (zeile.GetUbersetzt()) return zeile;
  const PlaceScope statement(LinePlace(zeile, holder));

  SplitLine split;
  Split(zeile.GetCode(), &split);
  // A line without a mnemonic (a label that no statement followed) has no word the
  // lexer counted, so it is refused like an unknown mnemonic.
  const Befehl* befehl = split.mnemonic[0] ? FindBefehl(split.mnemonic) : nullptr;
  if (!befehl) verbose_error(kErrorWrongIndex, "NONE", -1);
  zeile.SetHexCode(befehl->GetHexCode());

  const char* makro = owner.GetName();
  const bool in_main = IsMain(owner);
  const std::uint32_t address = static_cast<std::uint32_t>(holder.GetAdresse() + line);
  int count = befehl->GetParaZahl();
  if (count > kParams) count = kParams;
  for (int k = 0; k < count; ++k) {
    char* slot = split.slot[k];
    if (params.Given()) Substitute(slot, params);
    unsigned long value = 0;
    unsigned long mask = 0;
    if (!Evaluate(slot, befehl->GetArt(k), makro, *befehl, k, &value, &mask)) {
      if (in_main) verbose_error(kErrorMainArgument, slot, line);
      if (params.Given()) verbose_error(kErrorMacroArgument, slot, line);
      zeile.SetHexCode(0);
      zeile.ClearUbersetzt();
      return zeile;
    }
    if (befehl->GetRelativ(k)) {
      EncodeRelative(zeile, slot, makro, value, mask, address, base);
    } else {
      WarnIfValueCut(zeile, slot, value, mask);
      WarnIfSignExtended(zeile, slot, value, mask, befehl->GetSigned(k) != 0);
      zeile.AppendHexCode(value & mask);
      zeile.SetUbersetzt(1);
    }
  }
  Rebuild(zeile, split);
  return zeile;
}

// ---- Data and reserve blocks -------------------------------------------------

// Operands are numbers or labels of MAIN, whatever macro holds the block.
void EvaluateData(Block& block, bool reserve) {
  Liste<ProgZeile>& lines = block.GetProgZeileListe();
  for (int i = 0; i < lines.anzahl; ++i) {
    ProgZeile& line = lines[i];
    const PlaceScope statement(LinePlace(line, block));
    unsigned long value = 0;
    if (!TranslateArgs(line.GetCode(), kArgValue, &value, kMainName))
      verbose_error(kErrorDataValue, line.GetCode(), i);
    line.SetHexCode(value);
    line.SetUbersetzt(1);
    if (reserve && i == 0) block.SetLange(static_cast<std::int32_t>(value));
  }
}

}  // namespace

Params Pack(const char* p1, const char* p2, const char* p3, const char* p4, const char* p5,
            const char* p6, const char* p7, const char* p8) {
  return Params{{p1, p2, p3, p4, p5, p6, p7, p8}};
}

int SplitWords(const char* text, char (*words)[kArgWidth], int count) {
  for (int i = 0; i < count; ++i) words[i][0] = '\0';
  int stored = 0;
  while (stored < count) {
    while (IsSpace(*text)) ++text;
    if (!*text) break;
    std::size_t n = 0;
    for (; *text && !IsSpace(*text); ++text)
      if (n < kWordLength) words[stored][n++] = *text;
    words[stored++][n] = '\0';
  }
  return stored;
}

bool MayChangeInCaller(const ProgZeile& line) {
  if (line.GetUbersetzt()) return false;
  SplitLine split;
  Split(line.GetCode(), &split);
  const Befehl* befehl = split.mnemonic[0] ? FindBefehl(split.mnemonic) : nullptr;
  return !befehl || befehl->GetParaZahl() > 0;
}

void TranslatePlain(Makro& owner, Block& current, unsigned long base, const Params& params) {
  if (current.GetUbersetzt()) return;
  switch (ClassifyKind(current.GetArt())) {
    case BlockKind::kProgram:
      for (int i = 0; i < current.GetProgZeileListe().anzahl; ++i)
        EncodeLine(owner, current, i, base, params);
      break;
    case BlockKind::kFile:
    case BlockKind::kRemark:
    case BlockKind::kCall:
      // the lexer marked the file name translated; comments carry no words;
      // calls are expanded by ExpandCall, never here
      break;
    case BlockKind::kReserve:
      EvaluateData(current, true);
      break;
    case BlockKind::kData:
      EvaluateData(current, false);
      break;
    case BlockKind::kUnknown:
      verbose_error(kErrorBlockType, current.GetArt(), 1);
  }
}


ProgZeile& TranslateLine(const char* makro, int block, int line, unsigned long base,
                         const char* p1, const char* p2, const char* p3, const char* p4,
                         const char* p5, const char* p6, const char* p7, const char* p8) {
  Makro& owner = MakroNamed(makro);
  return EncodeLine(owner, owner.GetBlock(block), line, base,
                    Pack(p1, p2, p3, p4, p5, p6, p7, p8));
}

Block& TranslateBlock(const char* makro, int block, unsigned long base, const char* p1,
                      const char* p2, const char* p3, const char* p4, const char* p5,
                      const char* p6, const char* p7, const char* p8) {
  Makro& owner = MakroNamed(makro);
  Block& current = owner.GetBlock(block);
  if (current.GetUbersetzt()) return current;
  const Params params = Pack(p1, p2, p3, p4, p5, p6, p7, p8);
  if (HasKind(current.GetArt(), BlockKind::kCall))
    ExpandCall(owner, block, base, params);
  else
    TranslatePlain(owner, current, base, params);
  return MakroNamed(makro).GetBlock(block);
}

Makro& TranslateMakro(const char* name, unsigned long base, const char* p1, const char* p2,
                      const char* p3, const char* p4, const char* p5, const char* p6,
                      const char* p7, const char* p8) {
  Makro& makro = MakroNamed(name);
  if (makro.GetUbersetzt()) return makro;
  // The block count is read again every time: expansions make the list grow.
  for (int i = 0; i < makro.LenghtBlockListe(); ++i)
    TranslateBlock(name, i, base, p1, p2, p3, p4, p5, p6, p7, p8);
  return makro;
}
