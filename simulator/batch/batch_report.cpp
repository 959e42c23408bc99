/*
 * Takes a snapshot of the machine after a run and renders it as text or JSON. CollectReport, with
 * Watch, reads the global machine and its memory, so it must run before the next reset or FreeMem;
 * the formatters and BatchExitStatus work on the copied BatchReport alone. Expectations are judged
 * once, during collection, so the exit status and both report forms agree on them.
 */
#include "batch/batch_report.h"

#include <cstdint>

#include <nlohmann/json.hpp>

#include "batch/batch_error.h"
#include "machine/memory.h"
#include "machine/messages.h"
#include "machine/output.h"

namespace tirrel {
namespace {

using ul = unsigned long;

// Rows of the dump, as in the screen's memory window.
constexpr Word kDumpRowWords = 4;

// What a person reads beside the hex: the word as a signed number.
long Signed(Word value) { return static_cast<long>(static_cast<std::int32_t>(value)); }

Word Watch(const Expectation& expectation) {
  switch (expectation.kind) {
    case Watched::kRegister: return machine.reg[expectation.where];
    case Watched::kPc: return static_cast<Word>(machine.pc);
    case Watched::kMemory: break;
  }
  return mem_read(expectation.where);
}

// An empty range still shows its address, on a row of its own.
void AppendDump(std::string& text, const DumpWords& dump) {
  append_printf(text, msg::kReportDumpAddress, static_cast<ul>(dump.address));
  for (std::size_t k = 0; k < dump.words.size(); ++k) {
    // Addresses count words: six words from $100 give a row at $100 with four words and a row at
    // $104 with two. A row starts only when another word follows, so exactly four words leave no
    // empty second row.
    if (k != 0 && k % kDumpRowWords == 0) {
      text += msg::kReportDumpEnd;
      append_printf(text, msg::kReportDumpAddress, static_cast<ul>(dump.address + k));
    }
    append_printf(text, msg::kReportDumpWord, static_cast<ul>(dump.words[k]));
  }
  text += msg::kReportDumpEnd;
}

// One line; a command line text that is no UTF-8 must not end the report.
std::string Dumped(const nlohmann::ordered_json& json) {
  // The library's default handler throws on invalid UTF-8, and that exception is no BatchError, so
  // BatchMain would not catch it; `replace` writes U+FFFD instead.
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace

BatchReport CollectReport(const BatchPlan& plan, StopReason stop) {
  BatchReport report;
  report.sets = plan.sets;
  report.stop = stop;
  report.pc = static_cast<Word>(machine.pc);
  // The counters are copied before the dumps and expectations go through mem_read, so they show
  // the run whatever those reads do.
  report.executed = machine.steps;
  report.bus_accesses = machine.busaccesses;
  std::copy(machine.reg, machine.reg + kRegisterCount, report.registers);
  for (const DumpRange& range : plan.dumps) {
    DumpWords dump{range.address, {}};
    for (Word k = 0; k < range.count; ++k) dump.words.push_back(mem_read(range.address + k));
    report.memory.push_back(std::move(dump));
  }
  for (const Expectation& expectation : plan.expects) {
    // The 32-bit patterns are compared, so an expected -1 holds for a word of $FFFFFFFF.
    const Word got = Watch(expectation);
    report.expect.push_back({expectation.what, expectation.want, got, got == expectation.want});
  }
  return report;
}

// Without expectations the loop finds no failure, so such a run counts as passed.
bool AllExpectationsHold(const BatchReport& report) {
  for (const ExpectOutcome& outcome : report.expect) {
    if (!outcome.ok) return false;
  }
  return true;
}

// The step limit outranks the expectations: a run that it ended returns 2 even when all of them
// hold.
int BatchExitStatus(const BatchReport& report) {
  if (report.stop == StopReason::kSteps) return kBatchStepLimit;
  return AllExpectationsHold(report) ? kBatchPassed : kBatchExpectFailed;
}

std::string FormatTextReport(const BatchReport& report) {
  std::string text;
  for (const Setting& setting : report.sets) {
    append_printf(text, msg::kReportSet, setting.what.c_str(), static_cast<ul>(setting.value),
                  Signed(setting.value));
  }
  if (!report.sets.empty()) text += msg::kReportSection;
  append_printf(text, msg::kReportStop, StopReasonName(report.stop));
  append_printf(text, msg::kReportPc, static_cast<ul>(report.pc));
  append_printf(text, msg::kReportExecuted, static_cast<ul>(report.executed));
  append_printf(text, msg::kReportBus, static_cast<ul>(report.bus_accesses));
  text += msg::kReportSection;
  // Two columns: with 32 registers the first row pairs R0 with R16 and the last one R15 with R31.
  const unsigned half = kRegisterCount / 2;
  for (unsigned i = 0; i < half; ++i) {
    append_printf(text, msg::kReportRegisters, static_cast<ul>(i), static_cast<ul>(report.registers[i]),
                  static_cast<ul>(i + half), static_cast<ul>(report.registers[i + half]));
  }
  for (const DumpWords& dump : report.memory) {
    text += msg::kReportSection;
    AppendDump(text, dump);
  }
  if (!report.expect.empty()) text += msg::kReportSection;
  for (const ExpectOutcome& outcome : report.expect) {
    append_printf(text, msg::kReportExpect, outcome.what.c_str(), static_cast<ul>(outcome.want),
                  Signed(outcome.want), static_cast<ul>(outcome.got), Signed(outcome.got),
                  outcome.ok ? msg::kReportOk : msg::kReportFailed);
  }
  return text;
}

// ordered_json keeps the keys in the order in which they are assigned here. The settings are left
// out of this form; the text report shows them.
std::string FormatJsonReport(const BatchReport& report) {
  nlohmann::ordered_json json;
  json[msg::kJsonStop] = StopReasonName(report.stop);
  json[msg::kJsonPc] = report.pc;
  json[msg::kJsonExecuted] = report.executed;
  json[msg::kJsonBusAccesses] = report.bus_accesses;
  json[msg::kJsonRegisters] = report.registers;
  // The explicit empty array keeps the key in the report when no dump was asked for; the
  // expectations below are treated alike.
  json[msg::kJsonMemory] = nlohmann::ordered_json::array();
  for (const DumpWords& dump : report.memory) {
    json[msg::kJsonMemory].push_back({{msg::kJsonAddress, dump.address}, {msg::kJsonWords, dump.words}});
  }
  json[msg::kJsonExpect] = nlohmann::ordered_json::array();
  for (const ExpectOutcome& outcome : report.expect) {
    json[msg::kJsonExpect].push_back({{msg::kJsonWhat, outcome.what},
                                      {msg::kJsonWant, outcome.want},
                                      {msg::kJsonGot, outcome.got},
                                      {msg::kJsonOk, outcome.ok}});
  }
  return Dumped(json);
}

std::string FormatJsonError(int status, const std::string& message) {
  std::string line = message;
  if (!line.empty() && line.back() == '\n') line.pop_back();
  // Dumping a bare string adds the quotes and escapes, so the template receives a finished JSON
  // value. One line feed at the end was removed; others would appear as \n escapes.
  const std::string text =
      nlohmann::ordered_json(line).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  std::string report;
  append_printf(report, msg::kJsonErrorReport, status, text.c_str());
  return report;
}

}  // namespace tirrel
