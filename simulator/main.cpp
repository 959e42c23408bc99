#include <cstdio>

#include "batch/batch_command_line.h"
#include "batch/batch_main.h"
#include "console/console.h"
#include "console/startup.h"

int main(int argc, char** argv) {
  // Fully buffered: a screen leaves in one write, at the flush before the
  // next key is read.
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  // A batch run has no screen and never touches the terminal; neither does
  // a slip in a batch command line ("--run" not first), which must not
  // start the command loop or pass as the usage text's status 0.
  // "--labels FILE" with a code file and nothing else is the screen's.
  if (tirrel::IsBatchCommandLine(argc, argv) ||
      (tirrel::HoldsBatchWord(argc, argv) && !tirrel::IsScreenWithLabels(argc, argv))) {
    return tirrel::BatchMain(argc, argv);
  }
  auto console = tirrel::OpenStandardConsole();
  return tirrel::TirrelMain(argc, argv, *console);
}
