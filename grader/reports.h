// The reports of a grading run, each written as the results arrive in the
// order of the submissions: the summary table, CSV, JSON lines, JUnit XML,
// TAP 13 and the autograder platforms' results.json; and the feedback file
// of one submission.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "results.h"
#include "tests_file.h"

namespace grader {

enum class ReportForm { kText, kCsv, kJson, kJunit, kTap, kGradescope };

/// The form a --report text names; false for none.
bool ReportFormNamed(const std::string& text, ReportForm& form);

class Report {
 public:
  virtual ~Report() = default;
  /// Before the first result.
  virtual std::string Begin() { return ""; }
  /// The part of one submission, the `index`th of the command line.
  virtual std::string Row(const SubmissionResult& result, std::size_t index) = 0;
  /// After the last result.
  virtual std::string End() { return ""; }
};

std::unique_ptr<Report> MakeReport(ReportForm form, const TestsFile& tests,
                                   const std::vector<std::string>& submissions);

/// What a student reads: each test's name, points, outcome and what was
/// wanted and got, and the assembler's lines.
std::string FeedbackText(const SubmissionResult& result, const TestsFile& tests);

/// The file name of a submission's feedback ("alice.txt" for "class/alice/"
/// and for "class/alice.s").
std::string FeedbackName(const std::string& submission);

/// What one expectation says, as the feedback and the reports show it:
/// "R3: want $0000000f (15), got $00000028 (40)".
std::string ExpectLine(const tirrel::ExpectOutcome& expect);

/// Why a test did not pass, in one text (empty when it passed).
std::string WhyNotPassed(const TestResult& test);

}  // namespace grader
