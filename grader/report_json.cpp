// JSON lines (one object per submission) and the autograder platforms'
// results.json.
#include <nlohmann/json.hpp>

#include "reports.h"

namespace grader {
namespace {

using Json = nlohmann::ordered_json;

// One line; a text that is no UTF-8 (a binary submission's messages) must
// not end the report.
std::string Line(const Json& json) {
  return json.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

// A JSON string as the library writes it, with the same escapes and the
// same replacement of what is no UTF-8.
std::string Quoted(const std::string& text) {
  return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The members of one object, written in order.
class ObjectText {
 public:
  ObjectText& Raw(const char* key, const std::string& value) {
    text_ += text_.empty() ? "{\"" : ",\"";
    text_ += key;
    text_ += "\":";
    text_ += value;
    return *this;
  }
  ObjectText& Text(const char* key, const std::string& value) { return Raw(key, Quoted(value)); }
  ObjectText& Number(const char* key, long long value) { return Raw(key, std::to_string(value)); }
  std::string Take() { return text_.empty() ? "{}" : text_ + "}"; }

 private:
  std::string text_;
};

std::string ArrayText(const std::vector<std::string>& items) {
  std::string text = "[";
  for (std::size_t k = 0; k < items.size(); ++k) text += (k ? "," : "") + items[k];
  return text + "]";
}

std::string ExpectText(const tirrel::ExpectOutcome& expect) {
  return ObjectText()
      .Text("what", expect.what)
      .Number("want", static_cast<long long>(expect.want))
      .Number("got", static_cast<long long>(expect.got))
      .Raw("ok", expect.ok ? "true" : "false")
      .Take();
}

// The run's report is the batch mode's JSON as it wrote it, one line that
// the library would write alike once more: it goes in as it is.
std::string TestText(const TestCase& test, const TestResult& result) {
  std::vector<std::string> expects;
  for (const tirrel::ExpectOutcome& expect : result.expects) expects.push_back(ExpectText(expect));
  return ObjectText()
      .Text("name", test.name)
      .Number("points", result.points)
      .Number("score", result.score)
      .Text("outcome", OutcomeName(result.outcome))
      .Text("message", result.message)
      .Raw("expect", ArrayText(expects))
      .Raw("run", result.run_json.empty() ? "null" : result.run_json)
      .Take();
}

// Written member by member: building the library's tree of a submission
// cost more than grading it.
class JsonLines : public Report {
 public:
  explicit JsonLines(const TestsFile& tests) : tests_(tests) {}
  std::string Row(const SubmissionResult& result, std::size_t) override {
    std::vector<std::string> tests;
    for (std::size_t k = 0; k < result.tests.size(); ++k) tests.push_back(TestText(tests_.tests[k], result.tests[k]));
    const std::string assembler =
        ObjectText().Number("status", result.assembler_status).Text("message", result.assembler).Take();
    return ObjectText()
               .Text("submission", result.name)
               .Number("score", result.Score())
               .Number("max_score", result.MaxScore())
               .Text("main", result.main)
               .Raw("assembler", assembler)
               .Text("message", result.message)
               .Raw("tests", ArrayText(tests))
               .Take() +
           "\n";
  }

 private:
  const TestsFile& tests_;
};

class GradescopeResults : public Report {
 public:
  explicit GradescopeResults(const TestsFile& tests) : tests_(tests) {}
  std::string Row(const SubmissionResult& result, std::size_t) override {
    Json tests = Json::array();
    for (std::size_t k = 0; k < result.tests.size(); ++k) {
      const TestResult& test = result.tests[k];
      std::string output = OutcomeName(test.outcome);
      const std::string why = WhyNotPassed(test);
      if (!why.empty()) output += "\n" + why;
      tests.push_back({{"name", tests_.tests[k].name}, {"score", test.score}, {"max_score", test.points},
                       {"output", output}});
    }
    Json results = {{"score", result.Score()}, {"tests", tests}};
    if (!result.assembler.empty()) results["output"] = result.assembler;
    return Line(results);
  }

 private:
  const TestsFile& tests_;
};

}  // namespace

std::unique_ptr<Report> MakeJsonReport(ReportForm form, const TestsFile& tests) {
  if (form == ReportForm::kGradescope) return std::make_unique<GradescopeResults>(tests);
  return std::make_unique<JsonLines>(tests);
}

}  // namespace grader
