// Outputs held back until the whole source has been read. An output over a
// file that exists is held in memory and written over that file: the file
// keeps its other names, its owner and its permissions, and no file is
// created or removed (on some file systems, ext4 among them, a new file
// and a removed one cost more than a short run). Past its room in memory it
// goes on over its file directly, once the source has been read, or else
// under a temporary name. An output with no file yet is written under a
// temporary name and moved onto its name at the end. A failed run leaves
// what an error has always left: the code file empty and each listing as
// far as it was written; a refused run changes no file at all. Only the
// temporary files are removed when a signal ends the run.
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
#include "front/held_stream.h"
#include "front/output_kinds.h"

namespace {

constexpr int kRoles = 3;
// Closed and moved into place in this order, the code file last.
constexpr OutputRole kInOrder[kRoles] = {OutputRole::kDump, OutputRole::kLabels,
                                          OutputRole::kCode};
constexpr char kTemporaryEnd[] = ".XXXXXX";
// What an output over an existing file may hold in memory: a short run's
// outputs are far smaller, and a bigger one takes the time of its size
// anyway and goes on in a file (SpillHeldOutput).
constexpr std::size_t kHeldRoom = std::size_t{256} << 10;

// Fixed room for the paths, so that nothing needs memory once the outputs
// exist: a run that has run out of memory still leaves its files in order.
struct Output {
  const char* name = nullptr;
  std::FILE* stream = nullptr;
  bool staged = false;   // written under `temporary`, to be moved onto `target`
  bool existed = false;  // the target was a regular file before the run
  bool held = false;     // written through `bytes`, in memory until it spills
  bool in_place = false;  // spilled onto the target itself
  dev_t device = 0;
  ino_t inode = 0;
  mode_t mode = 0;       // the target's permissions
  HeldBytes bytes;
  char target[PATH_MAX] = "";
  char temporary[PATH_MAX] = "";
};

Output outputs[kRoles];
bool ended = false;  // committed, abandoned or discarded
bool source_read = false;  // outputs may be written over their files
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

// A refused run changes no file: the outputs created so far are dropped.
[[noreturn]] void Refuse(const char* format, const char* name) {
  ended = true;
  RemoveTemporaries();
  Fail(format, name);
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

// Where a regular file or a name not yet created leads: the file it names,
// and beside it the temporary name, in the same folder so that the move
// stays on the same file system.
void ResolveTarget(Output& out) {
  struct stat status;
  const bool exists = stat(out.name, &status) == 0;
  // A file that cannot be written is refused at once, as it always was.
  if (exists && access(out.name, W_OK) != 0) Fail(msg::kCannotOpen, out.name);
  char resolved[PATH_MAX];
  const std::string target =
      exists && realpath(out.name, resolved) ? std::string(resolved) : CreatedPath(out.name);
  const std::string temporary = FolderOf(target) + "/." + LeafOf(target) + kTemporaryEnd;
  if (!CopyPath(out.target, target) || !CopyPath(out.temporary, temporary))
    Fail(msg::kCannotOpen, out.name);
  out.existed = exists;
  out.device = exists ? status.st_dev : 0;
  out.inode = exists ? status.st_ino : 0;
  out.mode = TargetMode(exists ? &status : nullptr);
}

// The temporary file with the target's permissions, or -1.
int CreateTemporary(Output& out) {
  const int descriptor = mkstemp(out.temporary);
  if (descriptor < 0) return -1;
  out.staged = true;
  if (fchmod(descriptor, out.mode) != 0) {
    close(descriptor);
    return -1;
  }
  return descriptor;
}

// The target opened for writing over, created again if it went away.
int OpenTargetToWriteOver(const Output& out) { return open(out.target, O_WRONLY | O_CREAT, out.mode); }

// Where a held output goes on when it outgrows its room: over its file once
// the source has been read, else to a temporary file.
extern "C" int SpillHeldOutput(void* output) {
  Output& out = *static_cast<Output*>(output);
  if (!source_read) return CreateTemporary(out);
  const int descriptor = OpenTargetToWriteOver(out);
  out.in_place = descriptor >= 0;
  return descriptor;
}

void Stage(Output& out) {
  const int descriptor = CreateTemporary(out);
  if (descriptor < 0 || !(out.stream = fdopen(descriptor, "w"))) {
    if (descriptor >= 0) close(descriptor);
    Fail(msg::kCannotOpen, out.name);
  }
}

// Holds an output over an existing file in memory; false where it cannot.
bool Hold(Output& out) {
  if (!out.existed) return false;
  out.bytes = HeldBytes();
  out.bytes.spill = SpillHeldOutput;
  out.bytes.context = &out;
  out.stream = OpenHeldStream(&out.bytes, kHeldRoom);
  out.held = out.stream != nullptr;
  return out.held;
}

// Cuts a file written from its start at `length`, when it is longer.
bool CutAt(int descriptor, std::size_t length) {
  struct stat status;
  if (fstat(descriptor, &status) == 0 && static_cast<std::size_t>(status.st_size) == length) return true;
  return ftruncate(descriptor, static_cast<off_t>(length)) == 0;
}

// Writes what is held over the target, from its start, and cuts it there.
// Through a stream, so that a file system that reports a failed write only
// when the file is closed is heard.
bool WriteHeldOverTarget(const Output& out) {
  const int descriptor = OpenTargetToWriteOver(out);
  if (descriptor < 0) return false;
  std::FILE* stream = fdopen(descriptor, "w");
  if (!stream) {
    close(descriptor);
    return false;
  }
  const std::size_t length = out.bytes.length;
  bool written = std::fwrite(out.bytes.room, 1, length, stream) == length &&
                 std::fflush(stream) == 0 && CutAt(descriptor, length);
  written = std::fclose(stream) == 0 && written;
  return written;
}

// The same after a failure, when nothing may need memory: no stream.
void WriteHeldOverTargetPlainly(const Output& out) {
  const int descriptor = OpenTargetToWriteOver(out);
  if (descriptor < 0) return;
  // The run is failing already: a write that fails too has nothing to add.
  WriteHeldBytes(out.bytes, descriptor);
  CutAt(descriptor, out.bytes.length);
  close(descriptor);
}

// A held output that spilled is written through a descriptor; over its own
// file it is cut at its length.
bool CloseSpilled(const Output& out) {
  const int descriptor = out.bytes.descriptor;
  const bool cut = !out.in_place || CutAt(descriptor, out.bytes.length);
  return close(descriptor) == 0 && cut;
}

// The code file of a failed run exists and is empty; the words written so
// far go with the temporary file.
void LeaveEmptyCodeFile(Output& out) {
  if (out.staged) unlink(out.temporary);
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
  ResolveTarget(out);
  if (out.existed && !MayWriteOver(role, name)) Refuse(msg::kIsNoOutput, name);
  if (!Hold(out)) Stage(out);
  return out.stream;
}

bool CutOutputAtPosition(std::FILE* stream) {
  for (Output& out : outputs)
    if (out.held && out.stream == stream) return CutHeldStream(stream, &out.bytes);
  // A device such as /dev/null cannot be cut, and need not be.
  if (!IsOpenRegularFile(stream)) return true;
  const long end = std::ftell(stream);
  return end >= 0 && ftruncate(fileno(stream), end) == 0;
}

const char* OutputName(OutputRole role) { return Of(role).name; }

void RefuseIncludedOutput(std::FILE* included) {
  struct stat status;
  if (fstat(fileno(included), &status) != 0 || !S_ISREG(status.st_mode)) return;
  for (OutputRole role : kInOrder) {
    const Output& out = Of(role);
    if (!out.existed || out.device != status.st_dev || out.inode != status.st_ino) continue;
    Refuse(msg::kIsAnIncludedFile, out.name);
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
    if (out.held && !IsHeld(out.bytes) && !CloseSpilled(out)) Fail(msg::kCannotWrite, out.name);
  }
  for (OutputRole role : kInOrder) {
    Output& out = Of(role);
    if (out.staged) {
      if (!MoveIntoPlace(out)) Fail(msg::kCannotWrite, out.name);
      out.staged = false;
    } else if (out.held && !out.in_place) {
      if (!WriteHeldOverTarget(out)) Fail(msg::kCannotWrite, out.name);
    }
    if (out.held) ReleaseHeldBytes(&out.bytes);
    out.held = false;
    out.in_place = false;
  }
  ended = true;
}

void SourceIsRead() { source_read = true; }

void AbandonOutputs() {
  if (ended) return;
  ended = true;
  for (OutputRole role : kInOrder) {
    Output& out = Of(role);
    // What the stream still buffers goes where the output is held.
    if (out.held && out.stream) std::fflush(out.stream);
    if (role == OutputRole::kCode && (out.staged || out.held))
      LeaveEmptyCodeFile(out);
    else if (out.staged && !MoveIntoPlace(out))
      unlink(out.temporary);
    else if (out.in_place)
      CloseSpilled(out);
    else if (out.held && !out.staged)
      WriteHeldOverTargetPlainly(out);
    out.staged = false;
    out.held = false;
    out.in_place = false;
  }
}
