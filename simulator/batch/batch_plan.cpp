#include "batch/batch_plan.h"

#include "batch/batch_error.h"
#include "machine/core.h"
#include "machine/messages.h"
#include "machine/output.h"

namespace tirrel {
namespace {

constexpr char kReportText[] = "text";
constexpr char kReportJson[] = "json";
constexpr char kDumpSeparator = ':';
constexpr char kExpectSeparator = '=';

Word Number(const std::string& text) {
  Word value = 0;
  if (!ParseBatchNumber(text, value)) throw MakeBatchError(kBatchUsage, msg::kBatchBadNumber, text);
  return value;
}

// A number, else a name of the label list.
Word Address(const std::string& text, const LabelList& labels) {
  Word value = 0;
  if (ParseBatchNumber(text, value)) return value;
  if (LooksLikeNumber(text)) throw MakeBatchError(kBatchUsage, msg::kBatchBadNumber, text);
  const Word* address = labels.Find(text);
  if (!address) throw MakeBatchError(kBatchUsage, msg::kBatchUnknownName, text);
  return *address;
}

DumpRange Dump(const std::string& text, const LabelList& labels) {
  const std::string::size_type colon = text.find(kDumpSeparator);
  if (colon == std::string::npos) throw MakeBatchError(kBatchUsage, msg::kBatchBadDump, text);
  const DumpRange range{Address(text.substr(0, colon), labels), Number(text.substr(colon + 1))};
  if (range.count > kMaxDumpWords) {
    std::string message;
    append_printf(message, msg::kBatchDumpTooLong, static_cast<unsigned long>(kMaxDumpWords),
                  text.c_str());
    throw BatchError{kBatchUsage, message};
  }
  return range;
}

// "R7" or "r7": the register number, else -1.
int RegisterNumber(const std::string& text) {
  if (text.size() < 2 || (text[0] != 'R' && text[0] != 'r')) return -1;
  Word number = 0;
  const std::string digits = text.substr(1);
  if (digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  if (!ParseBatchNumber(digits, number) || number >= kRegisterCount) return -1;
  return static_cast<int>(number);
}

Expectation Expect(const std::string& text, const LabelList& labels) {
  const std::string::size_type equals = text.find(kExpectSeparator);
  if (equals == std::string::npos || equals == 0) {
    throw MakeBatchError(kBatchUsage, msg::kBatchBadExpect, text);
  }
  const std::string what = text.substr(0, equals);
  const Word want = Number(text.substr(equals + 1));
  if (what == "pc" || what == "PC") return {what, Watched::kPc, 0, want};
  const int reg = RegisterNumber(what);
  if (reg >= 0) return {what, Watched::kRegister, static_cast<Word>(reg), want};
  return {what, Watched::kMemory, Address(what, labels), want};
}

}  // namespace

BatchPlan ResolveRequest(const BatchRequest& request, const LabelList& labels) {
  BatchPlan plan;
  plan.code_file = request.code_file;
  if (request.report == kReportJson) {
    plan.json = true;
  } else if (request.report != kReportText) {
    throw MakeBatchError(kBatchUsage, msg::kBatchBadReport, request.report);
  }
  if (request.steps) plan.steps = Number(*request.steps);
  if (request.until) plan.until = Address(*request.until, labels);
  for (const std::string& dump : request.dumps) plan.dumps.push_back(Dump(dump, labels));
  for (const std::string& expect : request.expects) plan.expects.push_back(Expect(expect, labels));
  plan.trace = request.trace;
  return plan;
}

}  // namespace tirrel
