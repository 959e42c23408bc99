// The breakpoints a client set, by kind: each kind is replaced as a whole
// by its request. A breakpoint stops before the word at its address when
// its condition holds and its hit condition says so; a data breakpoint
// stops after a step that wrote its word.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "values.h"

namespace dap {

enum class BreakpointKind { kLine, kFunction, kInstruction };

struct Breakpoint {
  int id = 0;
  BreakpointKind kind = BreakpointKind::kLine;
  bool verified = false;
  std::string message;  // why it is not verified
  std::vector<Word> addresses;  // a macro's line: one per expansion
  std::optional<Condition> condition;
  std::optional<HitCondition> hit_condition;
  unsigned long hits = 0;
  // Where a line breakpoint stands (the line may have moved to the next
  // line with a word).
  std::string source;
  long line = 0;
};

struct DataBreakpoint {
  int id = 0;
  Word address = 0;
};

class Breakpoints {
 public:
  int NextId() { return ++last_id_; }
  /// Replaces the line breakpoints of one source file.
  void SetLines(const std::string& source, std::vector<Breakpoint> breakpoints);
  void SetFunctions(std::vector<Breakpoint> breakpoints) { functions_ = std::move(breakpoints); }
  void SetInstructions(std::vector<Breakpoint> breakpoints) { instructions_ = std::move(breakpoints); }
  void SetData(std::vector<DataBreakpoint> breakpoints) { data_ = std::move(breakpoints); }
  void Clear();

  /// The addresses of every verified breakpoint.
  std::vector<Word> Addresses() const;
  /// The verified breakpoints at `address`.
  std::vector<Breakpoint*> At(Word address);
  const std::vector<DataBreakpoint>& Data() const { return data_; }
  /// The data breakpoint on `address`, or nullptr.
  const DataBreakpoint* DataAt(Word address) const;

 private:
  template <typename Visit>
  void ForEach(Visit visit);
  int last_id_ = 0;
  std::map<std::string, std::vector<Breakpoint>> lines_;
  std::vector<Breakpoint> functions_;
  std::vector<Breakpoint> instructions_;
  std::vector<DataBreakpoint> data_;
};

}  // namespace dap
