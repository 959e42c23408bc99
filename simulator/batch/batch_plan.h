// A batch run as values: the request's numbers and names resolved.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "batch/batch_command_line.h"
#include "batch/batch_values.h"

namespace tirrel {

inline constexpr Word kDefaultStepLimit = 1000000000;
/// The step limit of a traced run without --steps: a trace line per step
/// must not fill a disk by default.
inline constexpr Word kDefaultTracedStepLimit = 1000000;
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

/// A --set: a register, pc or a memory word, and its value before the run.
struct Setting {
  std::string what;  // as the command line gave it
  Watched kind;
  Word where;        // the register number or the memory address
  Word value;
};

struct BatchPlan {
  std::string code_file;
  Word steps = kDefaultStepLimit;
  std::optional<Word> until;
  std::vector<DumpRange> dumps;
  std::vector<Expectation> expects;
  std::vector<Setting> sets;
  bool json = false;
  bool quiet = false;
  std::optional<std::string> trace;
};

/// Resolves the texts of `request`: COUNT and N are numbers; WHERE, VALUE
/// and the memory word of WHAT are numbers, names of `labels`, or a name
/// with an offset (NAME+N, NAME-N); WHAT is R0 .. R31 (or r0 .. r31), pc
/// (or PC), or a memory word, and for --set not R0. Throws a BatchError for
/// a bad number, an unknown name or a malformed option value.
BatchPlan ResolveRequest(const BatchRequest& request, const LabelList& labels);

/// Refuses a --set of a memory word that is not mapped, with the status of
/// a wrong command line; known only once the memory is allocated.
void CheckSettingsInMemory(const BatchPlan& plan);

/// Applies the plan's --set values to the loaded machine, in their order.
void ApplySettings(const BatchPlan& plan);

}  // namespace tirrel
