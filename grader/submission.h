// Where a submission's files are: its folder, its main source, and which
// files it may read (its own and those of the tests' include folders).
#pragma once

#include <string>
#include <vector>

#include "tests_file.h"

namespace grader {

struct SubmissionFiles {
  bool found = false;
  std::string missing;  ///< why there is no main source, when not found
  std::string folder;   ///< the folder the submission is assembled in
  std::string main;     ///< the main source, relative to `folder`
  std::vector<std::string> allowed;  ///< real paths of folders (with "/") or of single files
};

/// A folder's main source is the one the tests name, else its only .s file
/// at the top; a file is its own main source and the only file of its own
/// that it may read.
SubmissionFiles FindSubmissionFiles(const std::string& submission, const TestsFile& tests);

/// Whether `path` (relative to the working folder) leads, all its links
/// followed, into one of `allowed`.
bool MayRead(const std::string& path, const std::vector<std::string>& allowed);

}  // namespace grader
