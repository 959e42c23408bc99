#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "dap_texts.h"
#include "event_loop.h"

int main(int argc, char* argv[]) {
  // Clients start the adapter without arguments; --stdio is what some send.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--stdio") == 0) continue;
    const bool help = std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0;
    std::fputs(dap::texts::kUsage, help ? stdout : stderr);
    return help ? 0 : 2;
  }
  return dap::Serve(STDIN_FILENO, STDOUT_FILENO);
}
