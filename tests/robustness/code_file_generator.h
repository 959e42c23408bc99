// Hostile code files: valid blocks in every number notation the loader
// reads, then cut blocks, huge counts, 1000-character lines, binary
// garbage, keywords it must refuse and fills of the whole address space.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "corpus.h"
#include "random.h"

namespace robustness {
namespace code_detail {

// Opcodes of the immediate form and function codes of the register form,
// so most generated words are instructions the core really executes.
inline std::uint32_t InstructionWord(Rng& rng) {
  // Each value fits in the six bits left above the shift by 26 in the default case, so it cannot
  // spill out of the word: 0x23 becomes 0x8C000000.
  static const std::uint32_t opcodes[] = {0x23, 0x2B, 0x0B, 0x19, 0x1A, 0x1B, 0x1C, 0x1D,
                                          0x1E, 0x04, 0x05, 0x16, 0x17, 0x30, 0x18, 0x3F};
  static const std::uint32_t functions[] = {0x00, 0x02, 0x22, 0x23, 0x24, 0x25, 0x26, 0x3F};
  std::uint32_t rs1 = static_cast<std::uint32_t>(rng.Below(32)) << 21;
  std::uint32_t r2 = static_cast<std::uint32_t>(rng.Below(32)) << 16;
  switch (rng.Below(6)) {
    case 0:
      return rs1 | r2 | (static_cast<std::uint32_t>(rng.Below(32)) << 11) | rng.Pick(functions);
    case 1:
      return rng.Word();
    case 2:
      return 0xFFFFFFFFu;
    default:
      // Three of the six draws end here, so this form is the most frequent. The mask keeps the
      // random low half out of the two register fields above it.
      return (rng.Pick(opcodes) << 26) | rs1 | r2 | (rng.Word() & 0xFFFF);
  }
}

inline std::uint32_t Address(Rng& rng) {
  switch (rng.Below(8)) {
    case 0:
      return 0;
    case 1:
    case 2:
      return static_cast<std::uint32_t>(rng.Below(0x10000));
    case 3:
      return 0xFFF0;
    case 4:
      return 0x00800000u + static_cast<std::uint32_t>(rng.Below(0x100000));
    case 5:
      // Both values sit at the edge of the range of case 4, which ends at 0x008FFFFF: one is
      // sixteen below its end, the other just past it. A block placed at the first can start
      // inside and run out.
      return rng.Percent(50) ? 0x008FFFF0u : 0x00900000u;
    case 6:
      return 0xFFFFFFF0u;
    default:
      return rng.Word();
  }
}

inline std::string Binary(std::uint32_t value, int digits) {
  std::string text = "%";
  // Digits are written from the highest bit down, so Binary(5, 4) gives "%0101". LongLine asks for
  // far more than 32 digits; the test bit < 32 comes first because shifting a 32-bit value by 32
  // or more is undefined, and those places become leading zeros.
  for (int bit = digits - 1; bit >= 0; --bit) text += (bit < 32 && (value >> bit) & 1) ? '1' : '0';
  return text;
}

// One number line in one of the notations, now and then with odd extras.
inline std::string NumberLine(Rng& rng, std::uint32_t value) {
  char text[64];
  switch (rng.Below(12)) {
    case 0:
      std::snprintf(text, sizeof text, "$%x", value);
      break;
    case 1:
      std::snprintf(text, sizeof text, "%X", value);
      break;
    case 2:
      return Binary(value, 32) + "\n";
    case 3:
      std::snprintf(text, sizeof text, "0x$%X", value);
      break;
    case 4:
      // The subtraction wraps modulo 2^32, so the text still names the same 32-bit value:
      // 0xFFFFFFF0 is written as " -16", and 1 as " -4294967295".
      std::snprintf(text, sizeof text, " -%u", 0u - value);
      break;
    case 5:
      std::snprintf(text, sizeof text, "0X%x junk", value);
      break;
    case 6:
      std::snprintf(text, sizeof text, "0x%08X\r", value);
      break;
    default:
      std::snprintf(text, sizeof text, "0x%08X", value);
      break;
  }
  return std::string(text) + "\n";
}

inline std::uint32_t Count(Rng& rng) {
  static const std::uint32_t odd[] = {0, 1, 0xFFFFFFFFu, 0x80000000u, 0x100000u, 0x10001u, 65536};
  // Four times in five the count is below 40, which Block follows with as many words.
  return rng.Percent(20) ? rng.Pick(odd) : static_cast<std::uint32_t>(rng.Below(40));
}

inline std::string Block(Rng& rng) {
  static const char* const keywords[] = {".CODE", ".DATA", ".CODEX", ".DATA trailing"};
  static const char* const refused[] = {".code", " .CODE", ".FILE", "CODE", ".DAT", "\t.DS"};
  std::uint64_t kind = rng.Below(10);
  if (kind < 5) {
    std::uint32_t count = Count(rng);
    // Huge counts are followed by only a few words: the file ends first.
    std::uint32_t lines = count > 64 ? static_cast<std::uint32_t>(rng.Below(64)) : count;
    // One block in ten gets a number of words unrelated to its count, so small counts too can be
    // followed by too few or too many lines.
    if (rng.Percent(10)) lines = static_cast<std::uint32_t>(rng.Below(64));
    std::string text = std::string(rng.Pick(keywords)) + "\n" + NumberLine(rng, Address(rng)) +
                       NumberLine(rng, count);
    for (std::uint32_t k = 0; k < lines; ++k) text += NumberLine(rng, InstructionWord(rng));
    return text;
  }
  // A fill carries one value line whatever its count, so even a huge count makes a complete block
  // here.
  if (kind < 8) {
    std::string keyword = rng.Percent(80) ? ".DS" : ".DSX";
    std::uint32_t address = rng.Percent(30) ? 0x00800000u : Address(rng);
    return keyword + "\n" + NumberLine(rng, address) + NumberLine(rng, Count(rng)) +
           NumberLine(rng, InstructionWord(rng));
  }
  if (kind < 9) return "\n\r\n";
  return std::string(rng.Pick(refused)) + "\n0x00000000\n0x00000001\nname\n";
}

// Bytes for a line: anything but a line end.
inline std::string Garbage(Rng& rng, std::size_t length) {
  std::string text(length, ' ');
  for (auto& c : text) {
    c = static_cast<char>(rng.Below(256));
    // A line end would split the line in two, so it is replaced; NUL and the other bytes stay.
    if (c == '\n') c = '\r';
  }
  return text;
}

inline std::string LongLine(Rng& rng) {
  std::size_t n = rng.Percent(50) ? 1000 : rng.Between(250, 300);
  switch (rng.Below(5)) {
    case 0:
      return std::string(n, '1');
    case 1:
      return "0x" + std::string(n, 'F');
    case 2:
      // Since n is well above 32, the last 32 digits hold the whole word and the rest are zeros.
      return Binary(rng.Word(), static_cast<int>(n));
    case 3:
      return ".CODE" + std::string(n, ' ');
    default:
      return Garbage(rng, n);
  }
}

// Line starts, so whole lines can be cut, replaced or inserted.
inline std::vector<std::size_t> LineStarts(const std::string& text) {
  // The list is never empty, so a pick from it works for an empty text too. A text that ends in a
  // line end also yields its own size, which lets an insertion append: "a\nb\n" gives 0, 2 and 4.
  std::vector<std::size_t> starts = {0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') starts.push_back(i + 1);
  }
  return starts;
}

// Applies one change in place and appends its name to the summary. The line position is at most
// the size of the text, so it is valid for both cutting and inserting; it goes stale once the text
// changes, hence one change per call.
inline void Mutate(Rng& rng, std::string& text, std::string& summary) {
  std::vector<std::size_t> starts = LineStarts(text);
  std::size_t line = rng.Pick(starts);
  switch (rng.Below(10)) {
    case 0:
      summary += " cut";
      // The + 1 allows every length from nothing to the whole text, and keeps the bound above zero
      // when the text is empty.
      text.resize(rng.Below(text.size() + 1));
      break;
    case 1:
      summary += " cut-line";
      text.resize(line);
      break;
    case 2: {
      summary += " flip";
      for (std::uint64_t n = rng.Between(1, 6); n > 0 && !text.empty(); --n) {
        text[rng.Below(text.size())] = static_cast<char>(rng.Below(256));
      }
      break;
    }
    case 3:
      summary += " long-line";
      text.insert(line, LongLine(rng) + "\n");
      break;
    case 4:
      summary += " garbage";
      text.insert(rng.Below(text.size() + 1), Garbage(rng, rng.Between(1, 300)));
      break;
    case 5:
      summary += " huge-count";
      // Only one word follows the count, so whatever lines come after the insertion stand where
      // further words would be.
      text.insert(line, ".CODE\n0x00000000\n0xFFFFFFFF\n0x2C010001\n");
      break;
    case 6:
      summary += " huge-fill";
      text.insert(line, ".DS\n$00800000\n0xFFFFFFFF\n0x12345678\n");
      break;
    case 7:
      summary += " nul";
      // The count and character form is needed, as a string built from a literal would end at the
      // first NUL.
      text.insert(rng.Below(text.size() + 1), std::string(rng.Between(1, 3), '\0'));
      break;
    case 8:
      summary += " block";
      text.insert(line, Block(rng));
      break;
    default: {
      summary += " crlf";
      std::string converted;
      // The result is built apart, since the loop is still reading the text. A line that already
      // ends in "\r\n" comes out with "\r\r\n".
      for (char c : text) converted += c == '\n' ? std::string("\r\n") : std::string(1, c);
      text = converted;
      break;
    }
  }
}

}  // namespace code_detail

/// A code file made from the corpus or from scratch, then mutated.
inline std::string MakeCodeFile(Rng& rng, const std::vector<CorpusFile>& code_files,
                                std::string& summary) {
  std::string text;
  // The test for an empty corpus comes first, so nothing is picked from an empty list and blocks
  // are generated instead.
  if (!code_files.empty() && rng.Percent(50)) {
    const CorpusFile& file = rng.Pick(code_files);
    text = file.bytes;
    summary += "mutated " + file.path + ":";
  } else {
    for (std::uint64_t n = rng.Between(0, 6); n > 0; --n) text += code_detail::Block(rng);
    summary += "generated:";
  }
  // Zero to three changes are made, each on the result of the one before, so some files stay as
  // they were built.
  for (std::uint64_t n = rng.Below(4); n > 0; --n) code_detail::Mutate(rng, text, summary);
  return text;
}

}  // namespace robustness
