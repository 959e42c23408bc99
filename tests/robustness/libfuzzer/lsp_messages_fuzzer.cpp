// A libFuzzer target for the language server's input: the bytes are a
// stream of framed messages, read and dispatched as on standard input (the
// assemblies themselves are not run, only their scheduling).
#include <cstddef>
#include <cstdint>

#include "event_loop.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lsp::ServeBytesForFuzzing(data, size);
  return 0;
}
