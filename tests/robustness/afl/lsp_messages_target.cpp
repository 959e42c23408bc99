// The language server's input for the AFL++ campaigns: a file of framed
// messages, read and dispatched as on standard input, without assemblies.
// Usage: morwen_lsp_messages FILE
#include <cstdio>
#include <vector>

#include "event_loop.h"

int main(int argc, char* argv[]) {
  if (argc != 2) return 2;
  std::FILE* file = std::fopen(argv[1], "rb");
  if (!file) return 2;
  std::vector<unsigned char> bytes;
  unsigned char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(file);
  lsp::ServeBytesForFuzzing(bytes.data(), bytes.size());
  return 0;
}
