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

/// The stop reason, pc, the counters, the registers as the screen shows
/// them, each dump range in rows of four words, and each expectation.
std::string FormatTextReport(const BatchReport& report);

/// One JSON object on one line, ended by a line feed; every number an
/// unsigned 32-bit value.
std::string FormatJsonReport(const BatchReport& report);

}  // namespace tirrel
