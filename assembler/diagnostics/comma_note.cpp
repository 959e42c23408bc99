/*
 * Picks the line that a located error's comma note points at. The comma in sight is the first
 * answer while one is set; otherwise the recorded statements are searched for the place of the
 * error. ForgetCommaOperands clears both.
 */
#include "diagnostics/comma_note.h"

#include <vector>

namespace {

struct CommaOperand {
  SourcePlace statement;
  SourcePlace line;
};

// Only statements with a comma are recorded, which few sources have.
std::vector<CommaOperand>& Recorded() {
  static std::vector<CommaOperand> recorded;
  return recorded;
}

SourcePlace in_sight;

bool SamePlace(const SourcePlace& a, const SourcePlace& b) {
  return a.file == b.file && a.line == b.line && a.count == b.count;
}

}  // namespace

void ForgetCommaOperands() {
  Recorded().clear();
  in_sight = SourcePlace();
}

void RecordCommaOperand(const SourcePlace& statement, const SourcePlace& line) {
  std::vector<CommaOperand>& recorded = Recorded();
  // Compares with the last entry only: several commas in one statement, recorded in a row, keep
  // the first one's line.
  if (!recorded.empty() && SamePlace(recorded.back().statement, statement)) return;
  recorded.push_back(CommaOperand{statement, line});
}

void SetCommaInSight(const SourcePlace& line) { in_sight = line; }

SourcePlace CommaNoteFor(const DiagnosticPlace& here) {
  if (in_sight.Known() || !here.place.Known()) return in_sight;
  for (const CommaOperand& operand : Recorded())
    if (SamePlace(operand.statement, here.place)) return operand.line;
  return SourcePlace();
}
