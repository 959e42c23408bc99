#include "batch/batch_in_memory.h"

#include "batch/batch_error.h"
#include "batch/batch_plan.h"
#include "batch/batch_run.h"
#include "machine/core.h"
#include "machine/loader.h"
#include "machine/output.h"

namespace tirrel {

InMemoryRun RunInMemory(const BatchRequest& request, const LabelList& labels,
                        const std::string& code_name, std::string_view code) {
  InMemoryRun run;
  try {
    const BatchPlan plan = ResolveRequest(request, labels);
    // Clearing memory hands its touched pages back to the system, which
    // gives zeroed ones ($FFFFFFFF in every word) when they are touched again.
    dlx_reset();
    dlx_init();
    CheckSettingsInMemory(plan);
    std::string message;
    CaptureOutput(&message);
    const bool loaded = ReadFileText(code_name.c_str(), code) == 1;
    CaptureOutput(nullptr);
    if (!loaded) throw BatchError{kBatchBadFile, message};
    ApplySettings(plan);
    run.report = CollectReport(plan, RunBatch(plan));
    run.status = BatchExitStatus(run.report);
  } catch (const BatchError& error) {
    run.status = error.status;
    run.message = error.message;
  }
  return run;
}

}  // namespace tirrel
