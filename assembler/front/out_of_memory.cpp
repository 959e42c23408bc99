#include "front/out_of_memory.h"

#include <unistd.h>

#include <cstring>
#include <exception>
#include <new>

#include "front/output_files.h"
#include "diagnostics/messages.h"
#include "diagnostics/run_end.h"

namespace {

std::terminate_handler previous_terminate = nullptr;

// An allocation failure that nothing caught; any other exception ends the
// process as it would have without this handler.
[[noreturn]] void Terminate() {
  try {
    std::exception_ptr pending = std::current_exception();
    if (pending) std::rethrow_exception(pending);
  } catch (const std::bad_alloc&) {
    OutOfMemory();
  } catch (...) {
  }
  if (previous_terminate) previous_terminate();
  std::abort();
}

}  // namespace

void InstallOutOfMemoryHandler() {
  previous_terminate = std::set_terminate(Terminate);
}

// Nothing here allocates: the words buffered for the code file are dropped
// with the process.
void OutOfMemory() {
  if (OutOfMemoryEndsRun()) {
    std::fputs(msg::kOutOfMemory, MessageErr());
    EndRun(kExitOutOfMemory);
  }
  AbandonOutputs();
  ssize_t ignored = write(STDERR_FILENO, msg::kOutOfMemory, std::strlen(msg::kOutOfMemory));
  (void)ignored;
  _exit(kExitOutOfMemory);
}
