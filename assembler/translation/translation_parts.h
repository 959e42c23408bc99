// What the translation of lines and blocks (scanit.cpp) and the expansion of
// macro calls (expansion.cpp) share; not for use outside translation.
#pragma once

#include "model/block.h"
#include "model/makro.h"
#include "model/progzeil.h"
#include "model/textfield.h"

constexpr int kParams = 8;  // "$1" .. "$8"

/// The parameter texts of one translation; all null while MAIN is translated.
struct Params {
  const char* text[kParams];
  bool Given() const { return text[0] != nullptr; }
};

Params Pack(const char* p1, const char* p2, const char* p3, const char* p4, const char* p5,
            const char* p6, const char* p7, const char* p8);

/// Words of a text separated by white space, each cut to the width of an
/// argument (the rest of a longer word is dropped, never carried into the
/// next word). Returns the number of words stored, at most `count`.
int SplitWords(const char* text, char (*words)[kArgWidth], int count);

/// Translates a block that is not a call as a block of `owner`.
void TranslatePlain(Makro& owner, Block& current, unsigned long base, const Params& params);

/// Whether encoding the line again in a caller could change it: only an
/// unfinished line with arguments can (a branch to a label of MAIN).
bool MayChangeInCaller(const ProgZeile& line);

/// Replaces the call block at `index` of `caller` by the expansion of the
/// called macro, and translates what takes its place in the caller.
void ExpandCall(Makro& caller, int index, unsigned long base, const Params& params);
