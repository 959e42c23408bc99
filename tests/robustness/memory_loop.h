// A large hot loop with memory traffic in every few words, as programs of
// students and generators have it: per six words LW R5 R4 k, ADD R5 R5 R1,
// SW R5 R4 k, ADDI R6 R6 1, XOR R7 R7 R5, SUB R8 R8 R6 (k the number of
// the group of six, modulo the array's words), over an array at the first
// RAM word (R4), the code in the RAM from word 1024 on, a pass counter in
// R3 and a jump back through R15. bench/gen_program.py writes the same
// loop for the benchmark.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "dlx.h"

namespace robustness {

struct MemoryLoopShape {
  unsigned words = 200000;       // of the loop, its last two included
  unsigned array_words = 64;
  unsigned code_stores = 0;      // per this many groups, one group stores into the loop's own code (0: none)
};

/// The loop as a code file: a start at word 0 that sets R15, R4 and R1
/// and jumps to the loop.
inline std::string MemoryLoopCodeFile(const MemoryLoopShape& shape) {
  using namespace dlx;
  const Word ram = 0x00800000, base = ram + 1024;
  auto load = [](std::vector<Word>& words, unsigned reg, Word value) {
    words.push_back(immediate_form(kOpAddi, 0, reg, value >> 16));
    for (int i = 0; i < 16; ++i) words.push_back(register_form(kFnSlli, reg, 0, reg, kShiftByOne));
    words.push_back(immediate_form(kOpAddi, reg, reg, value & 0x7FFF));  // the values here need no more
  };
  std::vector<Word> start;
  load(start, 15, base);
  load(start, 4, ram);
  start.push_back(immediate_form(kOpAddi, 0, 1, 3));
  start.push_back(immediate_form(kOpJr, 15));
  std::vector<Word> loop;
  for (unsigned n = 0; n + 2 < shape.words; ++n) {
    const Word group = n / 6;
    const Word k = group % shape.array_words;
    const bool into_code = shape.code_stores != 0 && group % shape.code_stores == shape.code_stores - 1;
    switch (n % 6) {
      case 0: loop.push_back(immediate_form(kOpLw, 4, 5, k)); break;
      case 1: loop.push_back(register_form(kFnAdd, 5, 1, 5)); break;
      case 2:
        // Into the code: an ADDI R6 R6 1 a few groups on gets the loaded word.
        loop.push_back(into_code ? immediate_form(kOpSw, 15, 5, n + 13) : immediate_form(kOpSw, 4, 5, k));
        break;
      case 3: loop.push_back(immediate_form(kOpAddi, 6, 6, 1)); break;
      case 4: loop.push_back(register_form(kFnXor, 7, 5, 7)); break;
      default: loop.push_back(register_form(kFnSub, 8, 6, 8)); break;
    }
  }
  loop.push_back(immediate_form(kOpAddi, 3, 3, 1));
  loop.push_back(immediate_form(kOpJr, 15));
  std::string text;
  char line[16];
  for (const auto& [address, words] : {std::pair<Word, const std::vector<Word>*>{0, &start}, {base, &loop}}) {
    text += ".CODE\n";
    std::snprintf(line, sizeof line, "0x%08X\n", address);
    text += line;
    std::snprintf(line, sizeof line, "0x%08X\n", static_cast<unsigned>(words->size()));
    text += line;
    for (Word w : *words) {
      std::snprintf(line, sizeof line, "0x%08X\n", w);
      text += line;
    }
  }
  return text;
}

}  // namespace robustness
