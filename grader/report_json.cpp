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

Json ExpectJson(const tirrel::ExpectOutcome& expect) {
  return {{"what", expect.what}, {"want", expect.want}, {"got", expect.got}, {"ok", expect.ok}};
}

Json TestJson(const TestCase& test, const TestResult& result) {
  Json expects = Json::array();
  for (const tirrel::ExpectOutcome& expect : result.expects) expects.push_back(ExpectJson(expect));
  Json run = nullptr;
  if (!result.run_json.empty()) run = Json::parse(result.run_json);
  return {{"name", test.name},   {"points", result.points}, {"score", result.score},
          {"outcome", OutcomeName(result.outcome)}, {"message", result.message},
          {"expect", expects},   {"run", run}};
}

class JsonLines : public Report {
 public:
  explicit JsonLines(const TestsFile& tests) : tests_(tests) {}
  std::string Row(const SubmissionResult& result, std::size_t) override {
    Json tests = Json::array();
    for (std::size_t k = 0; k < result.tests.size(); ++k) tests.push_back(TestJson(tests_.tests[k], result.tests[k]));
    const Json line = {{"submission", result.name},
                       {"score", result.Score()},
                       {"max_score", result.MaxScore()},
                       {"main", result.main},
                       {"assembler", {{"status", result.assembler_status}, {"message", result.assembler}}},
                       {"message", result.message},
                       {"tests", tests}};
    return Line(line);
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
