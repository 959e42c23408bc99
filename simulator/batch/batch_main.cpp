#include "batch/batch_main.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/batch_command_line.h"
#include "batch/batch_error.h"
#include "batch/batch_plan.h"
#include "batch/batch_report.h"
#include "batch/batch_run.h"
#include "batch/same_file.h"
#include "machine/core.h"
#include "machine/loader.h"
#include "machine/memory.h"
#include "machine/messages.h"
#include "machine/output.h"

namespace tirrel {
namespace {

void WriteToStandardError(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

LabelList LoadLabels(const BatchRequest& request) {
  LabelList labels;
  if (!request.labels) return labels;
  switch (ReadLabelList(*request.labels, labels)) {
    case LabelListStatus::kRead: break;
    case LabelListStatus::kCannotOpen:
      throw MakeBatchError(kBatchBadFile, msg::kCannotOpen, *request.labels);
    case LabelListStatus::kNotLabelList:
      throw MakeBatchError(kBatchBadFile, msg::kBatchNotLabelList, *request.labels);
  }
  return labels;
}

// Memory and machine as at start-up. The allocation messages would only
// repeat themselves in every run of a grading loop; they are shown only
// when the memory cannot be had.
void PrepareMachine() {
  std::string messages;
  CaptureOutput(&messages);
  const bool have_memory = InitMem();
  CaptureOutput(nullptr);
  if (!have_memory) throw BatchError{kBatchNoMemory, messages};
  dlx_reset();
  dlx_init();
}

// Loads one code file; the loader's message is kept in `message`.
bool LoadCaptured(const char* path, std::string& message) {
  CaptureOutput(&message);
  const bool loaded = ReadFile(path) == 1;
  CaptureOutput(nullptr);
  return loaded;
}

// eprom.cod when present, then the code file, with the loader's messages
// on standard error so that standard output holds only the report; a quiet
// run shows only the messages of loads that failed. A failed load of the
// code file ends the run with its message.
void LoadCodeFiles(const std::string& code_file, bool quiet) {
  std::error_code error;
  std::string message;
  if (std::filesystem::exists(msg::kDefaultCodeFile, error)) {
    if (!LoadCaptured(msg::kDefaultCodeFile, message) || !quiet) WriteToStandardError(message);
    message.clear();
  }
  if (!LoadCaptured(code_file.c_str(), message)) throw BatchError{kBatchBadFile, message};
  if (!quiet) WriteToStandardError(message);
}

// A trace is written over nothing that the run reads.
void CheckTraceIsNoInput(const BatchRequest& request) {
  if (!request.trace || *request.trace == msg::kBatchTraceToStandardError) return;
  std::vector<std::string> inputs = {request.code_file, msg::kDefaultCodeFile};
  if (request.labels) inputs.push_back(*request.labels);
  for (const std::string& input : inputs) {
    if (NamesSameFile(*request.trace, input)) {
      throw MakeBatchError(kBatchUsage, msg::kBatchTraceOverInput, *request.trace);
    }
  }
}

StopReason RunWithTrace(const BatchPlan& plan) {
  const std::string& path = *plan.trace;
  const bool to_standard_error = path == msg::kBatchTraceToStandardError;
  std::FILE* trace = to_standard_error ? stderr : std::fopen(path.c_str(), "w");
  if (!trace) throw MakeBatchError(kBatchBadFile, msg::kBatchCannotCreate, path);
  const StopReason stop = RunBatchTraced(plan, trace);
  const bool written = std::fflush(trace) == 0 && !std::ferror(trace);
  const bool closed = to_standard_error || std::fclose(trace) == 0;
  if (!written || !closed) throw MakeBatchError(kBatchWriteFailed, msg::kBatchCannotWriteTrace, path);
  return stop;
}

// A report that did not arrive fails the way the screen's output does.
void WriteReport(const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (!written || std::fflush(stdout) != 0) {
    throw MakeBatchError(kBatchWriteFailed, msg::kOutputFailed, std::strerror(errno));
  }
}

int RunAndReport(int argc, const char* const* argv) {
  if (!IsBatchCommandLine(argc, argv)) throw MakeBatchError(kBatchUsage, msg::kBatchRunFirst, "");
  const BatchRequest request = ParseBatchCommandLine(argc, argv);
  const BatchPlan plan = ResolveRequest(request, LoadLabels(request));
  CheckTraceIsNoInput(request);
  PrepareMachine();
  CheckSettingsInMemory(plan);
  LoadCodeFiles(plan.code_file, plan.quiet);
  ApplySettings(plan);
  const StopReason stop = plan.trace ? RunWithTrace(plan) : RunBatch(plan);
  const BatchReport report = CollectReport(plan, stop);
  WriteReport(plan.json ? FormatJsonReport(report) : FormatTextReport(report));
  return BatchExitStatus(report);
}

// A script that asked for JSON gets JSON also when the run could not be
// made: a wrong command line or a file that cannot be used.
void ReportError(const BatchError& error, bool json) {
  WriteToStandardError(error.message);
  if (json && (error.status == kBatchBadFile || error.status == kBatchUsage)) {
    const std::string text = FormatJsonError(error.status, error.message);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
}

}  // namespace

int BatchMain(int argc, const char* const* argv) {
  // A reader that went away is a report not written (status 74), never a
  // silent end by the signal.
  std::signal(SIGPIPE, SIG_IGN);
  int status = kBatchPassed;
  try {
    status = RunAndReport(argc, argv);
  } catch (const BatchError& error) {
    ReportError(error, AsksForJsonReport(argc, argv));
    status = error.status;
  }
  FreeMem();
  return status;
}

}  // namespace tirrel
