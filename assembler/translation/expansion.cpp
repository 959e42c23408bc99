// The expansion of macro calls: a call block is replaced by copies of the
// called macro's blocks, each translated with the call's parameters and
// moved to the call's address; calls inside the macro are expanded the same
// way, into the same caller.
#include <unordered_set>
#include <vector>

#include "diagnostics/global.h"
#include "diagnostics/located.h"
#include "diagnostics/source_place.h"
#include "model/block_kind.h"
#include "translation/scanit.h"
#include "translation/translation_parts.h"

namespace {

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

// Whether encoding the copy again in a caller could change it. A line
// without arguments, such as NOP, never counts as finished, but encoding it
// again gives it the same word.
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
  for (int i = 0; i < lines.anzahl; ++i)
    if (MayChangeInCaller(lines[i])) return true;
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

}  // namespace

// Each copy records the call that brought it in; the first copy is encoded
// again in the caller's context.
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
