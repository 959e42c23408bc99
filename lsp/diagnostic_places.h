// Where the reader looks for a diagnostic: an error in a macro's body is
// also shown at the outermost call, and one in a file that is not open at
// the #include line of an open document that leads to it, the inner place
// as related information.
#pragma once

#include <vector>

#include "assembly.h"
#include "program_view.h"
#include "workspace.h"

namespace lsp {

/// Whether a diagnostic of the list stands in a macro's body or in a file
/// that is not open.
bool NeedsOuterPlaces(const std::vector<AssemblerDiagnostic>& diagnostics, const Workspace& workspace);
/// Adds those copies to the diagnostics of one assembly of `view`'s program.
void AddOuterPlaces(std::vector<AssemblerDiagnostic>& diagnostics, const ProgramView& view,
                    const Workspace& workspace);

}  // namespace lsp
