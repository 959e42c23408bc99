// libFuzzer target: the simulator's code file loader on arbitrary bytes.
// The loader reads from a path, so each input goes through one scratch file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "machine/loader.h"
#include "machine/memory.h"
#include "machine/output.h"

namespace {

std::string& Scratch() {
  static std::string path = "code_file_loader_fuzzer." + std::to_string(getpid()) + ".cod";
  return path;
}

// The loader's messages, dropped after every input.
std::string& Messages() {
  static std::string messages;
  return messages;
}

bool Initialise() {
  tirrel::CaptureOutput(&Messages());
  return tirrel::InitMem();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = Initialise();
  if (!ready) return 0;
  std::FILE* file = std::fopen(Scratch().c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  tirrel::ReadFile(Scratch().c_str());
  std::remove(Scratch().c_str());
  Messages().clear();
  return 0;
}
