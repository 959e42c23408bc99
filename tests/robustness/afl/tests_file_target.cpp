// A fuzzing target for the tests file of dlx-grade: the input is the text
// of a tests file, read as the grader reads it.
//
// What a user relies on aborts when it fails, so that the fuzzer sees it as
// a crash: a file that is refused gives one line "fuzz.toml:LINE:COLUMN:
// error: TEXT" (or the line of a file that cannot be read) and nothing
// else; a file that is taken has tests with distinct names and points of 0
// or more, and every test's batch options, resolved against no labels at
// all, fail only for a name that a submission would bring: whatever else
// the batch mode refuses was refused when the file was read.
// Usage: dlx_grade_tests_file INPUT
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "batch/batch_error.h"
#include "batch/batch_plan.h"
#include "batch_messages.h"
#include "machine/memory.h"
#include "machine/output.h"
#include "tests_file.h"

namespace {

constexpr char kName[] = "fuzz.toml";

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "dlx_grade_tests_file: %s\n", what);
  std::abort();
}

void CheckRefusal(const std::string& line) {
  Require(!line.empty() && line.back() == '\n' && line.find('\n') == line.size() - 1, "one line per refusal");
  Require(line.rfind(std::string(kName) + ":", 0) == 0 && line.find(": error: ") != std::string::npos,
          "a refusal names its place");
}

void CheckTaken(const grader::TestsFile& tests) {
  Require(!tests.tests.empty(), "a taken file has a test");
  std::set<std::string> names;
  for (const grader::TestCase& test : tests.tests) {
    Require(names.insert(test.name).second, "test names differ");
    Require(test.points >= 0, "points are 0 or more");
    try {
      const tirrel::BatchPlan plan = tirrel::ResolveRequest(test.request, tirrel::LabelList());
      tirrel::CheckSettingsInMemory(plan);
    } catch (const tirrel::BatchError& error) {
      Require(grader::IsUnknownName(error.message), "only names are left to the submissions");
    }
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::string messages;
  tirrel::CaptureOutput(&messages);
  const bool have_memory = tirrel::InitMem();
  tirrel::CaptureOutput(nullptr);
  if (!have_memory) return 0;
  try {
    CheckTaken(grader::ParseTestsText(text.str(), kName, "."));
  } catch (const grader::TestsFileError& error) {
    CheckRefusal(error.message);
  }
  tirrel::FreeMem();
  return 0;
}
