/*
 * Chooses the report for a form and builds the texts that explain a result. MakeReport hands each
 * form to one of three factories, which live beside their report classes. ExpectLine words one
 * expectation, WhyNotPassed joins the failed ones with the test's message, and FeedbackText sets
 * these under each test. The JUnit, TAP and results.json reports use WhyNotPassed too, so a change
 * to its text shows up in all of them.
 */
#include "reports.h"

#include <cstdint>

#include "grade_messages.h"
#include "machine/output.h"

namespace grader {

// These factories are not in reports.h, which leaves MakeReport as the way in. The declarations
// must match the definitions in the other sources, or the program does not link.
std::unique_ptr<Report> MakeTableReport(ReportForm form, const TestsFile& tests,
                                        const std::vector<std::string>& submissions);
std::unique_ptr<Report> MakeJsonReport(ReportForm form, const TestsFile& tests);
std::unique_ptr<Report> MakeCiReport(ReportForm form, const TestsFile& tests, std::size_t submissions);

namespace {

struct FormName {
  const char* name;
  ReportForm form;
};

const FormName kForms[] = {{"text", ReportForm::kText}, {"csv", ReportForm::kCsv},
                           {"json", ReportForm::kJson}, {"junit", ReportForm::kJunit},
                           {"tap", ReportForm::kTap},   {"gradescope", ReportForm::kGradescope}};

// Passes the word twice, unsigned and as a signed 32-bit number, so a word with all 32 bits set
// also shows as -1.
std::string Value(tirrel::Word value) {
  std::string text;
  tirrel::append_printf(text, msg::kFeedbackValue, static_cast<unsigned long>(value),
                        static_cast<long>(static_cast<std::int32_t>(value)));
  return text;
}

}  // namespace

// The name must match exactly, case included; form is left untouched when none does.
bool ReportFormNamed(const std::string& text, ReportForm& form) {
  for (const FormName& known : kForms) {
    if (text == known.name) {
      form = known.form;
      return true;
    }
  }
  return false;
}

std::unique_ptr<Report> MakeReport(ReportForm form, const TestsFile& tests,
                                   const std::vector<std::string>& submissions) {
  // There is no default, so a compiler can warn when a new form has no case here. The two CI forms
  // leave the switch for the last return.
  switch (form) {
    case ReportForm::kText:
    case ReportForm::kCsv: return MakeTableReport(form, tests, submissions);
    case ReportForm::kJson:
    case ReportForm::kGradescope: return MakeJsonReport(form, tests);
    case ReportForm::kJunit:
    case ReportForm::kTap: break;
  }
  return MakeCiReport(form, tests, submissions.size());
}

std::string ExpectLine(const tirrel::ExpectOutcome& expect) {
  std::string line;
  // The strings from Value are temporaries, but they live until the end of this statement, so
  // their c_str() pointers hold during the call.
  tirrel::append_printf(line, msg::kFeedbackExpect, expect.what.c_str(), Value(expect.want).c_str(),
                        Value(expect.got).c_str());
  return line;
}

std::string WhyNotPassed(const TestResult& test) {
  if (test.outcome == Outcome::kPassed) return "";
  std::string why;
  for (const tirrel::ExpectOutcome& expect : test.expects) {
    // Expectations that were met are left out; only the failed ones explain the outcome.
    if (!expect.ok) why += ExpectLine(expect);
  }
  if (!test.message.empty()) tirrel::append_printf(why, msg::kFeedbackMessage, test.message.c_str());
  while (!why.empty() && why.back() == '\n') why.pop_back();
  return why;
}

std::string FeedbackName(const std::string& submission) {
  std::string name = submission;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  // The trailing slashes had to go first: in "class/alice/" the last slash would otherwise leave
  // an empty name.
  const std::string::size_type slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  if (name.size() > 2 && name.compare(name.size() - 2, 2, ".s") == 0) name.erase(name.size() - 2);
  return name + msg::kFeedbackSuffix;
}

std::string FeedbackText(const SubmissionResult& result, const TestsFile& tests) {
  std::string text;
  tirrel::append_printf(text, msg::kFeedbackHead, result.name.c_str(), result.Score(), result.MaxScore());
  // The assembler's lines stand once at the end, not under every test.
  const bool not_assembled = !result.tests.empty() && result.tests[0].outcome == Outcome::kNotAssembled;
  for (std::size_t k = 0; k < result.tests.size(); ++k) {
    const TestResult& test = result.tests[k];
    tirrel::append_printf(text, msg::kFeedbackTest, tests.tests[k].name.c_str(), test.points,
                          test.points == 1 ? "" : "s", OutcomeName(test.outcome));
    // With no message of its own, such a submission would repeat the assembler's last line under
    // every test. A refused file does set result.message, and then the reason is shown.
    if (not_assembled && result.message.empty()) continue;
    const std::string why = WhyNotPassed(test);
    if (!why.empty()) text += why + "\n";
  }
  // Also reached when the tests ran, so warnings from a successful assembly are shown as well.
  if (!result.assembler.empty()) tirrel::append_printf(text, msg::kFeedbackAssembler, result.assembler.c_str());
  return text;
}

}  // namespace grader
