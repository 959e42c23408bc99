// The outputs of a run: the code file, the dump and the label list. Each is
// held back, in memory or under a temporary name in its target's folder,
// and written onto its target only when the run is complete, so no file is
// cut before the whole source, includes and all, has been read. Outputs
// that are no regular files (a device, a pipe) are written directly.
#pragma once

#include <cstdio>

enum class OutputRole { kCode, kDump, kLabels };

/// Creates the output for `name` and returns its stream; a repeated role
/// replaces the earlier output, which leaves no file. A name that cannot be
/// created ends the run: "Cannot open %s !", status 10.
std::FILE* CreateOutput(OutputRole role, const char* name);

/// Cuts an output at its position (a listing written over an earlier one
/// is cut to its own length); a device or a pipe is left as it is. False
/// when that fails.
bool CutOutputAtPosition(std::FILE* stream);

/// The name the output was created for, or null.
const char* OutputName(OutputRole role);

/// Ends the run, with no file changed, when an output would replace the
/// included file that `included` has open: status 10.
void RefuseIncludedOutput(std::FILE* included);

/// Tells that the whole source has been read: from now on an output over
/// an existing file that outgrows its room in memory goes on over the file.
void SourceIsRead();

/// Closes every output, checking that all of it was written, and moves it
/// onto its target; "Cannot write %s !", status 10, when that fails.
void CommitOutputs();

/// What a run that ends without CommitOutputs leaves, also when it runs out
/// of memory (nothing here allocates): the code file empty, each listing as
/// written so far, no temporary file. Called at the exit by itself.
void AbandonOutputs();
