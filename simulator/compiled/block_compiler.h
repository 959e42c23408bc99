// The machine-code half of compiled code: turns the instructions at one
// address into a function. One implementation per host; hosts without one
// never compile.
#pragma once

#include "compiled/compiled_code.h"

namespace tirrel {

struct MachineBlock {
  enum Result { kMade, kNotWorthIt, kCodeAreaFull } result = kNotWorthIt;
  BlockCode code = nullptr;
  Word steps = 0;  // the words it was made from, from `index` on
};

/// Whether this host can run machine code made here (the system granted
/// writable and executable memory).
bool MachineCodeAvailable();

/// Compiles the block at word `index` of the region (a part with decoded
/// entries) from the words themselves; `keep_halt_stops` as for
/// CompileBlockAt.
MachineBlock CompileMachineBlock(const MemoryRegion& region, Word index, bool keep_halt_stops);

/// Empties the code area; no block may be running.
void ForgetMachineCode();

}  // namespace tirrel
