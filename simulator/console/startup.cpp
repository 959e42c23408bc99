#include "console/startup.h"

#include <cstdio>
#include <cstring>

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

// "-h", "-" and any other option only print the usage line.
bool CommandLineIsValid(int argc, const char* const* argv) {
  if (argc > 2) return false;
  return argc < 2 || argv[1][0] != '-';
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

int TirrelMain(int argc, const char* const* argv, Console& console) {
  out_printf(msg::kBanner, msg::kVersionMajor, msg::kVersionMinor);
  out_write(msg::kBannerEnd);
  if (!CommandLineIsValid(argc, argv)) {
    usage();
    return Finish();
  }
  if (!InitMem()) return Finish();
  dlx_reset();
  dlx_init();
  ReadFile(msg::kDefaultCodeFile);
  if (argc == 2) ReadFile(argv[1]);
  out_write(msg::kPressReturnStart);
  out_flush();
  WaitForReturn(console);
  Simulate(console);
  FreeMem();
  return Finish();
}

}  // namespace tirrel
