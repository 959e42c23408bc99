// The tests file of dlx-grade: TOML, top-level defaults and one [[test]]
// table per test. Each test's set, expect, steps, until and dump become
// the options of a batch run (tirrel --run), checked by the batch mode's
// own code; names are resolved later, against each submission's labels.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "batch/batch_command_line.h"

namespace grader {

struct TestCase {
  std::string name;
  long points = 1;
  tirrel::BatchRequest request;  ///< the batch options of this test
};

struct TestsFile {
  std::optional<std::string> main;        ///< the main source of a folder
  std::vector<std::string> include_dirs;  ///< real paths, in order
  std::vector<TestCase> tests;
  long MaxScore() const;
};

/// A tests file that cannot be used: the whole located line
/// ("sum.toml:7:12: error: ...\n"), or a line without place.
struct TestsFileError {
  std::string message;
};

/// Reads the tests file at `path`; include folders are relative to the
/// file's folder. Throws TestsFileError.
TestsFile ReadTestsFile(const std::string& path);

/// The same for the text of a tests file named `path`, its include folders
/// relative to `base_dir`.
TestsFile ParseTestsText(const std::string& text, const std::string& path, const std::string& base_dir);

}  // namespace grader
