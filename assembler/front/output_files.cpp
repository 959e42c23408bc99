// Outputs under temporary names. A failed run leaves what an error has
// always left: the code file empty and each listing as far as it was
// written; a refused run changes no file at all. Only the temporary files
// are removed when a signal ends the run.
#include "front/output_files.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "diagnostics/exit_status.h"
#include "diagnostics/messages.h"
#include "front/file_identity.h"

namespace {

constexpr int kRoles = 3;
// Closed and moved into place in this order, the code file last.
constexpr OutputRole kInOrder[kRoles] = {OutputRole::kDump, OutputRole::kLabels,
                                          OutputRole::kCode};
constexpr char kTemporaryEnd[] = ".XXXXXX";

// Fixed room for the paths, so that nothing needs memory once the outputs
// exist: a run that has run out of memory still leaves its files in order.
struct Output {
  const char* name = nullptr;
  std::FILE* stream = nullptr;
  bool staged = false;   // written under `temporary`, to be moved onto `target`
  bool existed = false;  // the target was a regular file before the run
  dev_t device = 0;
  ino_t inode = 0;
  char target[PATH_MAX] = "";
  char temporary[PATH_MAX] = "";
};

Output outputs[kRoles];
bool ended = false;  // committed, abandoned or discarded
bool hooks_installed = false;

Output& Of(OutputRole role) { return outputs[static_cast<int>(role)]; }

[[noreturn]] void Fail(const char* format, const char* name) {
  std::fprintf(stderr, format, name);
  std::exit(kExitFileFailure);
}

void RemoveTemporaries() {
  for (Output& out : outputs)
    if (out.staged) unlink(out.temporary);
}

// A signal ends the run as it would have; only the temporary files go.
extern "C" void OnSignal(int number) {
  RemoveTemporaries();
  signal(number, SIG_DFL);
  raise(number);
}

void AtExit() { AbandonOutputs(); }

void InstallHooks() {
  if (hooks_installed) return;
  hooks_installed = true;
  std::atexit(AtExit);
  for (int number : {SIGINT, SIGTERM, SIGHUP}) signal(number, OnSignal);
}

bool CopyPath(char* room, const std::string& path) {
  if (path.size() >= PATH_MAX) return false;
  std::memcpy(room, path.c_str(), path.size() + 1);
  return true;
}

// The permissions the target has, or those a newly created file gets.
mode_t TargetMode(const struct stat* existing) {
  if (existing) return existing->st_mode & 07777;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// A regular file, or a name not yet created: written under a temporary
// name in the folder of the file it leads to, where the move stays on the
// same file system.
void Stage(Output& out) {
  struct stat status;
  const bool exists = stat(out.name, &status) == 0;
  // A file that cannot be written is refused as it always was, though the
  // move would replace it.
  if (exists && access(out.name, W_OK) != 0) Fail(msg::kCannotOpen, out.name);
  char resolved[PATH_MAX];
  const std::string target =
      exists && realpath(out.name, resolved) ? std::string(resolved) : CreatedPath(out.name);
  const std::string temporary = FolderOf(target) + "/." + LeafOf(target) + kTemporaryEnd;
  if (!CopyPath(out.target, target) || !CopyPath(out.temporary, temporary))
    Fail(msg::kCannotOpen, out.name);
  const int descriptor = mkstemp(out.temporary);
  if (descriptor < 0) Fail(msg::kCannotOpen, out.name);
  out.staged = true;
  out.existed = exists;
  out.device = exists ? status.st_dev : 0;
  out.inode = exists ? status.st_ino : 0;
  if (fchmod(descriptor, TargetMode(exists ? &status : nullptr)) != 0 ||
      !(out.stream = fdopen(descriptor, "w"))) {
    close(descriptor);
    Fail(msg::kCannotOpen, out.name);
  }
}

// The code file of a failed run exists and is empty; the words written so
// far go with the temporary file.
void LeaveEmptyCodeFile(Output& out) {
  unlink(out.temporary);
  const int descriptor = open(out.target, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (descriptor >= 0) close(descriptor);
}

// Moves the finished temporary file onto its target. Over a file that
// exists, the two names are exchanged and the old file then removed: the
// target names the old or the new file at every moment, as with a rename,
// but a file system that starts writing the new data out when a rename
// replaces a file (a costly wait for a short run) does not do it for an
// exchange. Where the exchange is not known, a plain rename does it.
bool MoveIntoPlace(const Output& out) {
#if defined(__linux__) && defined(RENAME_EXCHANGE)
  if (out.existed &&
      renameat2(AT_FDCWD, out.temporary, AT_FDCWD, out.target, RENAME_EXCHANGE) == 0) {
    unlink(out.temporary);
    return true;
  }
#endif
  return std::rename(out.temporary, out.target) == 0;
}

}  // namespace

std::FILE* CreateOutput(OutputRole role, const char* name) {
  InstallHooks();
  Output& out = Of(role);
  out = Output();
  out.name = name;
  struct stat status;
  if (stat(name, &status) == 0 && !S_ISREG(status.st_mode)) {
    // A device or a pipe is written as it comes; a folder cannot be opened.
    out.stream = std::fopen(name, "w");
    if (!out.stream) Fail(msg::kCannotOpen, name);
    return out.stream;
  }
  Stage(out);
  return out.stream;
}

const char* OutputName(OutputRole role) { return Of(role).name; }

void RefuseIncludedOutput(std::FILE* included) {
  struct stat status;
  if (fstat(fileno(included), &status) != 0 || !S_ISREG(status.st_mode)) return;
  for (OutputRole role : kInOrder) {
    const Output& out = Of(role);
    if (!out.existed || out.device != status.st_dev || out.inode != status.st_ino) continue;
    ended = true;
    RemoveTemporaries();
    Fail(msg::kIsAnIncludedFile, out.name);
  }
}

void CommitOutputs() {
  for (OutputRole role : kInOrder) {
    Output& out = Of(role);
    if (!out.stream) continue;
    std::FILE* stream = out.stream;
    out.stream = nullptr;
    const bool written = std::fflush(stream) == 0 && !std::ferror(stream);
    if (std::fclose(stream) != 0 || !written) Fail(msg::kCannotWrite, out.name);
  }
  for (OutputRole role : kInOrder) {
    Output& out = Of(role);
    if (!out.staged) continue;
    if (!MoveIntoPlace(out)) Fail(msg::kCannotWrite, out.name);
    out.staged = false;
  }
  ended = true;
}

void AbandonOutputs() {
  if (ended) return;
  ended = true;
  for (OutputRole role : kInOrder) {
    Output& out = Of(role);
    if (!out.staged) continue;
    if (role == OutputRole::kCode)
      LeaveEmptyCodeFile(out);
    else if (!MoveIntoPlace(out))
      unlink(out.temporary);
    out.staged = false;
  }
}
