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

// The line with the comma of the statement at `statement`, or an unknown place.
SourcePlace CommaOf(const SourcePlace& statement) {
  for (const CommaOperand& operand : Recorded())
    if (SamePlace(operand.statement, statement)) return operand.line;
  return SourcePlace();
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
  if (const SourcePlace line = CommaOf(here.place); line.Known()) return line;
  // A comma in a macro call's parameter makes the error stand in the
  // macro's body: the calls that brought the line in are looked at too,
  // the innermost first.
  for (int at = here.expansion; at >= 0; at = ExpansionAt(at).outer)
    if (const SourcePlace line = CommaOf(ExpansionAt(at).call); line.Known()) return line;
  return SourcePlace();
}
