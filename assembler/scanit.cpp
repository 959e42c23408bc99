// Translation of the program model into machine words: one line at a time
// (TranslateLine), one block at a time (TranslateBlock) and one macro at a
// time (TranslateMakro), with the expansion of macro calls into copies of
// the called macro's blocks.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "befehl.h"
#include "global.h"
#include "messages.h"
#include "scanit.h"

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
    line.AppendHexCode(target & mask);
    line.SetUbersetzt(1);
  } else if (TranslateArgs(slot, kArgOwnValue, nullptr, makro)) {
    line.AppendHexCode((target - 1 - address) & mask);
    line.SetUbersetzt(1);
  } else {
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
      zeile.AppendHexCode(value & mask);
      zeile.SetUbersetzt(1);
    }
  }
  Rebuild(zeile, split);
  return zeile;
}

// ---- Macro calls ----------------------------------------------------------

// Macros whose call is being expanded right now, innermost last: a call back
// into one of them could never end.
std::vector<const Makro*>& ExpansionStack() {
  static std::vector<const Makro*> stack;
  return stack;
}

// Replaces the call block at `index` of `caller` by copies of the callee's
// blocks, shifted to the call's address, and encodes the first copy again in
// the caller's context.
void ExpandCall(Makro& caller, int index, unsigned long base, const Params& params) {
  Block& call = caller.GetBlock(index);
  char callee_name[kNameWidth + 1];
  CopyText(callee_name, kNameWidth, CalledMakroName(call.GetArt()));
  const long at = call.GetAdresse();
  char words[kParams][kArgWidth];
  SplitWords(call.GetProgZeile(0).GetCode(), words, kParams);  // taken as written

  Makro& callee = MakroNamed(callee_name);
  std::vector<const Makro*>& stack = ExpansionStack();
  for (const Makro* open : stack)
    if (open == &callee) verbose_error(kErrorMacroCallsItself, callee_name, index);

  // Every call starts from the macro as it was read: its blocks are encoded
  // in place with this call's parameters, copied, and then put back.
  Liste<Block> as_read = callee.GetBlockListe();
  stack.push_back(&callee);
  TranslateMakro(callee.GetName(), static_cast<unsigned long>(at), words[0], words[1], words[2],
                 words[3], words[4], words[5], words[6], words[7]);
  stack.pop_back();

  const int count = callee.LenghtBlockListe();
  for (int j = 0; j < count; ++j) {
    Block& source = callee.GetBlock(j);
    if (j == 0)
      caller.GetBlock(index) = source;  // the first copy takes the call block's place
    else
      caller.InsertBlock(source, index + j);
    caller.GetBlock(index + j).SetAdresse(source.GetAdresse() + at);
  }
  if (count == 0) caller.EraseBlock(index);
  callee.GetBlockListe() = as_read;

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
    unsigned long value = 0;
    if (!TranslateArgs(line.GetCode(), kArgValue, &value, kMainName))
      verbose_error(kErrorDataValue, line.GetCode(), i);
    line.SetHexCode(value);
    line.SetUbersetzt(1);
    if (reserve && i == 0) block.SetLange(static_cast<std::int32_t>(value));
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
  switch (ClassifyKind(current.GetArt())) {
    case BlockKind::kProgram:
      for (int i = 0; i < current.GetProgZeileListe().anzahl; ++i)
        EncodeLine(owner, current, i, base, params);
      break;
    case BlockKind::kFile:
    case BlockKind::kRemark:
      break;  // the lexer marked the file name translated; comments carry no words
    case BlockKind::kReserve:
      EvaluateData(current, true);
      break;
    case BlockKind::kData:
      EvaluateData(current, false);
      break;
    case BlockKind::kCall:
      ExpandCall(owner, block, base, params);
      break;
    case BlockKind::kUnknown:
      verbose_error(kErrorBlockType, current.GetArt(), 1);
  }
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
