// Programs whose inner loop walks a base through memory, for the
// differential tests of the compiled copy of such loops that has no test
// of its accesses: an outer loop sets R4 from R2 and runs an inner loop
// of random loads, stores and arithmetic through R4 with random counts up
// of R4 (seven guest registers in all, so that the block has host
// registers to spare) (now and then a count down or a second base, which makes it a loop
// of the usual kind), then moves R2 on. The walk starts where the memory
// map changes: the RAM's start and end, below the RAM, the EPROM's end,
// and just below the program itself when it stands in the RAM, so that
// its stores run into its own compiled code.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "dlx.h"

namespace robustness {

enum class WalkStart { kRamStart, kRamEnd, kBelowRam, kEpromEnd, kIntoItsCode };
inline constexpr WalkStart kWalkStarts[] = {WalkStart::kRamStart, WalkStart::kRamEnd, WalkStart::kBelowRam,
                                            WalkStart::kEpromEnd, WalkStart::kIntoItsCode};

/// The program of `seed` as a code file, the walk starting at `start`.
inline std::string WalkingLoopCodeFile(std::uint64_t seed, WalkStart start) {
  using namespace dlx;
  std::uint64_t state = seed * 0x9E3779B97F4A7C15u + 0x632BE59BD9B4E019u;
  auto pick = [&state](std::uint32_t n) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<std::uint32_t>(state >> 33) % n;
  };
  const Word ram = 0x00800000, ram_end = ram + 0x100000;
  const bool in_ram = start == WalkStart::kIntoItsCode || pick(3) == 0;
  const Word code = in_ram ? ram + 0x400 + 0x100 * pick(8) + pick(200) : 0;
  Word walk = 0;
  switch (start) {
    case WalkStart::kRamStart: walk = ram + pick(64); break;
    case WalkStart::kRamEnd: walk = ram_end - 1 - pick(400); break;
    case WalkStart::kBelowRam: walk = ram - 1 - pick(400); break;
    case WalkStart::kEpromEnd: walk = 0x10000 - 1 - pick(400); break;
    case WalkStart::kIntoItsCode: walk = code - 1 - pick(600); break;
  }
  auto set = [](std::vector<Word>& words, unsigned reg, Word value) {  // a byte at a time
    words.push_back(immediate_form(kOpAddi, 0, reg, value >> 24));
    for (int shift = 16; shift >= 0; shift -= 8) {
      for (int i = 0; i < 8; ++i) words.push_back(register_form(kFnSlli, reg, 0, reg, kShiftByOne));
      words.push_back(immediate_form(kOpAddi, reg, reg, (value >> shift) & 0xFF));
    }
  };
  // A program in the RAM is reached from word 0 by a jump through R15.
  std::vector<Word> stub;
  if (code != 0) {
    set(stub, 15, code);
    stub.push_back(immediate_form(kOpJr, 15));
  }
  std::vector<Word> words;
  set(words, 2, walk);
  words.push_back(immediate_form(kOpAddi, 0, 1, 1 + pick(3000)));  // outer passes
  const Word outer = static_cast<Word>(words.size());
  words.push_back(immediate_form(kOpAddi, 0, 3, 1 + pick(80)));    // inner passes
  words.push_back(immediate_form(kOpAddi, 2, 4, 0));               // MOVE R4 R2
  const Word inner = static_cast<Word>(words.size());
  const unsigned body = 2 + pick(9);
  bool counted_up = false;
  for (unsigned k = 0; k < body; ++k) {
    const Word offset = (pick(17) - 8) & 0xFFFF;
    switch (pick(9)) {
      case 0: case 1: words.push_back(immediate_form(kOpLw, 4, 5, offset)); break;
      case 2: words.push_back(immediate_form(kOpSw, 4, 5, offset)); break;   // R5: loaded, added to
      case 3: words.push_back(immediate_form(kOpSw, 4, 6, offset)); break;   // R6: what the loads added up to
      case 4: words.push_back(register_form(kFnAdd, 5, 1, 5)); break;
      case 5: words.push_back(register_form(kFnXor, 6, 5, 6)); break;
      case 6: words.push_back(immediate_form(kOpLw, 4, 6, offset)); break;
      case 7:
        words.push_back(immediate_form(kOpAddi, 4, 4, 1 + pick(8)));
        counted_up = true;
        break;
      default:
        // Now and then what makes the loop an ordinary one.
        if (pick(4) == 0) {
          words.push_back(pick(2) ? immediate_form(kOpAddi, 4, 4, (0u - 1 - pick(4)) & 0xFFFF)
                                  : immediate_form(kOpSw, 2, 5, offset));
        } else {
          words.push_back(register_form(kFnSub, 6, 3, 6));
        }
        break;
    }
  }
  if (!counted_up) words.push_back(immediate_form(kOpAddi, 4, 4, 1 + pick(8)));
  // Mostly every word loaded into R5 reaches R6, so that a load from the
  // wrong word shows even where the word is not stored back; else R5 may
  // go round as the last load left it.
  const bool reads_back = pick(3) != 0;
  if (reads_back) words.push_back(register_form(kFnXor, 6, 5, 6));
  words.push_back(immediate_form(kOpAddi, 3, 3, 0xFFFF));
  words.push_back(immediate_form(kOpBnez, 3, 0, (inner - static_cast<Word>(words.size()) - 1) & 0xFFFF));
  if (!reads_back) words.push_back(register_form(kFnXor, 6, 5, 6));  // R5 as the loop left it
  words.push_back(immediate_form(kOpAddi, 2, 2, pick(48)));        // the walk moves on
  words.push_back(immediate_form(kOpAddi, 1, 1, 0xFFFF));
  words.push_back(immediate_form(kOpBnez, 1, 0, (outer - static_cast<Word>(words.size()) - 1) & 0xFFFF));
  words.push_back(immediate_form(kOpBeqz, 0, 0, 0xFFFF));
  std::string text;
  char line[16];
  for (const auto& [address, part] : {std::pair<Word, const std::vector<Word>*>{0, &stub}, {code, &words}}) {
    if (part->empty()) continue;
    text += ".CODE\n";
    for (Word w : {address, static_cast<Word>(part->size())}) {
      std::snprintf(line, sizeof line, "0x%08X\n", w);
      text += line;
    }
    for (Word w : *part) {
      std::snprintf(line, sizeof line, "0x%08X\n", w);
      text += line;
    }
  }
  return text;
}

}  // namespace robustness
