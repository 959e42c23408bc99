// The machine-code half of compiled code: turns a block's plan into
// machine code that runs at any address. One implementation per host;
// hosts without one never compile.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compiled/block_plan.h"

namespace tirrel {

/// How many guest registers a block may use on this host; 0 when this host
/// has no block compiler.
unsigned HostGuestRegisters();

/// Writes the block's machine code to `out` (at most `room` bytes);
/// returns its size, or 0 when it does not fit.
std::size_t EmitBlock(const BlockPlan& plan, std::uint8_t* out, std::size_t room);

}  // namespace tirrel
