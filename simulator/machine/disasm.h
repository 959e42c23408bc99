// One line of text per memory word, for the disassembly window.
#pragma once

#include <cstdint>

#include "dlx.h"

namespace tirrel {

/// 0: LW and SW show as "Reg,$imm" (the assembler's order); otherwise as
/// "$imm(Reg)". The m command flips its lowest bit.
extern int offset_syntax;

/// The text of the word at `address`; valid until the next call.
const char* Disassemble(std::uint32_t address);

/// "$" and the low 16 bits of `value` in lower-case hex without leading
/// zeros; valid until the next call.
const char* ConvertToSignedHex(std::uint32_t value);

}  // namespace tirrel
