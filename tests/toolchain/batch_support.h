// Reading what a batch run and the command loop show, for the tests that
// compare the two reports of a run with each other and with the screen.
#pragma once

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace batchtest {

struct DumpRows {
  std::uint32_t address = 0;
  std::vector<std::uint32_t> words;
};

struct ExpectRow {
  std::string what;
  std::uint32_t want = 0, got = 0;
  bool ok = false;
};

/// The fields of a report (or of a screen, which has no stop, dumps or
/// expectations).
struct Fields {
  std::string stop;
  std::uint32_t pc = 0, executed = 0, bus_accesses = 0;
  std::vector<std::uint32_t> registers = std::vector<std::uint32_t>(32, 0);
  std::vector<DumpRows> memory;
  std::vector<ExpectRow> expect;
};

inline std::uint32_t Hex(const std::string& text) {
  return static_cast<std::uint32_t>(std::stoul(text, nullptr, 16));
}

// "R05 = $0000002a    R21 = $00000000" at the end of `line`, as both the
// text report and the screen write the registers.
inline bool ReadRegisterPair(const std::string& line, Fields& fields) {
  const std::string::size_type at = line.rfind("    R");
  if (at == std::string::npos || at < 15) return false;
  unsigned left = 0, right = 0, left_value = 0, right_value = 0;
  if (std::sscanf(line.c_str() + at - 15, "R%2u = $%8x    R%2u = $%8x", &left, &left_value, &right,
                  &right_value) != 4 ||
      left >= 32 || right >= 32) {
    return false;
  }
  fields.registers[left] = left_value;
  fields.registers[right] = right_value;
  return true;
}

/// Reads a text report line by line; sections are told apart by their
/// first characters.
inline Fields ParseTextReport(const std::string& text) {
  Fields fields;
  std::istringstream lines(text);
  bool new_section = true;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) {
      new_section = true;
      continue;
    }
    if (line.rfind("Stop: ", 0) == 0) fields.stop = line.substr(6);
    else if (line.rfind("PC: $", 0) == 0) fields.pc = Hex(line.substr(5));
    else if (line.rfind("Executed: ", 0) == 0) fields.executed = static_cast<std::uint32_t>(std::stoul(line.substr(10)));
    else if (line.rfind("Bus XSes: ", 0) == 0) fields.bus_accesses = static_cast<std::uint32_t>(std::stoul(line.substr(10)));
    else if (line[0] == 'R') ReadRegisterPair(line, fields);
    else if (line[0] == '$') {
      if (new_section) fields.memory.push_back({Hex(line.substr(1, 8)), {}});
      for (std::string::size_type at = 11; at + 9 <= line.size(); at += 10) {
        fields.memory.back().words.push_back(Hex(line.substr(at + 1, 8)));
      }
    } else if (line.rfind("Expect ", 0) == 0) {
      // "Expect WHAT: want $HEX (DEC), got $HEX (DEC), ok"
      ExpectRow row;
      const std::string::size_type colon = line.rfind(": want $");
      const std::string::size_type got = line.rfind(", got $");
      row.what = line.substr(7, colon - 7);
      row.want = Hex(line.substr(colon + 8, 8));
      row.got = Hex(line.substr(got + 7, 8));
      row.ok = line.substr(line.size() - 2) == "ok";
      fields.expect.push_back(row);
    }
    new_section = false;
  }
  return fields;
}

/// The registers, pc and counters of the last screen that `screens` shows.
inline Fields ParseLastScreen(const std::string& screens) {
  Fields fields;
  const std::string::size_type start = screens.rfind("\x1b[H\x1b[2J");
  std::istringstream lines(screens.substr(start == std::string::npos ? 0 : start));
  for (std::string line; std::getline(lines, line);) {
    ReadRegisterPair(line, fields);
    // The status rows end in the memory window: an address and four words.
    if (line.size() == 23 + 10 + 4 * 10 && line.compare(23, 1, "$") == 0 && line[32] == ':') {
      if (fields.memory.empty()) fields.memory.push_back({Hex(line.substr(24, 8)), {}});
      for (std::string::size_type at = 34; at < line.size(); at += 10) {
        fields.memory.back().words.push_back(Hex(line.substr(at + 1, 8)));
      }
    }
    if (line.rfind("      PC: $", 0) == 0) fields.pc = Hex(line.substr(11, 8));
    if (line.rfind("Executed: ", 0) == 0) fields.executed = static_cast<std::uint32_t>(std::stoul(line.substr(10)));
    if (line.rfind("Bus XSes: ", 0) == 0) fields.bus_accesses = static_cast<std::uint32_t>(std::stoul(line.substr(10)));
  }
  return fields;
}

}  // namespace batchtest
