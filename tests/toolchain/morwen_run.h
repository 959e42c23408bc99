// Runs the assembler binary as a user would, in a working folder of the
// test's own, with standard input on /dev/null.
#pragma once

#include <string>
#include <vector>

#include "run_process.h"

namespace morwenrun {

inline testsupport::RunResult RunMorwenIn(const std::string& dir, std::vector<std::string> args) {
  args.insert(args.begin(), MORWEN_BIN);
  testsupport::RunOptions options;
  options.cwd = dir;
  options.input_from_null = true;
  return testsupport::Run(args, options);
}

}  // namespace morwenrun
