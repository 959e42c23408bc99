#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "event_loop.h"
#include "lsp_texts.h"

int main(int argc, char* argv[]) {
  // Editors start the server without arguments; --stdio is what many send.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--stdio") == 0) continue;
    std::fputs(lsp::texts::kUsage, std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0 ? stdout : stderr);
    return std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
  }
  return lsp::Serve(STDIN_FILENO, STDOUT_FILENO);
}
