// Random programs that the assembler should translate completely: macros
// with parameters and local labels, calls of earlier macros, labels used
// before and after their definition, constants, data words, reserved areas
// and set PC statements. Mutated lightly, they carry hostile details deep
// into translation and output instead of stopping in the scanner.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "random.h"

namespace robustness {
namespace program_detail {

struct Macro {
  std::string name;
  int parameters;
};

inline std::string Reg(Rng& rng, int parameters) {
  if (parameters > 0 && rng.Percent(50)) return "$" + std::to_string(rng.Between(1, parameters));
  return "R" + std::to_string(rng.Below(32));
}

inline std::string Value(Rng& rng, const std::vector<std::string>& labels) {
  static const char* const odd[] = {"0x100000000", "-2147483649", "0xFFFFFFFF", "-32768", "32767",
                                    "65535",       "010",         "08",         "-1",     "0"};
  if (!labels.empty() && rng.Percent(30)) return rng.Pick(labels);
  if (rng.Percent(15)) return rng.Pick(odd);
  return std::to_string(static_cast<int>(rng.Below(2000)) - 1000);
}

inline std::string Instruction(Rng& rng, int parameters, const std::vector<std::string>& labels,
                               const std::vector<std::string>& targets) {
  static const char* const three_reg[] = {"ADD", "SUB", "AND", "OR", "XOR"};
  static const char* const immediate[] = {"LW",   "SW",   "ADDI", "SGTI", "SEQI",
                                          "SGEI", "SLTI", "SNEI", "SLEI"};
  static const char* const two_reg[] = {"SLLI", "SRLI", "MOVE"};
  auto r = [&] { return Reg(rng, parameters); };
  switch (rng.Below(7)) {
    case 0:
      return std::string(rng.Pick(three_reg)) + " " + r() + " " + r() + " " + r();
    case 1:
    case 2:
      return std::string(rng.Pick(immediate)) + " " + r() + " " + r() + " " + Value(rng, labels);
    case 3:
      return std::string(rng.Pick(two_reg)) + " " + r() + " " + r();
    case 4: {
      std::string target = targets.empty() || rng.Percent(10) ? Value(rng, {}) : rng.Pick(targets);
      return std::string(rng.Percent(50) ? "BEQZ " : "BNEZ ") + r() + " " + target;
    }
    case 5:
      return std::string(rng.Percent(50) ? "JR " : "JALR ") + r();
    default:
      return "NOP";
  }
}

// A call passes registers: a "$1" among its words would reach the callee as
// written, not as the caller's parameter, and stop the translation.
inline std::string Call(Rng& rng, const Macro& macro, int parameters) {
  std::string text = macro.name;
  for (int k = 0; k < macro.parameters; ++k) {
    text += " " + (rng.Percent(95) ? Reg(rng, 0) : Reg(rng, parameters));
  }
  return text;
}

// The statements of one body. `labels` holds the labels of MAIN that values
// may name; a body of MAIN adds its own labels and constants to it.
inline std::string Body(Rng& rng, int parameters, const std::vector<Macro>& callable,
                        const std::string& prefix, std::vector<std::string>& labels,
                        int statements) {
  std::vector<std::string> local;
  for (int k = 0; k < 4; ++k) local.push_back(prefix + std::to_string(k));
  std::vector<bool> placed(local.size(), false);
  std::string text;
  for (int s = 0; s < statements; ++s) {
    std::size_t label = rng.Below(local.size() * 3);
    if (label < local.size() && !placed[label]) {
      placed[label] = true;
      text += local[label] + ":" + (rng.Percent(50) ? "\n" : " ");
    }
    std::uint64_t kind = rng.Below(20);
    if (kind < 13) {
      text += "        " + Instruction(rng, parameters, labels, local);
    } else if (kind < 15 && !callable.empty()) {
      text += "        " + Call(rng, rng.Pick(callable), parameters);
    } else if (kind < 16) {
      text += "        DC " + Value(rng, labels);
    } else if (kind < 17) {
      text += "        DS " + std::to_string(rng.Below(5)) + (rng.Percent(50) ? " 7" : "");
    } else if (kind < 18) {
      text += "* remark " + std::to_string(s);
    } else if (parameters == 0 && kind < 19) {
      std::string name = prefix + "c" + std::to_string(s);
      text += name + ": = " + std::to_string(rng.Below(100));
      labels.push_back(name);
    } else {
      text += "        NOP * trailing remark";
    }
    text += "\n";
  }
  // Every local label is defined, so every reference resolves.
  for (std::size_t k = 0; k < local.size(); ++k) {
    if (!placed[k]) text += local[k] + ": NOP\n";
  }
  if (parameters == 0) labels.insert(labels.end(), local.begin(), local.end());
  return text;
}

}  // namespace program_detail

inline std::string MakeProgram(Rng& rng) {
  using namespace program_detail;
  std::vector<Macro> macros;
  std::vector<std::string> labels;  // labels and constants of MAIN defined so far
  std::string text = "* generated program\n        NOP\n";
  for (std::uint64_t m = rng.Below(5); m > 0; --m) {
    Macro macro{"mac" + std::to_string(macros.size()), static_cast<int>(rng.Below(4))};
    text += "MA " + macro.name + " (" + std::to_string(macro.parameters) + ")\n";
    std::vector<std::string> none;
    text += Body(rng, macro.parameters, macros, macro.name + "l", none,
                 static_cast<int>(rng.Between(1, 8)));
    text += "ME\n";
    macros.push_back(macro);
  }
  if (rng.Percent(20)) text += "        PC = " + std::to_string(rng.Between(1, 0x8000)) + "\n";
  text += Body(rng, 0, macros, "main", labels, static_cast<int>(rng.Between(3, 40)));
  if (rng.Percent(20)) {
    text += "        PC = 0x00800000\nram:    DS " + std::to_string(rng.Below(100)) + " 1\n";
  }
  return text + "stop:   BEQZ R0 stop\n";
}

}  // namespace robustness
