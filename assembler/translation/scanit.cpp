// Translation of the program model into machine words: one line at a time
// (TranslateLine), one block at a time (TranslateBlock) and one macro at a
// time (TranslateMakro), with the expansion of macro calls into copies of
// the called macro's blocks.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "model/befehl.h"
#include "diagnostics/global.h"
#include "diagnostics/located.h"
#include "diagnostics/messages.h"
#include "translation/scanit.h"
#include "diagnostics/source_place.h"

namespace {

// White space as isspace sees it in the C locale, which the assembler never
// leaves; written out because every word of every line passes through here.
inline bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

constexpr int kParams = 8;                        // "$1" .. "$8"
constexpr std::size_t kWordLength = kArgWidth - 1;  // an argument word keeps 29 characters
constexpr std::size_t kCodeLength = kTextWidth - 1;  // a rebuilt code text keeps 79

// The parameter texts of one translation; all null while MAIN is translated.
struct Params {
  const char* text[kParams];
  bool Given() const { return text[0] != nullptr; }
};

Params Pack(const char* p1, const char* p2, const char* p3, const char* p4, const char* p5,
            const char* p6, const char* p7, const char* p8) {
  return Params{{p1, p2, p3, p4, p5, p6, p7, p8}};
}

// Words of a text separated by white space, each cut to `width` characters
// (the rest of a longer word is dropped, never carried into the next word).
// Returns the number of words stored, at most `count`.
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
    WarnIfValueCut(line, slot, target, mask);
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
    std::fputs(msg::kRelativeJumpNotice, stderr);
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
      zeile.AppendHexCode(value & mask);
      zeile.SetUbersetzt(1);
    }
  }
  Rebuild(zeile, split);
  return zeile;
}

// ---- Macro calls ----------------------------------------------------------

bool IsCall(const Block& block) { return HasKind(block.GetArt(), BlockKind::kCall); }

// One macro being expanded for a call, within the expansion of a call that
// stands in the macro translated in place (the owner). Every block of the
// expansion is copied once, straight into the owner, where it stays; the
// nesting of calls lives in a stack of these, not in the C++ stack, so a
// long chain of macros calling each other costs time in proportion to the
// program and no deeper recursion.
struct OpenCall {
  Makro* callee;
  unsigned long base;  // the call's address in its caller's addresses
  long offset;         // from the callee's own addresses to the owner's
  int expansion;       // the call's record for diagnostics, -1 when none is kept
  char words[kParams][kArgWidth];
  int next = 0;        // the callee's next block to copy
  int produced = 0;    // blocks this expansion has put into the owner
  // Its copies with lines still to encode, in order: each caller encodes
  // them again in its own context, as a label of MAIN is only known there.
  std::vector<Block*> pending;

  Params Given() const {
    return Pack(words[0], words[1], words[2], words[3], words[4], words[5], words[6], words[7]);
  }
};

// Starts the expansion of the call block `call`. `outer` is the call that
// brought the calling macro in (-1 for a call that stands in the owner),
// unless the block records a call of its own. A call block's arguments are
// taken as written.
void StartExpansion(std::vector<OpenCall>& stack, std::unordered_set<const Makro*>& open,
                    Block& call, long offset, int outer) {
  char name[kNameWidth + 1];
  CopyText(name, kNameWidth, CalledMakroName(call.GetArt()));
  Makro& callee = MakroNamed(name);
  const int recorded = call.GetExpansion();
  const DiagnosticPlace call_place{call.GetProgZeile(0).GetOrigin(),
                                   recorded >= 0 ? recorded : outer};
  if (!open.insert(&callee).second) {
    const PlaceScope at_call(call_place);
    verbose_error(kErrorMacroCallsItself, name, stack.back().produced);
  }
  OpenCall fresh;
  fresh.callee = &callee;
  fresh.base = static_cast<unsigned long>(call.GetAdresse());
  fresh.offset = offset + call.GetAdresse();
  // The call's place, for the diagnostics of the lines it brings in; only
  // kept when they are shown, since a big program makes many calls.
  fresh.expansion =
      located ? AddExpansion(call_place.place, callee.GetName(), call_place.expansion) : -1;
  SplitWords(call.GetProgZeile(0).GetCode(), fresh.words, kParams);
  stack.push_back(fresh);
}

void TranslatePlain(Makro& owner, Block& current, unsigned long base, const Params& params);

// Whether encoding the copy again in a caller could change it: only a line
// with arguments that is still unfinished can (a branch to a label of MAIN);
// a line without arguments, such as NOP, never counts as finished, but
// encoding it again gives it the same word.
bool NeedsCaller(Block& copy) {
  if (copy.GetUbersetzt()) return false;
  switch (ClassifyKind(copy.GetArt())) {
    case BlockKind::kReserve:
    case BlockKind::kData:
      return true;
    case BlockKind::kProgram:
      break;
    default:
      return false;
  }
  Liste<ProgZeile>& lines = copy.GetProgZeileListe();
  for (int i = 0; i < lines.anzahl; ++i) {
    ProgZeile& line = lines[i];
    if (line.GetUbersetzt()) continue;
    SplitLine split;
    Split(line.GetCode(), &split);
    const Befehl* befehl = split.mnemonic[0] ? FindBefehl(split.mnemonic) : nullptr;
    if (!befehl || befehl->GetParaZahl() > 0) return true;
  }
  return false;
}

// The copies an expansion left unfinished, encoded again in its caller's
// context with the addresses they have there. Nothing touched a copy since
// it joined `pending`, where it only came when it needed its caller.
void FinishInCaller(OpenCall& done, OpenCall& caller) {
  for (Block* copy : done.pending) {
    const long at = copy->GetAdresse();
    copy->SetAdresse(at - caller.offset);
    TranslatePlain(*caller.callee, *copy, caller.base, caller.Given());
    copy->SetAdresse(at);
    if (NeedsCaller(*copy)) caller.pending.push_back(copy);
  }
  caller.produced += done.produced;
}

// Replaces the call block at `index` of `caller` by copies of the callee's
// blocks, each encoded in its own macro with its call's parameters and
// shifted to the call's address, and encodes the first copy again in the
// caller's context. Each copy records the call that brought it in.
void ExpandCall(Makro& caller, int index, unsigned long base, const Params& params) {
  std::vector<OpenCall> stack;
  std::unordered_set<const Makro*> open;  // the callees in the stack
  StartExpansion(stack, open, caller.GetBlock(index), 0, -1);
  // The first copy takes the call block's place; a callee without blocks
  // leaves none.
  int at = index;
  while (!stack.empty()) {
    OpenCall& current = stack.back();
    if (current.next == current.callee->LenghtBlockListe()) {
      if (stack.size() > 1) FinishInCaller(current, stack[stack.size() - 2]);
      open.erase(current.callee);
      stack.pop_back();
      continue;
    }
    Block& source = current.callee->GetBlock(current.next++);
    if (IsCall(source) && !source.GetUbersetzt()) {
      StartExpansion(stack, open, source, current.offset, current.expansion);
      continue;
    }
    if (at == index)
      caller.GetBlock(index) = source;
    else
      caller.InsertBlock(source, at);
    Block& copy = caller.GetBlock(at++);
    ++current.produced;
    if (copy.GetExpansion() < 0) copy.SetExpansion(current.expansion);
    TranslatePlain(*current.callee, copy, current.base, current.Given());
    copy.SetAdresse(copy.GetAdresse() + current.offset);
    if (NeedsCaller(copy)) current.pending.push_back(&copy);
  }
  if (at == index) caller.EraseBlock(index);

  if (index < caller.LenghtBlockListe())
    TranslateBlock(caller.GetName(), index, base, params.text[0], params.text[1], params.text[2],
                   params.text[3], params.text[4], params.text[5], params.text[6],
                   params.text[7]);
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

// A block that is not a call, translated as a block of `owner`.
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

}  // namespace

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
  if (IsCall(current))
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
