// A class of submissions in a scratch folder, made from the fixture folder
// tests/fixtures/grader with the parts git cannot hold (an empty folder, a
// binary file, links), and runs of the real dlx-grade on it.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_process.h"

namespace gradetest {

namespace fs = std::filesystem;

inline const std::string kFixture = std::string(SOURCE_ROOT) + "/tests/fixtures/grader";

/// The submissions of the class in the order the reports list them, with
/// the summary marks each one gets from sum.toml.
struct Expected {
  const char* name;
  const char* marks;
  long score;
};

inline const std::vector<Expected>& ClassMarks() {
  static const std::vector<Expected> marks = {
      {"absolute", "aaa", 0}, {"binary.s", "aaa", 0}, {"broken", "aaa", 0},  {"empty", "mmm", 0},
      {"escape", "aaa", 0},   {"linkmain", "aaa", 0}, {"linkout", "aaa", 0},  {"nolabel", "n++", 4}, {"passing", "+++", 6},
      {"runaway", "sss", 0},  {"single.s", "+++", 6}, {"twomains", "mmm", 0}, {"withlib", "+++", 6},
      {"wrong", "xx+", 1}};
  return marks;
}

class ClassFolder {
 public:
  ClassFolder() : root_(testsupport::MakeTempDir()) {
    fs::copy(kFixture, root_, fs::copy_options::recursive);
    const std::string cls = root_ + "/class";
    fs::create_directory(cls + "/empty");
    // The start of an executable: NUL bytes and no line of the language.
    std::string binary("\x7f" "ELF\x02\x01\x01", 7);
    binary += std::string(40, '\0') + "\x01\x02\xff\xfe" + std::string(20, '\0');
    testsupport::WriteFileBytes(cls + "/binary.s", binary);
    // A link inside the folder that points at a classmate's file.
    fs::create_directory(cls + "/linkout");
    fs::copy_file(cls + "/passing/sum.s", cls + "/linkout/sum.s");
    fs::create_symlink("../passing/table.inc", cls + "/linkout/table.inc");
    // A main source that is a link to a classmate's.
    fs::create_directory(cls + "/linkmain");
    fs::create_symlink("../passing/sum.s", cls + "/linkmain/sum.s");
    // An include by a full path to a classmate's file.
    fs::create_directory(cls + "/absolute");
    std::string source = testsupport::ReadFileBytes(cls + "/passing/sum.s");
    const std::string include = "#include table.inc";
    source.replace(source.find(include), include.size(), "#include " + cls + "/passing/table.inc");
    testsupport::WriteFileBytes(cls + "/absolute/sum.s", source);
  }
  ~ClassFolder() { testsupport::RemoveTree(root_); }
  ClassFolder(const ClassFolder&) = delete;
  ClassFolder& operator=(const ClassFolder&) = delete;

  const std::string& root() const { return root_; }
  /// The submissions as "class/NAME", in the order of ClassMarks.
  std::vector<std::string> Submissions() const {
    std::vector<std::string> names;
    for (const Expected& expected : ClassMarks()) names.push_back(std::string("class/") + expected.name);
    return names;
  }

 private:
  std::string root_;
};

/// dlx-grade with `args`, in `cwd`.
inline testsupport::RunResult Grade(const std::vector<std::string>& args, const std::string& cwd,
                                    double timeout = 120) {
  std::vector<std::string> argv = {DLX_GRADE_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  testsupport::RunOptions options;
  options.cwd = cwd;
  options.input_from_null = true;
  options.timeout_seconds = timeout;
  return testsupport::Run(argv, options);
}

/// `first` followed by `rest`.
inline std::vector<std::string> Join(std::vector<std::string> first, const std::vector<std::string>& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

}  // namespace gradetest
