// A launch of a source: the program assembled in this process with the
// assembler's own library, and where each of its words came from.
#pragma once

#include <string>
#include <vector>

#include "source_map.h"

namespace dap {

/// Whether `path` names a code file rather than a source: by its name
/// (.cod) or by a first line that is a code file's keyword.
bool IsCodeFile(const std::string& path);

struct AssembledProgram {
  bool complete = false;
  std::string error;   ///< the assembly's errors with file and line, one a line
  std::string code;    ///< the code file's text
  std::string labels;  ///< the label list's text
  SourceMap places;
};

AssembledProgram AssembleSource(const std::string& path, const std::vector<std::string>& include_folders);

}  // namespace dap
