/*
 * Takes one submission from its path to a filled SubmissionResult. GradeSubmission finds the
 * source, assembles it through AssembleIn and passes the code and parsed labels to RunTest for
 * each test. A failure before the runs gives every test the same outcome through FillAll. On each
 * path result.tests therefore has one entry per test, in the order of the tests file, and the
 * reports pair the two lists by index. The working folder belongs to the whole process, so no
 * other thread may depend on relative paths during an assembly.
 */
#include "grade_one.h"

#include <fcntl.h>
#include <unistd.h>

#include "batch/batch_error.h"
#include "batch/batch_in_memory.h"
#include "batch_messages.h"
#include "diagnostics/exit_status.h"
#include "diagnostics/message_numbers.h"
#include "grade_messages.h"
#include "library/assemble.h"
#include "machine/output.h"
#include "submission.h"

namespace grader {
namespace {

// The working folder is the submission's while it is assembled, so that
// includes are found as morwen finds them when run there, and messages
// name files as the student knows them.
class InFolder {
 public:
  // Holds the old folder as an open descriptor, so the way back does not depend on its path. The
  // && keeps chdir from running when there would be no way back.
  explicit InFolder(const std::string& folder) : saved_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    entered_ = saved_ >= 0 && chdir(folder.c_str()) == 0;
  }
  ~InFolder() {
    // Without a saved folder the constructor never called chdir, so there is nothing to undo.
    if (saved_ < 0) return;
    if (entered_ && fchdir(saved_) != 0) _exit(70);  // cannot go on in a foreign folder
    close(saved_);
  }
  bool entered() const { return entered_; }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  int saved_;
  bool entered_ = false;
};

// Names the code file after the source: "sum.s" gives "sum.cod" and "sum" gives "sum.cod" too. A
// bare ".s" is too short to lose its ending and gives ".s.cod".
std::string CodeName(const std::string& main) {
  const std::string stem = main.size() > 2 && main.compare(main.size() - 2, 2, ".s") == 0
                               ? main.substr(0, main.size() - 2) : main;
  return stem + ".cod";
}

// The line that ended an assembly stands last.
std::string LastLine(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  // The trailing newlines are gone by now, so "a\nb\n" gives "b"; a text of one line comes back
  // whole.
  const std::string::size_type end = text.rfind('\n');
  return end == std::string::npos ? text : text.substr(end + 1);
}

// The score keeps its default of 0, while the points are copied so that MaxScore still counts
// every test.
void FillAll(SubmissionResult& result, const TestsFile& tests, Outcome outcome, const std::string& message) {
  for (const TestCase& test : tests.tests) {
    TestResult one;
    one.outcome = outcome;
    one.points = test.points;
    one.message = message;
    result.tests.push_back(one);
  }
}

// The JSON lines report puts this text inside its own line as it is, so a newline at the end would
// split that line.
std::string RunReportLine(const tirrel::BatchReport& report) {
  std::string json = tirrel::FormatJsonReport(report);
  if (!json.empty() && json.back() == '\n') json.pop_back();
  return json;
}

// Maps the status of the run to an outcome, then adds either the message of the run or its
// expectations. A status without a case of its own counts as an internal error.
TestResult RunTest(const TestCase& test, const tirrel::LabelList& labels, const std::string& code_name,
                   const std::string& code, bool run_report) {
  TestResult one;
  one.points = test.points;
  const tirrel::InMemoryRun run = tirrel::RunInMemory(test.request, labels, code_name, code);
  switch (run.status) {
    case tirrel::kBatchPassed: one.outcome = Outcome::kPassed; break;
    case tirrel::kBatchExpectFailed: one.outcome = Outcome::kFailed; break;
    case tirrel::kBatchStepLimit: one.outcome = Outcome::kStepLimit; break;
    case tirrel::kBatchUsage: one.outcome = Outcome::kUnknownName; break;
    // Returns at once with a fixed message, before the message or report of the run is looked at.
    case tirrel::kBatchNoMemory: one.outcome = Outcome::kInternalError; one.message = msg::kWorkerNoMemory; return one;
    default: one.outcome = Outcome::kInternalError; break;
  }
  // A run with a message ends here: it carries no expectations, no JSON report and no score.
  if (!run.message.empty()) {
    one.message = BatchMessageText(run.message);
    return one;
  }
  one.expects = run.report.expect;
  if (run_report) one.run_json = RunReportLine(run.report);
  if (one.outcome == Outcome::kStepLimit) {
    tirrel::append_printf(one.message, msg::kStepLimitMessage, static_cast<unsigned long>(run.report.executed));
  }
  // A test earns all its points or none; any other outcome leaves the score at 0.
  if (one.outcome == Outcome::kPassed) one.score = one.points;
  return one;
}

morwen::AssemblyResult AssembleIn(const SubmissionFiles& files, const TestsFile& tests) {
  morwen::AssemblyOptions options;
  options.labels = true;
  options.include_directories = tests.include_dirs;
  const std::vector<std::string>& allowed = files.allowed;
  // The lambda refers to the caller's list, which outlives this call and so the options too.
  options.may_read = [&allowed](const std::string& path) { return MayRead(path, allowed); };
  // Must stay alive until the return: Assemble finishes first, then the destructor goes back to
  // the old folder.
  const InFolder here(files.folder);
  if (!here.entered()) {
    morwen::AssemblyResult failed;
    failed.status = kExitFileFailure;
    return failed;
  }
  return morwen::Assemble(files.main, options);
}

}  // namespace

SubmissionResult GradeSubmission(const std::string& submission, const TestsFile& tests, const ResultParts& parts) {
  SubmissionResult result;
  result.name = submission;
  const SubmissionFiles files = FindSubmissionFiles(submission, tests);
  if (!files.found) {
    result.message = files.missing;
    FillAll(result, tests, Outcome::kMissing, files.missing);
    return result;
  }
  result.main = files.main;
  const morwen::AssemblyResult assembly = AssembleIn(files, tests);
  result.assembler_status = assembly.status;
  result.assembler = assembly.err;
  if (!assembly.Complete()) {
    if (assembly.status == kExitOutOfMemory) {
      result.message = msg::kWorkerNoMemory;
      FillAll(result, tests, Outcome::kInternalError, result.message);
      return result;
    }
    // A refused path is given as the reason only when the status is one of these two file errors.
    // With any other status the assembler's last line has to explain the failure.
    const bool refused = !assembly.refused.empty() &&
                         (assembly.status == kErrorIncludeNotOpened || assembly.status == kExitFileFailure);
    if (refused) {
      const char* format = assembly.status == kExitFileFailure ? msg::kRefusedMain : msg::kRefusedInclude;
      tirrel::append_printf(result.message, format, assembly.refused.c_str());
    }
    FillAll(result, tests, Outcome::kNotAssembled, refused ? result.message : LastLine(assembly.err));
    return result;
  }
  // Copies for the caller only; the runs below read from assembly, so leaving these out changes no
  // outcome.
  if (parts.code) {
    result.code = assembly.code;
    result.labels = assembly.labels;
  }
  // Parsed once and shared by all the tests, since they run the same code.
  tirrel::LabelList labels;
  tirrel::ReadLabelListText(assembly.labels, labels);
  const std::string code_name = CodeName(files.main);
  for (const TestCase& test : tests.tests) {
    result.tests.push_back(RunTest(test, labels, code_name, assembly.code, parts.run_reports));
  }
  return result;
}

}  // namespace grader
