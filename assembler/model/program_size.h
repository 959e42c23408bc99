// Sizes of the macros read so far, kept while the source is read, so that a
// call costs one lookup however deeply its macro calls others, and the
// growth of the program is bounded before translation expands any call.
#pragma once

#include <cstdint>

#include "model/makro.h"

/// Words beyond which the program may not grow: four times the simulator's
/// memory.
constexpr long kMaxProgramWords = 4194304;

/// Forgets every macro's sizes and the program's word count.
void ForgetProgramSizes();
/// Records the sizes of a macro whose definition has just ended: all the
/// macros it calls are complete, so their sizes are known.
void RecordMacroSizes(Makro& makro);
/// Addresses a call of the macro occupies (its GetLange, modulo 2^32).
std::uint32_t MacroLength(const Makro& makro);
/// Lines a call of the macro adds to the program (the lines of all its
/// blocks, those of the macros it calls included), at least 1.
long MacroWeight(const Makro& makro);
/// Adds to the main program's word count: error 15 at `line` when the
/// count passes kMaxProgramWords.
void GrowProgram(long words, long line);
