// What a compiled block works on: the run loop fills the frame, the block
// reads the registers at its start, writes back those it changed when it
// leaves, and returns the address of the next instruction.
#pragma once

#include <cstdint>

#include "machine/memory.h"

namespace tirrel {

class CodeCache;

struct BlockFrame {
  Word* r;                     // the guest registers, R0 always 0
  Word left;                   // steps still to run, in and out
  Word data_accesses;          // LW and SW bus accesses, in and out
  Word store_hit;              // out: 1 when a store met compiled code
  Word store_hit_address;      // out: the address of that store
  Word halted;                 // out: 1 when the last step left pc where it was
  Word entry_test_failed;      // out: 1 when the block ran nothing, as a base it tests on entry failed
  // After a store into a page with compiled code: whether a live block
  // was made from the word at the address.
  const CodeCache* cache;
  bool (*store_meets_code)(const CodeCache* cache, Word address);
  MemoryMap memory;
};

using BlockCode = Word (*)(BlockFrame* frame);

}  // namespace tirrel
