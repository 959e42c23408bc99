// Hostile command streams for the simulator on a pipe: every command
// letter with odd arguments, dialogues left unanswered, long lines, binary
// garbage and loads of missing files and folders.
//
// Every run stays bounded: on a pipe no key is ever waiting, so a run stops
// only at its count or target. Counts stay small, "g" is only aimed where
// the program counter must arrive (a target a few steps ahead in unmapped
// memory, which always reads as an undefined word that only advances the
// counter), and long or garbage lines hold none of the letters g, r and n,
// so the rest of a line that a reader splits cannot start a run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "random.h"
#include "work_dir.h"

namespace robustness {
namespace command_detail {

inline std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "$%x", value);
  return text;
}

// Any number text: the command decides whether it is harmless.
inline std::string AnyNumber(Rng& rng) {
  static const char* const odd[] = {"",
                                    "0",
                                    "-1",
                                    "$",
                                    "0x",
                                    "%",
                                    "%101",
                                    "%1111111111111111111111111111111111111111",
                                    "--$10",
                                    "0X10",
                                    "$ffffffff",
                                    "99999999999",
                                    "-99999999999",
                                    " 5",
                                    "$-5",
                                    "0x-5",
                                    "abc",
                                    "$800000",
                                    "$8FFFFF",
                                    "%2",
                                    "-%1",
                                    "0x7FFFFFFF",
                                    "2147483648",
                                    "$00800010"};
  switch (rng.Below(4)) {
    case 0:
      return Hex(rng.Word());
    case 1:
      return std::to_string(rng.Below(100000));
    default:
      return rng.Pick(odd);
  }
}

// Counts for r: small, zero, negative or not numbers at all.
inline std::string RunCount(Rng& rng) {
  static const char* const counts[] = {"",
                                       "0",
                                       "-1",
                                       "-99999999999",
                                       "1",
                                       "7",
                                       "$10",
                                       "%1111",
                                       "65536",
                                       "100000",
                                       "0x186A0",
                                       "abc",
                                       "--5",
                                       "$",
                                       "0x",
                                       "%",
                                       "%11111111111111111111",
                                       "65535",
                                       "131072"};
  if (rng.Percent(1)) return "1000000";
  return rng.Pick(counts);
}

inline std::string NextCount(Rng& rng) {
  static const char* const counts[] = {"", "0", "-1", "1", "3", "$a", "%11", "30", "--2", "x"};
  return rng.Pick(counts);
}

// A line of any bytes but a line end and the run letters.
inline std::string SafeBytes(Rng& rng, std::size_t length) {
  std::string text(length, ' ');
  for (auto& c : text) {
    do {
      c = static_cast<char>(rng.Below(256));
    } while (c == '\n' || c == 'g' || c == 'r' || c == 'n');
  }
  return text;
}

inline std::string FileName(Rng& rng) {
  static const char* const names[] = {
      kCodeFileName, kDefaultCodeFile, "nosuch.cod", kDirectoryName, ".", "/", "",
      "prog.cod  ",  " prog.cod",      "in.s"};
  if (rng.Percent(5)) return std::string(300, 'x') + ".cod";
  return rng.Pick(names);
}

inline std::string Register(Rng& rng) {
  static const char* const registers[] = {"",   " 5",  " R5",     " r31", " R0",
                                          " 0", " 32", " R32",    " R-1", " Rx",
                                          " R", "R5",  " %11111", " $1f", "  7"};
  return rng.Pick(registers);
}

// The fill dialogue: value, start and end, or an answer missing.
inline std::string Fill(Rng& rng) {
  static const char* const starts[] = {"", "0", "$800000", "$FFFFFFF0", "$8FFFFF", "-1", "$10000"};
  static const char* const ends[] = {"",          "+4",        "$800003", "+0",       "+4294967295",
                                     "$7FFFFFFF", "$FFFFFFFF", "0",       "+$100000", "+",
                                     "+-1",       "$8FFFFF"};
  std::string text = "f " + AnyNumber(rng) + "\n";
  if (rng.Percent(90)) text += std::string(rng.Pick(starts)) + "\n";
  if (rng.Percent(90)) text += std::string(rng.Pick(ends)) + "\n";
  return text;
}

// A "g" whose target the counter reaches: a few steps ahead in unmapped
// memory, or where it already is. Two empty lines first answer any dialogue
// left open (or take a step), so "j" and "g" are read as commands.
inline std::string BoundedGo(Rng& rng) {
  if (rng.Percent(20)) return "\n\nreset\ng 0\n";
  std::uint32_t from = 0x00900000u + static_cast<std::uint32_t>(rng.Below(0xF0000000u));
  std::uint32_t to = from + static_cast<std::uint32_t>(rng.Below(rng.Percent(90) ? 100 : 100000));
  return "\n\nj " + Hex(from) + "\ng " + Hex(to) + "\n";
}

inline std::string Command(Rng& rng) {
  static const char* const plain[] = {"",  "",   "?",    "h",       "help", "reset", "init",
                                      "c", "m",  "rese", "inix",    "x",    "zzz",   "Q",
                                      "l", "cc", "mm",   "help me", "\r",   "\t",    " "};
  switch (rng.Below(17)) {
    case 0:
    case 1:
      return std::string(rng.Pick(plain)) + "\n";
    case 2:
      return "l " + FileName(rng) + "\n" + (rng.Percent(80) ? "\n" : "");
    case 3:
      return Fill(rng);
    case 4:
      return "s" + Register(rng) + "\n" + (rng.Percent(80) ? AnyNumber(rng) + "\n" : "");
    case 5:
    case 6:
      return "r " + RunCount(rng) + "\n";
    case 7:
      return "n " + NextCount(rng) + "\n";
    case 8:
      return "p " + AnyNumber(rng) + "\n" + (rng.Percent(80) ? "\n" : "");
    case 9:
      return "j " + AnyNumber(rng) + "\n";
    case 10:
      return "d " + AnyNumber(rng) + "\n";
    case 11:
      return BoundedGo(rng);
    case 12:
      return SafeBytes(rng, rng.Percent(50) ? 1000 : rng.Between(250, 300)) + "\n";
    case 13:
      return SafeBytes(rng, rng.Between(1, 40)) + "\n";
    case 14:
      return "p 1" + std::string(1, '\0') + "2\n\n";
    case 15:
      return "j " + AnyNumber(rng) + "\r\n";
    default:
      return "h\n" + SafeBytes(rng, rng.Below(5)) + "\n";
  }
}

// How a stream ends: quit, just stop, stop inside a line or a dialogue.
inline std::string Ending(Rng& rng) {
  static const char* const endings[] = {
      "q\n", "q\n",     "q\n",   "quit\n",         "qx\n",   "",      "",
      "q",   "p 5",     "f 1\n", "f 1\n$800000\n", "s R5\n", "p 5\n", "l prog.cod\n",
      "h\n", "l sub\n", "s"};
  return rng.Pick(endings);
}

}  // namespace command_detail

/// The bytes on standard input: the Return that ends the start-up wait
/// (usually), commands, and an ending.
inline std::string MakeCommandStream(Rng& rng, std::string& summary) {
  using namespace command_detail;
  std::string stream;
  std::uint64_t start = rng.Below(20);
  if (start == 0) {
    summary += " empty input";
    return stream;
  }
  if (start == 1) stream += SafeBytes(rng, rng.Below(20));
  if (start != 2) stream += "\n";
  for (std::uint64_t n = rng.Below(30); n > 0; --n) stream += Command(rng);
  stream += Ending(rng);
  return stream;
}

}  // namespace robustness
