#include "console/startup.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "batch/batch_values.h"
#include "console/commands.h"
#include "console/console.h"
#include "machine/core.h"
#include "machine/loader.h"
#include "machine/memory.h"
#include "machine/messages.h"
#include "machine/output.h"
#include "console/screen.h"

namespace tirrel {
namespace {

constexpr int kExitStatus = 0;        // quitting, the usage line, too little memory
constexpr int kLostOutputStatus = 1;  // standard output could not be written

constexpr char kLabelsOption[] = "--labels";
constexpr std::size_t kLabelsLength = sizeof kLabelsOption - 1;

// What the screen's command line names: at most one code file and, with
// --labels FILE (or --labels=FILE), a label list.
struct ScreenCommandLine {
  bool valid = true;
  const char* code_file = nullptr;
  const char* labels = nullptr;
};

// "-h", "-" and any other option only print the usage line.
ScreenCommandLine ReadScreenCommandLine(int argc, const char* const* argv) {
  ScreenCommandLine line;
  for (int i = 1; i < argc && line.valid; ++i) {
    const char* word = argv[i];
    const bool labels_option = std::strncmp(word, kLabelsOption, kLabelsLength) == 0;
    if (labels_option && word[kLabelsLength] == '\0' && i + 1 < argc && !line.labels) {
      line.labels = argv[++i];
    } else if (labels_option && word[kLabelsLength] == '=' && word[kLabelsLength + 1] && !line.labels) {
      line.labels = word + kLabelsLength + 1;
    } else if (word[0] != '-' && !line.code_file) {
      line.code_file = word;
    } else {
      line.valid = false;
    }
  }
  return line;
}

// A label list that cannot be read is told like a code file that cannot
// be loaded, and the screen starts without names.
void LoadLabels(const char* path) {
  LabelList labels;
  switch (ReadLabelList(path, labels)) {
    case LabelListStatus::kRead:
      UseLabels(std::move(labels));
      return;
    case LabelListStatus::kCannotOpen:
      out_printf(msg::kCannotOpen, path);
      return;
    case LabelListStatus::kNotLabelList:
      out_printf(msg::kBatchNotLabelList, path);
      return;
  }
}

void usage() { out_write(msg::kUsage); }

// The last flush; a screen that could not be written is reported on
// standard error, so that a full disk or a closed pipe is not a success.
int Finish() {
  out_flush();
  const int error = OutputError();
  if (error == 0) return kExitStatus;
  std::fprintf(stderr, msg::kOutputFailed, std::strerror(error));
  return kLostOutputStatus;
}

}  // namespace

bool IsScreenWithLabels(int argc, const char* const* argv) {
  const ScreenCommandLine line = ReadScreenCommandLine(argc, argv);
  return line.valid && line.labels;
}

int TirrelMain(int argc, const char* const* argv, Console& console) {
  out_printf(msg::kBanner, msg::kVersionMajor, msg::kVersionMinor);
  out_write(msg::kBannerEnd);
  const ScreenCommandLine line = ReadScreenCommandLine(argc, argv);
  if (!line.valid) {
    usage();
    return Finish();
  }
  if (!InitMem()) return Finish();
  dlx_reset();
  dlx_init();
  ReadFile(msg::kDefaultCodeFile);
  if (line.code_file) ReadFile(line.code_file);
  if (line.labels) LoadLabels(line.labels);
  out_write(msg::kPressReturnStart);
  out_flush();
  WaitForReturn(console);
  Simulate(console);
  FreeMem();
  return Finish();
}

}  // namespace tirrel
