#include <cstdio>

#include "console.h"
#include "startup.h"

int main(int argc, char** argv) {
  // Fully buffered: a screen leaves in one write, at the flush before the
  // next key is read.
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  auto console = tirrel::OpenStandardConsole();
  return tirrel::TirrelMain(argc, argv, *console);
}
