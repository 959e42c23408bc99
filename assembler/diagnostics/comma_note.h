// Operands written with commas, as other assemblers separate them: the
// scanner takes "R1,R0,5" for one word, so the error it leads to rarely
// names the comma. A located error on such a statement gains a note at the
// line with the comma.
#pragma once

#include "diagnostics/source_place.h"

/// Forgets every statement recorded, for a new source.
void ForgetCommaOperands();

/// The statement at `statement` holds an operand with a comma on `line`.
void RecordCommaOperand(const SourcePlace& statement, const SourcePlace& line);

/// While the source is read: the line with a comma of the statement being
/// read or of the one just before it, whose extra words the errors that
/// follow usually stem from; an unknown place for none.
void SetCommaInSight(const SourcePlace& line);

/// The line with the comma that an error at `here` gets a note for, or an
/// unknown place: while reading, the comma in sight; later, the comma of
/// the statement that `here` names.
SourcePlace CommaNoteFor(const DiagnosticPlace& here);
