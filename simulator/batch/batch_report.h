// The end-of-run report of a batch run, as text or as one JSON object.
#pragma once

#include <string>
#include <vector>

#include "batch/batch_plan.h"
#include "batch/batch_run.h"
#include "machine/core.h"

namespace tirrel {

struct DumpWords {
  Word address;
  std::vector<Word> words;
};

struct ExpectOutcome {
  std::string what;
  Word want;
  Word got;
  bool ok;
};

struct BatchReport {
  std::vector<Setting> sets;
  StopReason stop;
  Word pc;
  Word executed;
  Word bus_accesses;
  Word registers[kRegisterCount];
  std::vector<DumpWords> memory;
  std::vector<ExpectOutcome> expect;
};

/// The machine's state after the run, the dump ranges and the checked
/// expectations of `plan`.
BatchReport CollectReport(const BatchPlan& plan, StopReason stop);

/// Whether every expectation holds.
bool AllExpectationsHold(const BatchReport& report);

/// The exit status of a run that made its report: the step limit, else
/// whether every expectation holds.
int BatchExitStatus(const BatchReport& report);

/// Each setting, the stop reason, pc, the counters, the registers as the
/// screen shows them, each dump range in rows of four words, and each
/// expectation; values that a person compares in hex and signed decimal.
std::string FormatTextReport(const BatchReport& report);

/// One JSON object on one line, ended by a line feed; every number an
/// unsigned 32-bit value.
std::string FormatJsonReport(const BatchReport& report);

/// The JSON form of a run that ended early with `status`: one object on one
/// line, its message the line on standard error without the line feed.
std::string FormatJsonError(int status, const std::string& message);

}  // namespace tirrel
