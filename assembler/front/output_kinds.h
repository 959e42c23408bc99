// What each kind of output begins with, so that an existing file that
// morwen did not write (a source named where the code file belongs, say)
// is never written over.
#pragma once

#include <cstddef>
#include <string_view>

#include "front/output_files.h"

/// Whether `head`, the first bytes of a file, is how an output of `role`
/// begins, or the start of that (an output cut off early). Either listing
/// may begin a listing file: one file may take both listings.
bool BeginsLikeOutput(OutputRole role, std::string_view head);

/// Whether the regular file `name` may be written over as an output of
/// `role`: it is empty, begins like such an output, or cannot be read
/// (then nothing can be told, and it is written as any output is).
bool MayWriteOver(OutputRole role, const char* name);
