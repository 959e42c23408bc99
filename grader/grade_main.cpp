#include "grade_main.h"

#include <unistd.h>

#include <csignal>
#include <functional>
#include <optional>
#include <cstdio>
#include <map>
#include <new>

#include "grade_alone.h"
#include "grade_command_line.h"
#include "grade_messages.h"
#include "grade_output.h"
#include "machine/memory.h"
#include "machine/output.h"
#include "grade_one.h"
#include "reports.h"
#include "workers.h"

namespace grader {
namespace {

void ToStandardError(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

// Two submissions must not write one feedback file or one kept folder.
void CheckDistinctNames(const GradeOptions& options) {
  if (!options.feedback && !options.keep) return;
  std::map<std::string, std::string> seen;
  for (const std::string& submission : options.submissions) {
    const auto [at, fresh] = seen.emplace(FeedbackName(submission), submission);
    if (fresh) continue;
    std::string line;
    tirrel::append_printf(line, options.feedback ? msg::kSameFeedback : msg::kSameKeep, at->second.c_str(),
                          submission.c_str());
    throw UsageError{line};
  }
}

// A file name without folders and without its last suffix; never a name
// that leads out of the folder it is made in.
std::string Stem(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string::size_type dot = name.rfind('.');
  if (dot != std::string::npos && dot != 0) name.erase(dot);
  return name.empty() || name == "." || name == ".." ? msg::kKeptFolder : name;
}

// A page's worker has no terminal, though its standard streams say so.
bool StandardErrorIsATerminal() {
#ifdef __EMSCRIPTEN__
  return false;
#else
  return isatty(STDERR_FILENO) == 1;
#endif
}

// The progress bar, on a terminal only.
class Progress {
 public:
  explicit Progress(std::size_t total) : total_(total), shown_(StandardErrorIsATerminal()) {}
  void Done(std::size_t count) {
    if (!shown_) return;
    constexpr std::size_t kWidth = 30;
    std::string line;
    tirrel::append_printf(line, msg::kProgress, std::string(count * kWidth / total_, '#').c_str(), count, total_);
    ToStandardError(line);
  }
  void End() {
    if (shown_) ToStandardError(msg::kProgressEnd);
  }

 private:
  std::size_t total_;
  bool shown_;
};

class Writers {
 public:
  Writers(const GradeOptions& options, const TestsFile& tests)
      : options_(options), tests_(tests), sink_(options.output),
        report_(MakeReport(options.report, tests, options.submissions)), progress_(options.submissions.size()) {
    if (options.feedback) MakeFolder(*options.feedback);
    if (options.keep) MakeFolder(*options.keep);
    sink_.Write(report_->Begin());
  }
  void Take(const SubmissionResult& result, std::size_t index) {
    sink_.Write(report_->Row(result, index));
    const std::string name = FeedbackName(options_.submissions[index]);
    if (options_.feedback) WriteFileIn(*options_.feedback, name, FeedbackText(result, tests_));
    if (options_.keep && !result.code.empty()) {
      const std::string dir = *options_.keep + "/" + Stem(name);
      WriteFileIn(dir, Stem(result.main) + ".cod", result.code);
      WriteFileIn(dir, Stem(result.main) + ".lab", result.labels);
    }
    progress_.Done(index + 1);
  }
  void End() {
    progress_.End();
    sink_.Write(report_->End());
    sink_.Close();
  }

 private:
  const GradeOptions& options_;
  const TestsFile& tests_;
  ReportSink sink_;
  std::unique_ptr<Report> report_;
  Progress progress_;
};

unsigned Jobs(const GradeOptions& options) {
  if (options.jobs != 0) return options.jobs;
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
}

// Makes every output of the results that `produce` delivers.
using Produce = std::function<bool(const Deliver& deliver, std::string& error)>;

int Report(const GradeOptions& options, const TestsFile& tests, const Produce& produce) {
  Writers writers(options, tests);
  std::optional<WriteError> failed;
  const auto deliver = [&](const SubmissionResult& result, std::size_t index) {
    try {
      writers.Take(result, index);
      return true;
    } catch (const WriteError& error) {
      failed = error;
      return false;
    }
  };
  std::string error;
  if (!produce(deliver, error)) {
    if (failed) throw *failed;
    std::string line;
    tirrel::append_printf(line, msg::kCannotStartWorker, error.c_str());
    ToStandardError(line);
    return kGradeNoMemory;
  }
  writers.End();
  return kGradeDone;
}

bool HaveMemory() {
  std::string messages;
  tirrel::CaptureOutput(&messages);
  const bool have_memory = tirrel::InitMem();
  tirrel::CaptureOutput(nullptr);
  if (!have_memory) ToStandardError(msg::kNoMemory);
  return have_memory;
}

WorkerLimits LimitsOf(const GradeOptions& options) {
  WorkerLimits limits;
  limits.jobs = Jobs(options);
  limits.timeout_seconds = options.timeout_seconds;
  limits.memory_megabytes = options.memory_megabytes;
  limits.parts.code = options.keep.has_value();
  limits.parts.run_reports = options.report == ReportForm::kJson;
  return limits;
}

int Grade(const GradeOptions& options) {
  if (!HaveMemory()) return kGradeNoMemory;
  const TestsFile tests = ReadTestsFile(options.tests);
  CheckDistinctNames(options);
  const WorkerLimits limits = LimitsOf(options);
  return Report(options, tests, [&](const Deliver& deliver, std::string& error) {
    return GradeInWorkers(options.submissions, tests, limits, deliver, error);
  });
}

// The child's part of one submission: graded in this process under the
// worker's memory bound, then the report; nothing is written before the
// grading ends, so that a lost child leaves the whole report to the grader.
int GradeHere(const GradeOptions& options, GradingMarks& marks) {
  if (!HaveMemory()) return kGradeNoMemory;
  const TestsFile tests = ReadTestsFile(options.tests);
  CheckDistinctNames(options);
  const WorkerLimits limits = LimitsOf(options);
  marks.Starts();
  BoundMemory(limits);
  const SubmissionResult result = GradeSubmission(options.submissions[0], tests, limits.parts);
  marks.Ended();
  return Report(options, tests, [&](const Deliver& deliver, std::string&) { return deliver(result, 0); });
}

#ifdef __EMSCRIPTEN__
// A page has no processes to fork: the one submission is graded here, and
// the page's worker stands in for the child that a crash would cost.
int GradeOne(const GradeOptions& options) {
  GradingMarks nobody(-1);
  return GradeHere(options, nobody);
}
#else
// The grader's part when the child was lost while it graded.
int ReportLost(const GradeOptions& options, const std::string& reason) {
  const TestsFile tests = ReadTestsFile(options.tests);
  const SubmissionResult lost = LostResult(options.submissions[0], tests, reason);
  return Report(options, tests, [&](const Deliver& deliver, std::string&) { return deliver(lost, 0); });
}

int GradeOne(const GradeOptions& options) {
  return GradeAlone(
      options.timeout_seconds, [&](GradingMarks& marks) { return GradeHere(options, marks); },
      [&](const std::string& reason) { return ReportLost(options, reason); }, [&] { return Grade(options); });
}
#endif

}  // namespace

int GradeMain(int argc, const char* const* argv) {
  // A reader that went away is a report not written, never a silent end.
  std::signal(SIGPIPE, SIG_IGN);
  int status = kGradeDone;
  try {
    const GradeOptions options = ParseGradeCommandLine(argc, argv);
    if (options.help) {
      std::fputs(msg::kUsage, stdout);
      return std::fflush(stdout) == 0 ? kGradeDone : kGradeWriteFailed;
    }
    status = options.submissions.size() == 1 ? GradeOne(options) : Grade(options);
  } catch (const UsageError& error) {
    ToStandardError(error.message);
    ToStandardError(msg::kUsage);
    status = kGradeUsage;
  } catch (const TestsFileError& error) {
    ToStandardError(error.message);
    status = kGradeUsage;
  } catch (const WriteError& error) {
    ToStandardError(error.message);
    status = kGradeWriteFailed;
  } catch (const std::bad_alloc&) {
    ToStandardError(msg::kNoMemory);
    status = kGradeNoMemory;
  }
  tirrel::FreeMem();
  return status;
}

}  // namespace grader
