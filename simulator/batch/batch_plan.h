// A batch run as values: the request's numbers and names resolved.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "batch/batch_command_line.h"
#include "batch/batch_values.h"

namespace tirrel {

inline constexpr Word kDefaultStepLimit = 1000000000;
/// A dump range holds at most this many words (as many as the RAM).
inline constexpr Word kMaxDumpWords = 1048576;

struct DumpRange {
  Word address;
  Word count;
};

enum class Watched { kRegister, kPc, kMemory };

struct Expectation {
  std::string what;  // as the command line gave it
  Watched kind;
  Word where;        // the register number or the memory address
  Word want;
};

struct BatchPlan {
  std::string code_file;
  Word steps = kDefaultStepLimit;
  std::optional<Word> until;
  std::vector<DumpRange> dumps;
  std::vector<Expectation> expects;
  bool json = false;
  std::optional<std::string> trace;
};

/// Resolves the texts of `request`: COUNT, N and VALUE are numbers; WHERE
/// and the memory word of WHAT are numbers or names of `labels`; WHAT is
/// R0 .. R31 (or r0 .. r31), pc (or PC), or a memory word. Throws a
/// BatchError for a bad number, an unknown name or a malformed option value.
BatchPlan ResolveRequest(const BatchRequest& request, const LabelList& labels);

}  // namespace tirrel
