// One assembly at a time on a thread of its own, so that the server keeps
// answering from the views it has while the assembler works. It assembles
// a copy of the workspace (the texts are shared, not copied); a pipe tells
// the event loop that the result is ready.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "assembly.h"
#include "workspace.h"

namespace lsp {

class BackgroundAssembly {
 public:
  BackgroundAssembly();
  ~BackgroundAssembly();
  BackgroundAssembly(const BackgroundAssembly&) = delete;
  BackgroundAssembly& operator=(const BackgroundAssembly&) = delete;

  bool Running() const { return worker_.joinable(); }
  /// Starts the assembly of `main` over `snapshot`; none may be running.
  void Start(Workspace snapshot, const std::string& main);
  /// Readable once the running assembly has ended (-1 when there is no pipe).
  int ReadyFd() const { return pipe_[0]; }
  /// Whether the running assembly has ended; then its main source, the
  /// workspace it read and its result, and no assembly runs.
  bool TakeFinished(std::string* main, Workspace* snapshot, AssemblyResult* result);

 private:
  int pipe_[2] = {-1, -1};
  std::thread worker_;
  std::string main_;
  Workspace snapshot_;
  AssemblyResult result_;
};

}  // namespace lsp
