// Hosts without a block compiler: nothing is ever compiled, and the run
// loop interprets every step.
#include "compiled/block_compiler.h"

namespace tirrel {

unsigned HostGuestRegisters() { return 0; }

std::size_t EmitBlock(const BlockPlan&, std::uint8_t*, std::size_t) { return 0; }

}  // namespace tirrel
