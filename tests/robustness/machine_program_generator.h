// Random machine programs as code files, for long differential runs of the
// compiled code against the plain run loop: nested counted loops over
// straight code of every instruction, forward branches inside the loops,
// loads and stores into a data area, into the program's own code and into
// unmapped memory, calls and jumps through registers, branches to
// themselves (halts), programs that start in the EPROM and go on in the
// RAM, and large loops with memory traffic in every few words. Byte
// mutation of a code file seldom makes a loop that runs long
// enough for a block to be compiled; these programs do nothing else.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "dlx.h"
#include "memory_loop.h"
#include "random.h"

namespace robustness {

class MachineProgramMaker {
 public:
  explicit MachineProgramMaker(Rng& rng) : rng_(rng) {}

  /// A code file: the program in the EPROM or the RAM (entered by a jump
  /// at 0), and a block of data in the RAM; or one of the large memory
  /// loops, short enough to be compiled within a run.
  std::string MakeCodeFile() {
    if (rng_.Percent(10)) {
      MemoryLoopShape shape;
      shape.words = static_cast<unsigned>(rng_.Between(2000, 20000));
      shape.array_words = static_cast<unsigned>(rng_.Between(1, 256));
      shape.code_stores = rng_.Percent(30) ? static_cast<unsigned>(rng_.Between(20, 400)) : 0;
      return MemoryLoopCodeFile(shape);
    }
    in_ram_ = rng_.Percent(40);
    base_ = in_ram_ ? kRamCode : 0;
    std::vector<dlx::Word> words;
    Prologue(words);
    const unsigned loops = static_cast<unsigned>(rng_.Between(1, 3));
    for (unsigned i = 0; i < loops; ++i) Loop(words, 0);
    Ending(words);
    std::string text;
    if (in_ram_) {
      std::vector<dlx::Word> entry;
      Load(entry, kCodeRegister, base_);
      entry.push_back(dlx::immediate_form(dlx::kOpJr, kCodeRegister));
      text += Block(0, entry);
    }
    text += Block(base_, words);
    std::vector<dlx::Word> data;
    // Some data words point at data words, for loads that chase them.
    for (unsigned i = 0; i < kDataWords; ++i) {
      data.push_back(rng_.Percent(30)   ? RandomInstruction()
                     : rng_.Percent(30) ? kData + static_cast<dlx::Word>(rng_.Below(kDataWords - 2))
                                        : rng_.Word());
    }
    text += Block(kData, data);
    return text;
  }

 private:
  static constexpr dlx::Word kRamCode = 0x00800100;
  static constexpr dlx::Word kData = 0x00800000;
  static constexpr unsigned kDataWords = 64;
  // R1 the data, R2 the code's start, R3 the unmapped area; R20 .. R23
  // the loop counters; the others are work.
  static constexpr unsigned kDataRegister = 1, kCodeRegister = 2, kUnmappedRegister = 3;
  static constexpr unsigned kFirstCounter = 20;

  static std::string Block(dlx::Word address, const std::vector<dlx::Word>& words) {
    std::string text = ".CODE\n";
    char line[16];
    std::snprintf(line, sizeof line, "0x%08X\n", address);
    text += line;
    std::snprintf(line, sizeof line, "0x%08X\n", static_cast<unsigned>(words.size()));
    text += line;
    for (dlx::Word w : words) {
      std::snprintf(line, sizeof line, "0x%08X\n", w);
      text += line;
    }
    return text;
  }

  // A register set to `value`: the high half by ADDI and sixteen shifts by
  // one (the only shift there is), then the low half ORed in.
  void Load(std::vector<dlx::Word>& words, unsigned reg, dlx::Word value) {
    words.push_back(dlx::immediate_form(dlx::kOpAddi, 0, reg, (value >> 16) & 0xFFFF));
    for (int i = 0; i < 16; ++i) {
      words.push_back(dlx::register_form(dlx::kFnSlli, reg, 0, reg, dlx::kShiftByOne));
    }
    words.push_back(dlx::register_form(dlx::kFnOr, reg, kScratch, reg));
    words.insert(words.end() - 1, dlx::immediate_form(dlx::kOpAddi, 0, kScratch, value & 0x7FFF));
    if (value & 0x8000) {
      words.push_back(dlx::immediate_form(dlx::kOpAddi, reg, reg, 0x4000));
      words.push_back(dlx::immediate_form(dlx::kOpAddi, reg, reg, 0x4000));
    }
  }

  void Prologue(std::vector<dlx::Word>& words) {
    Load(words, kDataRegister, kData);
    Load(words, kCodeRegister, base_);
    Load(words, kUnmappedRegister, 0x00400000 + rng_.Word() % 0x1000);
    for (unsigned r = 4; r < 16; ++r) {
      if (rng_.Percent(60)) words.push_back(dlx::immediate_form(dlx::kOpAddi, 0, r, rng_.Word()));
    }
  }

  unsigned WorkRegister() { return static_cast<unsigned>(rng_.Between(4, 15)); }
  unsigned AnyRegister() { return static_cast<unsigned>(rng_.Below(32)); }

  dlx::Word RandomInstruction() {
    static const unsigned functions[] = {dlx::kFnSlli, dlx::kFnSrli, dlx::kFnSub, dlx::kFnAdd,
                                         dlx::kFnXor,  dlx::kFnOr,   dlx::kFnAnd};
    static const unsigned immediates[] = {dlx::kOpAddi, dlx::kOpSgti, dlx::kOpSeqi, dlx::kOpSgei,
                                          dlx::kOpSlti, dlx::kOpSnei, dlx::kOpSlei};
    const unsigned rd = rng_.Percent(3) ? 0 : WorkRegister();
    if (rng_.Percent(50)) {
      return dlx::register_form(rng_.Pick(functions), AnyRegister(), AnyRegister(), rd,
                                rng_.Percent(90) ? dlx::kShiftByOne : static_cast<unsigned>(rng_.Below(32)));
    }
    if (rng_.Percent(5)) return dlx::immediate_form(dlx::kOpNop, AnyRegister(), rd, rng_.Word());
    return dlx::immediate_form(rng_.Pick(immediates), AnyRegister(), rd, rng_.Word());
  }

  // Straight code with forward branches inside it, loads and stores.
  void Straight(std::vector<dlx::Word>& words, unsigned length) {
    struct Forward {
      std::size_t at;
      dlx::Word skip;  // words to skip, at most to the end of this code
    };
    std::vector<Forward> forwards;
    for (unsigned i = 0; i < length; ++i) {
      const unsigned pick = static_cast<unsigned>(rng_.Below(100));
      if (pick < 52) {
        words.push_back(RandomInstruction());
      } else if (pick < 60) {
        words.push_back(dlx::immediate_form(dlx::kOpLw, kDataRegister, WorkRegister(), rng_.Below(kDataWords)));
      } else if (pick < 64) {
        // Pointer chasing: a data word (maybe a pointer), a load through
        // it into its own register, then one through the new value.
        const unsigned chased = WorkRegister();
        const auto offset = static_cast<dlx::Word>(rng_.Below(2));
        words.push_back(dlx::immediate_form(dlx::kOpLw, kDataRegister, chased, rng_.Below(kDataWords)));
        words.push_back(dlx::immediate_form(dlx::kOpLw, chased, chased, offset));
        words.push_back(dlx::immediate_form(dlx::kOpLw, chased, WorkRegister(), offset));
      } else if (pick < 74) {
        words.push_back(dlx::immediate_form(dlx::kOpSw, kDataRegister, WorkRegister(), rng_.Below(kDataWords)));
      } else if (pick < 78) {
        // Into the program's own code: the compiled blocks made of it go.
        words.push_back(dlx::immediate_form(rng_.Percent(70) ? dlx::kOpSw : dlx::kOpLw, kCodeRegister,
                                            WorkRegister(), rng_.Below(words.size() + 8)));
      } else if (pick < 81) {
        words.push_back(dlx::immediate_form(rng_.Percent(50) ? dlx::kOpSw : dlx::kOpLw, kUnmappedRegister,
                                            WorkRegister(), rng_.Word()));
      } else if (pick < 95) {
        forwards.push_back({words.size(), rng_.Percent(70) ? static_cast<dlx::Word>(rng_.Below(4)) : 0xFFFFu});
        words.push_back(0);
      } else if (pick < 96) {
        // A halt when taken: a branch to itself.
        words.push_back(dlx::immediate_form(rng_.Percent(50) ? dlx::kOpBeqz : dlx::kOpBnez, WorkRegister(), 0,
                                            0xFFFF));
      } else {
        // A jump or call through a register over the next word.
        const dlx::Word here = static_cast<dlx::Word>(words.size());
        words.push_back(dlx::immediate_form(dlx::kOpAddi, kCodeRegister, kScratch, here + 3));
        words.push_back(dlx::immediate_form(rng_.Percent(50) ? dlx::kOpJalr : dlx::kOpJr, kScratch));
        words.push_back(RandomInstruction());
      }
    }
    for (const Forward& forward : forwards) {
      const dlx::Word left = static_cast<dlx::Word>(words.size() - forward.at - 1);
      words[forward.at] = dlx::immediate_form(rng_.Percent(50) ? dlx::kOpBeqz : dlx::kOpBnez, WorkRegister(), 0,
                                              forward.skip < left ? forward.skip : left);
    }
  }

  // A counted loop, with loops inside it down to a depth of three.
  void Loop(std::vector<dlx::Word>& words, unsigned depth) {
    const unsigned counter = kFirstCounter + depth;
    const dlx::Word count = rng_.Percent(20) ? rng_.Between(1, 3) : rng_.Between(20, depth == 0 ? 5000 : 60);
    words.push_back(dlx::immediate_form(dlx::kOpAddi, 0, counter, count));
    const std::size_t start = words.size();
    Straight(words, static_cast<unsigned>(rng_.Between(1, 30)));
    if (depth < 3 && rng_.Percent(40)) Loop(words, depth + 1);
    Straight(words, static_cast<unsigned>(rng_.Below(10)));
    words.push_back(dlx::immediate_form(dlx::kOpAddi, counter, counter, 0xFFFF));
    const dlx::Word back = static_cast<dlx::Word>(start) - static_cast<dlx::Word>(words.size()) - 1;
    words.push_back(dlx::immediate_form(dlx::kOpBnez, counter, 0, back));
  }

  // The program ends in a halt, or jumps back to its start, or runs on
  // into memory that holds no program.
  void Ending(std::vector<dlx::Word>& words) {
    const unsigned pick = static_cast<unsigned>(rng_.Below(10));
    if (pick < 4) {
      words.push_back(dlx::immediate_form(dlx::kOpBeqz, 0, 0, 0xFFFF));
    } else if (pick < 9) {
      words.push_back(dlx::immediate_form(dlx::kOpJr, kCodeRegister));
    }
  }

  static constexpr unsigned kScratch = 16;
  Rng& rng_;
  bool in_ram_ = false;
  dlx::Word base_ = 0;
};

}  // namespace robustness
