/*
 * Takes a run from the banner through the command line check, memory setup and code loading to
 * Simulate; a rejected command line or a failed InitMem ends it early with the same status as a
 * full run.
 */
#include "startup.h"

#include "commands.h"
#include "console.h"
#include "core.h"
#include "loader.h"
#include "memory.h"
#include "messages.h"
#include "output.h"
#include "screen.h"

namespace tirrel {
namespace {

constexpr int kExitStatus = 0;  // every way out of the simulator

// "-h", "-" and any other option only print the usage line.
bool CommandLineIsValid(int argc, const char* const* argv) {
  // argc counts the program name too, so at most one argument passes.
  if (argc > 2) return false;
  return argc < 2 || argv[1][0] != '-';
}

void usage() { out_write(msg::kUsage); }

}  // namespace

int TirrelMain(int argc, const char* const* argv, Console& console) {
  out_printf(msg::kBanner, msg::kVersionMajor, msg::kVersionMinor);
  out_write(msg::kBannerEnd);
  if (!CommandLineIsValid(argc, argv)) {
    usage();
    out_flush();
    return kExitStatus;
  }
  if (!InitMem()) {
    out_flush();
    return kExitStatus;
  }
  dlx_reset();
  dlx_init();
  ReadFile(msg::kDefaultCodeFile);
  if (argc == 2) ReadFile(argv[1]);
  out_write(msg::kPressReturnStart);
  // Flushed here so that the prompt is out before the wait for input.
  out_flush();
  WaitForReturn(console);
  Simulate(console);
  FreeMem();
  out_flush();
  return kExitStatus;
}

}  // namespace tirrel
