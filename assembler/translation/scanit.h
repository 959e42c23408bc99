// Translation: argument evaluation, line encoding, and the translation of
// blocks and macros with the expansion of macro calls.
#pragma once

#include <cstdio>

#include "model/block.h"
#include "model/makro.h"
#include "model/progzeil.h"

// Argument kinds of TranslateArgs.
constexpr int kArgRegister = 100;  // R, r, D or d and a number 0..31
constexpr int kArgValue = 101;     // number, or label of the macro, then of MAIN
constexpr int kArgOwnValue = 103;  // number, or label of the macro only
constexpr int kArgNumber = 104;    // number only

/// Evaluates one argument word; 1 when accepted for the kind, else 0 (the
/// result slot, which may be null, is then untouched except for registers).
int TranslateArgs(const char* text, int kind, unsigned long* result, const char* makro);

/// Reads a number as "%li" does (sign, 0x hex, leading-0 octal, decimal),
/// modulo 2^32. Returns 1 and stores the value when a digit was read.
int ReadNumber(const char* text, unsigned long* value);

ProgZeile& TranslateLine(const char* makro, int block, int line, unsigned long base,
                         const char* p1, const char* p2, const char* p3, const char* p4,
                         const char* p5, const char* p6, const char* p7, const char* p8);

Makro& TranslateMakro(const char* name, unsigned long base, const char* p1, const char* p2,
                      const char* p3, const char* p4, const char* p5, const char* p6,
                      const char* p7, const char* p8);

Block& TranslateBlock(const char* makro, int block, unsigned long base, const char* p1,
                      const char* p2, const char* p3, const char* p4, const char* p5,
                      const char* p6, const char* p7, const char* p8);
