/*
 * Turns the option texts of a batch request into numbers, then puts its settings on the machine.
 * ResolveRequest touches no machine state; a text that it cannot resolve leaves as a BatchError
 * with the usage status. The two later steps have a fixed place in a run: CheckSettingsInMemory
 * needs the allocated memory, and ApplySettings comes after the code is loaded, since loading
 * could overwrite a memory word set before it.
 */
#include "batch/batch_plan.h"

#include "batch/batch_error.h"
#include "machine/core.h"
#include "machine/memory.h"
#include "machine/messages.h"
#include "machine/output.h"

namespace tirrel {
namespace {

constexpr char kReportText[] = "text";
constexpr char kReportJson[] = "json";
constexpr char kDumpSeparator = ':';
constexpr char kExpectSeparator = '=';

// Counts were checked when the command line was read (batch_command_line.cpp).
Word Number(const std::string& text) {
  Word value = 0;
  if (!ParseBatchNumber(text, value)) throw MakeBatchError(kBatchUsage, msg::kBatchBadNumber, text);
  return value;
}

// A number, else a name of the label list, else a name with an offset.
Word Address(const std::string& text, const LabelList& labels) {
  Word value = 0;
  if (ParseBatchNumber(text, value)) return value;
  // A text that starts like a number is not tried as a label, so 12ab is reported as a bad number,
  // not as an unknown name. An empty text, as before the colon of ":4", ends here too.
  if (LooksLikeNumber(text)) throw MakeBatchError(kBatchUsage, msg::kBatchBadNumber, text);
  std::string bad_offset;
  switch (ValueOfName(text, labels, value, bad_offset)) {
    case NameValue::kFound:
      return value;
    case NameValue::kBadOffset:
      throw MakeBatchError(kBatchUsage, msg::kBatchBadNumber, bad_offset);
    case NameValue::kNoName:
      break;
  }
  throw MakeBatchError(kBatchUsage, msg::kBatchUnknownName, text);
}

// Splits at the first colon: main:8 is eight words from main. A count of 0 gives an empty range,
// while -1 is read as 4294967295 and refused as too long.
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
  // Digits are checked first because ParseBatchNumber also takes signs and prefixes, which would
  // let R$7 through. R07 is register 7; R32 gives -1.
  const std::string digits = text.substr(1);
  if (digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  if (!ParseBatchNumber(digits, number) || number >= kRegisterCount) return -1;
  return static_cast<int>(number);
}

// WHAT=VALUE of --expect and --set: the register, pc or memory word, and
// the value; `malformed` is the message for a text without both parts.
struct Target {
  std::string what;
  Watched kind;
  Word where;
  Word value;
};

// The value is resolved before the target, so when both are wrong the message is about the value.
// "R5=" passes the first test and fails in Address, on its empty value.
Target ReadTarget(const std::string& text, const LabelList& labels, const char* malformed) {
  if (!HasTargetAndValue(text)) throw MakeBatchError(kBatchUsage, malformed, text);
  const std::string::size_type equals = text.find(kExpectSeparator);
  const std::string what = text.substr(0, equals);
  const Word value = Address(text.substr(equals + 1), labels);
  // pc and register names win over the label list, so a label called R5 is not reached by that
  // name. R32 is no register and is looked up as a label.
  if (what == "pc" || what == "PC") return {what, Watched::kPc, 0, value};
  const int reg = RegisterNumber(what);
  if (reg >= 0) return {what, Watched::kRegister, static_cast<Word>(reg), value};
  return {what, Watched::kMemory, Address(what, labels), value};
}

Expectation Expect(const std::string& text, const LabelList& labels) {
  const Target target = ReadTarget(text, labels, msg::kBatchBadExpect);
  return {target.what, target.kind, target.where, target.value};
}

Setting Set(const std::string& text, const LabelList& labels) {
  const Target target = ReadTarget(text, labels, msg::kBatchBadSet);
  // The kind is tested too, because memory word 0 also has `where` 0 and may be set.
  if (target.kind == Watched::kRegister && target.where == 0) {
    throw MakeBatchError(kBatchUsage, msg::kBatchSetR0, text);
  }
  return {target.what, target.kind, target.where, target.value};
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
  // An explicit --steps wins even in a traced run; with --trace alone the limit falls from
  // 1000000000 to 1000000.
  if (request.steps) {
    plan.steps = Number(*request.steps);
  } else if (request.trace) {
    plan.steps = kDefaultTracedStepLimit;
  }
  if (request.until) plan.until = Address(*request.until, labels);
  for (const std::string& dump : request.dumps) plan.dumps.push_back(Dump(dump, labels));
  for (const std::string& expect : request.expects) plan.expects.push_back(Expect(expect, labels));
  for (const std::string& set : request.sets) plan.sets.push_back(Set(set, labels));
  plan.trace = request.trace;
  plan.quiet = request.quiet;
  return plan;
}

void CheckSettingsInMemory(const BatchPlan& plan) {
  const MemoryMap map = CurrentMemoryMap();
  for (const Setting& setting : plan.sets) {
    if (setting.kind == Watched::kMemory && !map.RegionOf(setting.where)) {
      throw MakeBatchError(kBatchUsage, msg::kBatchSetOutsideMemory, setting.what);
    }
  }
}

// Memory through mem_write, as the commands write it, so that decoded and
// compiled code made from a word is dropped.
void ApplySettings(const BatchPlan& plan) {
  // When two settings name the same target, the later one wins. The register index needs no test
  // here: RegisterNumber gives -1 for numbers from kRegisterCount up.
  for (const Setting& setting : plan.sets) {
    switch (setting.kind) {
      case Watched::kRegister: machine.reg[setting.where] = setting.value; break;
      case Watched::kPc: machine.pc = static_cast<std::int32_t>(setting.value); break;
      case Watched::kMemory: mem_write(setting.where, setting.value); break;
    }
  }
}

}  // namespace tirrel
