// What a code file written by the assembler must look like, and the
// summary line the simulator's loader must print for it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace robustness {

struct CodeFileFacts {
  std::string problem;          // empty when the file is well formed
  bool has_file_block = false;  // a ".FILE" section, which the loader refuses
  std::uint32_t base = 0;       // start of the first .CODE or .DATA section
  std::uint32_t size = 0;       // sum of all counts, modulo 2^32 as the loader adds them
};

namespace check_detail {

inline bool IsNumberLine(const std::string& line) {
  if (line.size() != 10 || line[0] != '0' || line[1] != 'x') return false;
  for (std::size_t i = 2; i < 10; ++i) {
    char c = line[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

inline std::vector<std::string> Lines(const std::string& text, std::string& problem) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      problem = "the last line has no line end";
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace check_detail

/// Checks the sections: keyword lines, "0x%08lX" number lines, and as many
/// word lines as each count says.
inline CodeFileFacts CheckCodeFile(const std::string& text) {
  using check_detail::IsNumberLine;
  CodeFileFacts facts;
  std::vector<std::string> lines = check_detail::Lines(text, facts.problem);
  bool has_base = false;
  auto number = [&](std::size_t i, std::uint32_t& value) {
    if (i >= lines.size() || !IsNumberLine(lines[i])) {
      facts.problem = "line " + std::to_string(i + 1) + " is not a number line of the form 0x%08lX";
      return false;
    }
    value = static_cast<std::uint32_t>(std::stoul(lines[i].substr(2), nullptr, 16));
    return true;
  };
  std::size_t i = 0;
  while (facts.problem.empty() && i < lines.size()) {
    const std::string& keyword = lines[i];
    std::uint32_t address = 0, count = 0, word = 0;
    if (keyword == ".CODE" || keyword == ".DATA") {
      if (!number(i + 1, address) || !number(i + 2, count)) break;
      if (!has_base) facts.base = address;
      has_base = true;
      facts.size += count;
      for (std::uint32_t k = 0; k < count && facts.problem.empty(); ++k) number(i + 3 + k, word);
      i += 3 + count;
    } else if (keyword == ".DS") {
      if (!number(i + 1, address) || !number(i + 2, count) || !number(i + 3, word)) break;
      facts.size += count;
      i += 4;
    } else if (keyword == ".FILE") {
      if (!number(i + 1, address) || !number(i + 2, count)) break;
      if (i + 3 >= lines.size()) facts.problem = "the .FILE section has no name line";
      facts.has_file_block = true;
      i += 4;
    } else {
      facts.problem = "line " + std::to_string(i + 1) + " is no section keyword";
    }
  }
  return facts;
}

/// The line the loader prints for a file it reads completely.
inline std::string LoadSummary(const std::string& path, const CodeFileFacts& facts) {
  char text[512];
  std::snprintf(text, sizeof text, "File <%s> read. Baseaddress: $%08lx, Codesize: %lu longword%s",
                path.c_str(), static_cast<unsigned long>(facts.base),
                static_cast<unsigned long>(facts.size), facts.size == 1 ? "" : "s");
  return text;
}

}  // namespace robustness
