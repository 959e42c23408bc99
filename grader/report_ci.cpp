// The reports that CI dashboards read: JUnit XML and TAP 13.
#include "reports.h"

#include <nlohmann/json.hpp>

namespace grader {
namespace {

// Bytes that XML 1.0 cannot hold (control characters, broken UTF-8) become
// "?"; the rest is escaped for an attribute or a text.
std::string XmlText(const std::string& text) {
  // The replace handler puts U+FFFD where bytes are not UTF-8; the default handler would throw and
  // end the report.
  const std::string valid = nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // The dump is a JSON string; read it back to get valid UTF-8.
  const std::string utf8 = nlohmann::json::parse(valid).get<std::string>();
  std::string out;
  // Unsigned matters: as signed chars, bytes from 0x80 up would be negative, pass the test for c <
  // 0x20 and turn into "?".
  for (unsigned char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      // Line breaks and tabs are written as references because an XML parser turns literal ones in
      // an attribute into spaces.
      case '\n': out += "&#10;"; break;
      case '\t': out += "&#9;"; break;
      case '\r': out += "&#13;"; break;
      default: out += c < 0x20 ? '?' : static_cast<char>(c);
    }
  }
  return out;
}

// Writes a testsuite for each submission and a testcase for each test. It keeps only a reference
// to the tests file, which must outlive the report.
class JunitReport : public Report {
 public:
  explicit JunitReport(const TestsFile& tests) : tests_(tests) {}
  std::string Begin() override { return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"dlx-grade\">\n"; }
  std::string Row(const SubmissionResult& result, std::size_t) override {
    std::size_t failures = 0, errors = 0;
    // The cases are collected first because the opening testsuite tag, which stands before them,
    // needs the final counts.
    std::string cases;
    const std::string suite = XmlText(result.name);
    for (std::size_t k = 0; k < result.tests.size(); ++k) {
      const TestResult& test = result.tests[k];
      cases += "    <testcase name=\"" + XmlText(tests_.tests[k].name) + "\" classname=\"" + suite + "\" time=\"0\"";
      if (test.outcome == Outcome::kPassed) {
        cases += "/>\n";
        continue;
      }
      // An internal error is the grader's trouble and counts as an error; every other outcome but
      // a pass is a failure. One pass, one failed test and one internal error give tests="3"
      // failures="1" errors="1".
      const bool error = test.outcome == Outcome::kInternalError;
      (error ? errors : failures) += 1;
      const std::string tag = error ? "error" : "failure";
      cases += ">\n      <" + tag + " message=\"" + XmlText(OutcomeName(test.outcome)) + "\" type=\"" +
               XmlText(OutcomeName(test.outcome)) + "\">" + XmlText(WhyNotPassed(test)) + "</" + tag +
               ">\n    </testcase>\n";
    }
    return "  <testsuite name=\"" + suite + "\" tests=\"" + std::to_string(result.tests.size()) + "\" failures=\"" +
           std::to_string(failures) + "\" errors=\"" + std::to_string(errors) + "\" skipped=\"0\" time=\"0\">\n" +
           cases + "  </testsuite>\n";
  }
  std::string End() override { return "</testsuites>\n"; }

 private:
  const TestsFile& tests_;
};

// A test line's description: one line, and no "#", which would start a
// directive.
std::string TapDescription(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '#') out += "\\#";
    else if (c == '\\') out += "\\\\";
    else out += (c == '\n' || c == '\r') ? ' ' : c;
  }
  return out;
}

// A YAML string in the JSON notation, which YAML reads too.
std::string YamlString(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

// Numbers the tests through all submissions, so it has to know the count of submissions before the
// first result.
class TapReport : public Report {
 public:
  TapReport(const TestsFile& tests, std::size_t submissions) : tests_(tests), submissions_(submissions) {}
  std::string Begin() override {
    // The plan must equal the number of test lines that follow: 3 submissions with 4 tests each
    // give 1..12.
    return "TAP version 13\n1.." + std::to_string(submissions_ * tests_.tests.size()) + "\n";
  }
  std::string Row(const SubmissionResult& result, std::size_t index) override {
    std::string out;
    for (std::size_t k = 0; k < result.tests.size(); ++k) {
      const TestResult& test = result.tests[k];
      // index counts from 0 and TAP from 1: with 4 tests, the first test of the submission at
      // index 2 gets 2 * 4 + 0 + 1 = 9. This holds only if each result has an entry for every
      // test.
      const std::size_t number = index * tests_.tests.size() + k + 1;
      const bool ok = test.outcome == Outcome::kPassed;
      out += std::string(ok ? "ok " : "not ok ") + std::to_string(number) + " - " +
             TapDescription(result.name + ": " + tests_.tests[k].name) + "\n";
      if (ok) continue;
      // The indented block between --- and ... belongs to the "not ok" line just above it; a
      // passed test has none.
      out += "  ---\n  outcome: " + YamlString(OutcomeName(test.outcome)) + "\n  message: " +
             YamlString(WhyNotPassed(test)) + "\n  ...\n";
    }
    return out;
  }

 private:
  const TestsFile& tests_;
  std::size_t submissions_;
};

}  // namespace

// Any form other than kJunit gives TAP, so the caller must pass only the two forms meant for here.
std::unique_ptr<Report> MakeCiReport(ReportForm form, const TestsFile& tests, std::size_t submissions) {
  if (form == ReportForm::kJunit) return std::make_unique<JunitReport>(tests);
  return std::make_unique<TapReport>(tests, submissions);
}

}  // namespace grader
