// The debug adapter's input for the AFL++ campaigns: a file of framed
// messages, read and dispatched as on standard input, with the programs
// of the seeds found from FOLDER (tests/robustness/dap_programs) and runs
// cut to a few slices.
// Usage: tirrel_dap_messages FILE FOLDER
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "event_loop.h"

int main(int argc, char* argv[]) {
  if (argc != 3) return 2;
  std::FILE* file = std::fopen(argv[1], "rb");
  if (!file) return 2;
  std::vector<unsigned char> bytes;
  unsigned char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(file);
  if (chdir(argv[2]) != 0) return 2;
  dap::ServeBytesForFuzzing(bytes.data(), bytes.size());
  return 0;
}
