// Hosts without a block compiler: nothing is ever compiled, and the run
// loop interprets every step.
#include "compiled/block_compiler.h"

namespace tirrel {

bool MachineCodeAvailable() { return false; }

MachineBlock CompileMachineBlock(const MemoryRegion&, Word, bool) { return {}; }

void ForgetMachineCode() {}

}  // namespace tirrel
