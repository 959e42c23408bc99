#include "batch/batch_main.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "batch/batch_command_line.h"
#include "batch/batch_error.h"
#include "batch/batch_plan.h"
#include "batch/batch_report.h"
#include "batch/batch_run.h"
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

// eprom.cod when present, then the code file, with the loader's messages
// on standard error so that standard output holds only the report.
void LoadCodeFiles(const std::string& code_file) {
  std::string messages;
  CaptureOutput(&messages);
  std::error_code error;
  if (std::filesystem::exists(msg::kDefaultCodeFile, error)) ReadFile(msg::kDefaultCodeFile);
  const bool loaded = ReadFile(code_file.c_str()) == 1;
  CaptureOutput(nullptr);
  WriteToStandardError(messages);
  if (!loaded) throw BatchError{kBatchBadFile, ""};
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

int ExitStatus(const BatchReport& report) {
  if (report.stop == StopReason::kSteps) return kBatchStepLimit;
  return AllExpectationsHold(report) ? kBatchPassed : kBatchExpectFailed;
}

int RunAndReport(int argc, const char* const* argv) {
  const BatchRequest request = ParseBatchCommandLine(argc, argv);
  const BatchPlan plan = ResolveRequest(request, LoadLabels(request));
  PrepareMachine();
  LoadCodeFiles(plan.code_file);
  const StopReason stop = plan.trace ? RunWithTrace(plan) : RunBatch(plan);
  const BatchReport report = CollectReport(plan, stop);
  WriteReport(plan.json ? FormatJsonReport(report) : FormatTextReport(report));
  return ExitStatus(report);
}

}  // namespace

int BatchMain(int argc, const char* const* argv) {
  int status = kBatchPassed;
  try {
    status = RunAndReport(argc, argv);
  } catch (const BatchError& error) {
    WriteToStandardError(error.message);
    status = error.status;
  }
  FreeMem();
  return status;
}

}  // namespace tirrel
