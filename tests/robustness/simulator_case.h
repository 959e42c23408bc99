// One hostile run of the simulator: its command line, the code files in
// its folder (the default file and a named one) and its command stream.
#pragma once

#include <string>
#include <vector>

#include "code_file_generator.h"
#include "command_generator.h"
#include "corpus.h"
#include "random.h"
#include "work_dir.h"

namespace robustness {

struct SimulatorCase {
  std::vector<std::string> args;  // the simulator's arguments
  std::string code_file;          // written as kCodeFileName
  bool has_default_file = false;
  std::string default_file;  // written as kDefaultCodeFile when present
  std::string input;         // the bytes on standard input
  std::string summary;
};

inline std::vector<std::string> SimulatorArguments(Rng& rng) {
  static const std::vector<std::vector<std::string>> odd = {{},
                                                            {kDirectoryName},
                                                            {"nosuch.cod"},
                                                            {"-h"},
                                                            {"-"},
                                                            {"-x", kCodeFileName},
                                                            {kCodeFileName, kCodeFileName},
                                                            {kDefaultCodeFile},
                                                            {std::string(300, 'y')}};
  if (rng.Percent(85)) return {kCodeFileName};
  return rng.Pick(odd);
}

inline SimulatorCase MakeSimulatorCase(Rng& rng, const std::vector<CorpusFile>& code_files) {
  SimulatorCase made;
  made.args = SimulatorArguments(rng);
  made.summary = "code file ";
  made.code_file = MakeCodeFile(rng, code_files, made.summary);
  if (rng.Percent(20)) {
    made.has_default_file = true;
    made.summary += "; default file ";
    made.default_file = MakeCodeFile(rng, code_files, made.summary);
  }
  made.summary += "; commands";
  made.input = MakeCommandStream(rng, made.summary);
  return made;
}

}  // namespace robustness
