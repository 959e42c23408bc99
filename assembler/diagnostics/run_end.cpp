/*
 * Ends a run by throwing RunEnded once both message streams are flushed, so the process itself
 * goes on if a caller catches it. Unset streams fall back to stdout and stderr.
 */
#include "diagnostics/run_end.h"

namespace {

std::FILE* out_stream = nullptr;
std::FILE* err_stream = nullptr;
bool out_of_memory_ends_run = false;

}  // namespace

void EndRun(int status) {
  std::fflush(MessageOut());
  std::fflush(MessageErr());
  throw RunEnded{status};
}

std::FILE* MessageOut() { return out_stream ? out_stream : stdout; }
std::FILE* MessageErr() { return err_stream ? err_stream : stderr; }

void SetMessageStreams(std::FILE* out, std::FILE* err) {
  out_stream = out;
  err_stream = err;
}

void SetOutOfMemoryEndsRun(bool ends_run) { out_of_memory_ends_run = ends_run; }
bool OutOfMemoryEndsRun() { return out_of_memory_ends_run; }
