// The summary table (the default report) and CSV.
#include <algorithm>

#include "grade_messages.h"
#include "machine/output.h"
#include "reports.h"

namespace grader {
namespace {

// Counts decimal digits by dividing: 100 goes to 10 and then 1, two steps, which gives 3. Zero
// gives 1.
int Digits(long value) {
  int digits = 1;
  for (; value >= 10; value /= 10) ++digits;
  return digits;
}

// Rows are written as results arrive, so the column widths are fixed beforehand from all the
// submission names and the highest possible score.
class SummaryTable : public Report {
 public:
  SummaryTable(const TestsFile& tests, const std::vector<std::string>& submissions)
      : score_width_(Digits(tests.MaxScore())) {
    for (const std::string& name : submissions) name_width_ = std::max(name_width_, static_cast<int>(name.size()));
  }
  std::string Row(const SubmissionResult& result, std::size_t) override {
    std::string marks, row;
    // One mark per test in the order of the tests file, so a position in the string tells which
    // test it was.
    for (const TestResult& test : result.tests) marks += OutcomeMark(test.outcome);
    tirrel::append_printf(row, msg::kSummaryRow, name_width_, result.name.c_str(), score_width_, result.Score(),
                          result.MaxScore(), marks.c_str());
    return row;
  }
  std::string End() override { return msg::kSummaryLegend; }

 private:
  int name_width_ = 0;
  int score_width_;
};

// A field as RFC 4180 writes it: quoted when it holds a comma, a quote or
// a line break, its quotes doubled.
std::string CsvField(const std::string& text) {
  // A plain field goes out unchanged, and so does an empty one.
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  // The field say "hi" comes out as "say ""hi""", with the outer quotes added around it.
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// Has one column per test after the three fixed ones. Begin takes the columns from the tests file
// and Row from the results, so both must have the same order and length.
class CsvReport : public Report {
 public:
  explicit CsvReport(const TestsFile& tests) : tests_(tests) {}
  std::string Begin() override {
    std::string line = "submission,score,max_score";
    for (const TestCase& test : tests_.tests) line += "," + CsvField(test.name);
    // RFC 4180 ends each record with CR LF, whatever the platform.
    return line + "\r\n";
  }
  std::string Row(const SubmissionResult& result, std::size_t) override {
    std::string line = CsvField(result.name) + "," + std::to_string(result.Score()) + "," +
                       std::to_string(result.MaxScore());
    for (const TestResult& test : result.tests) line += "," + std::to_string(test.score);
    return line + "\r\n";
  }

 private:
  const TestsFile& tests_;
};

}  // namespace

// Any form but kCsv gives the summary table; only that one needs the names of the submissions.
std::unique_ptr<Report> MakeTableReport(ReportForm form, const TestsFile& tests,
                                        const std::vector<std::string>& submissions) {
  if (form == ReportForm::kCsv) return std::make_unique<CsvReport>(tests);
  return std::make_unique<SummaryTable>(tests, submissions);
}

}  // namespace grader
