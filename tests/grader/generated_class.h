// Generated submissions: the single-file form of examples/sum.s (fixture
// class/single.s) passing, wrong, running away, not assembling or without
// a label, each with random details, and random programs of the
// robustness generator. Written as NNNN.s into one folder.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "../robustness/program_generator.h"
#include "../robustness/random.h"
#include "run_process.h"

namespace gradetest {

inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::string::size_type at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

inline std::string GeneratedSubmission(robustness::Rng& rng, const std::string& single) {
  std::string source = single;
  // Padding before the final loop moves the labels that follow the code.
  for (std::uint64_t k = rng.Below(4); k > 0; --k) source = Replaced(source, "halt:", "        NOP\nhalt:");
  switch (rng.Below(6)) {
    case 0: return source;
    case 1: return Replaced(source, "ADDI R3 R0 0", "ADDI R3 R0 " + std::to_string(rng.Between(1, 500)));
    case 2: return Replaced(source, "ADDI R2 R2 -1", "ADDI R2 R2 0");
    case 3: return Replaced(source, "ADD  R3 R3 R4", rng.Percent(50) ? "ADDD R3 R3 R4" : "ADD R3 R3 nowhere");
    case 4: return Replaced(Replaced(source, "result: DS 1", "total:  DS 1"), "R0 result", "R0 total");
    default: return robustness::MakeProgram(rng);
  }
}

/// Writes `count` submissions into `dir`; returns their paths relative to
/// `prefix`.
inline std::vector<std::string> WriteGeneratedClass(const std::string& dir, const std::string& prefix, int count,
                                                    std::uint64_t seed) {
  const std::string single = testsupport::ReadFileBytes(std::string(SOURCE_ROOT) +
                                                        "/tests/fixtures/grader/class/single.s");
  robustness::Rng rng(seed);
  std::vector<std::string> names;
  for (int k = 0; k < count; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "%04d.s", k);
    testsupport::WriteFileBytes(dir + "/" + name, GeneratedSubmission(rng, single));
    names.push_back(prefix + name);
  }
  return names;
}

}  // namespace gradetest
