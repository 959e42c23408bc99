// A fuzzing target for the compiled code: the code file is run from reset
// once with compiled blocks and once in the plain run loop, for a long run
// cut into the same chunks, and any difference between the two aborts, so
// that a wrong result is a crash the fuzzer sees. The chunks follow from a
// hash of the input. Usage: tirrel_differential CODE_FILE [STEPS]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "differential_run.h"
#include "machine/memory.h"
#include "machine/output.h"

namespace {

std::uint64_t HashOfFile(const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::uint64_t hash = 14695981039346656037u;
  for (std::istreambuf_iterator<char> it(file), end; it != end; ++it) {
    hash = (hash ^ static_cast<unsigned char>(*it)) * 1099511628211u;
  }
  return hash;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fputs("Usage: tirrel_differential CODE_FILE [STEPS]\n", stderr);
    return 2;
  }
  const std::uint64_t steps =
      argc == 3 ? std::strtoull(argv[2], nullptr, 10) : robustness::kDifferentialSteps;
  std::string messages;
  tirrel::CaptureOutput(&messages);
  const bool have_memory = tirrel::InitMem();
  tirrel::CaptureOutput(nullptr);
  if (!have_memory) return 0;
  const std::string difference =
      robustness::CompareCompiledWithPlain(argv[1], HashOfFile(argv[1]), steps);
  tirrel::FreeMem();
  if (!difference.empty()) {
    std::fprintf(stderr, "compiled and plain runs differ %s\n", difference.c_str());
    std::abort();
  }
  return 0;
}
