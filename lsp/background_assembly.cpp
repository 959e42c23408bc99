/*
 * Runs one Assemble call on a worker thread, which writes one byte to a pipe at its end. From
 * Start until the join in TakeFinished, the inputs and the result belong to the worker.
 */
#include "background_assembly.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace lsp {

BackgroundAssembly::BackgroundAssembly() {
  if (pipe(pipe_) != 0) pipe_[0] = pipe_[1] = -1;
  for (int fd : pipe_)
    if (fd >= 0) fcntl(fd, F_SETFD, FD_CLOEXEC);
}

BackgroundAssembly::~BackgroundAssembly() {
  // The worker uses this object's members and the pipe, so it is waited for before either goes.
  if (worker_.joinable()) worker_.join();
  for (int fd : pipe_)
    if (fd >= 0) close(fd);
}

void BackgroundAssembly::Start(Workspace snapshot, const std::string& main) {
  snapshot_ = std::move(snapshot);
  main_ = main;
  worker_ = std::thread([this] {
    result_ = Assemble(snapshot_, main_);
    const char done = 1;
    while (write(pipe_[1], &done, 1) < 0 && errno == EINTR) {
    }
  });
}

bool BackgroundAssembly::TakeFinished(std::string* main, Workspace* snapshot, AssemblyResult* result) {
  if (!worker_.joinable()) return false;
  pollfd ready{pipe_[0], POLLIN, 0};
  if (poll(&ready, 1, 0) <= 0) return false;
  char done;
  while (read(pipe_[0], &done, 1) < 0 && errno == EINTR) {
  }
  // The byte is written before the thread has quite ended; the join completes it before its
  // members are moved out.
  worker_.join();
  *main = std::move(main_);
  *snapshot = std::move(snapshot_);
  *result = std::move(result_);
  return true;
}

}  // namespace lsp
