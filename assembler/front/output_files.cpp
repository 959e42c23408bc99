// Outputs held back until the whole source has been read. Each output is
// in one of the states of OutputState, and each change of state is one
// function below:
//
//   Open          absent   -> direct (a device or a pipe, written as it comes)
//                          -> held   (over an existing file, in memory)
//                          -> staged (under a temporary name beside its target)
//   SpillInPlace  held     -> in place (past its room, once the source is read:
//                                       written over its file directly)
//   Close         in place -> absent (cut at its length); the others' streams closed
//   Place         held, staged -> absent (written or moved onto its target)
//   Abandon       any      -> absent (what a failed run leaves)
//   DropTemporary staged   -> absent (a refused run, a signal)
//
// An output over a file that exists is written over that file, in place:
// the file keeps its other names, its owner and its permissions, and no
// file is created or removed (on some file systems, ext4 among them, a new
// file and a removed one cost more than a short run). An output with no
// file yet is written under a temporary name and moved onto its name at
// the end. A failed run leaves what an error has always left: the code
// file empty and each listing as far as it was written; a refused run
// changes no file at all. Only the temporary files are removed when a
// signal ends the run.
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
// anyway and goes on over its file (SpillInPlace).
constexpr std::size_t kHeldRoom = std::size_t{256} << 10;

enum class OutputState {
  kAbsent,   // not asked for, or ended
  kDirect,   // a device or a pipe: written as it comes
  kHeld,     // over an existing file, its bytes in memory
  kInPlace,  // over an existing file, past its room: written over the file itself
  kStaged,   // under `temporary`, to be moved onto `target`
};

// Fixed room for the paths, so that nothing needs memory once the outputs
// exist: a run that has run out of memory still leaves its files in order.
struct Output {
  OutputState state = OutputState::kAbsent;
  const char* name = nullptr;
  std::FILE* stream = nullptr;
  bool existed = false;  // the target was a regular file before the run
  dev_t device = 0;
  ino_t inode = 0;
  mode_t mode = 0;       // the target's permissions
  HeldBytes bytes;
  char target[PATH_MAX] = "";
  char temporary[PATH_MAX] = "";
};

Output outputs[kRoles];
bool ended = false;  // committed, abandoned or refused
bool source_read = false;  // outputs may be written over their files
bool hooks_installed = false;

Output& Of(OutputRole role) { return outputs[static_cast<int>(role)]; }

[[noreturn]] void Fail(const char* format, const char* name) {
  std::fprintf(stderr, format, name);
  std::exit(kExitFileFailure);
}

// ---- Helpers of the transitions ---------------------------------------------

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

// The target opened for writing over, created again if it went away.
int OpenTargetToWriteOver(const Output& out) { return open(out.target, O_WRONLY | O_CREAT, out.mode); }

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

// An output written over its own file is cut at its length and closed.
bool CloseInPlace(const Output& out) {
  const int descriptor = out.bytes.descriptor;
  const bool cut = CutAt(descriptor, out.bytes.length);
  return close(descriptor) == 0 && cut;
}

// The code file of a failed run exists and is empty.
void LeaveEmptyCodeFile(const Output& out) {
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

// Closes the output's stream; false when not all of it was written.
bool CloseStream(Output& out) {
  if (!out.stream) return true;
  std::FILE* stream = out.stream;
  out.stream = nullptr;
  const bool written = std::fflush(stream) == 0 && !std::ferror(stream);
  return std::fclose(stream) == 0 && written;
}

// Back to no output; a held output's room is given back.
void Forget(Output& out) {
  if (out.state == OutputState::kHeld || out.state == OutputState::kInPlace)
    ReleaseHeldBytes(&out.bytes);
  out.state = OutputState::kAbsent;
}

// ---- The transitions --------------------------------------------------------

// absent -> direct: a device or a pipe is written as it comes; a folder
// cannot be opened.
void OpenDirect(Output& out) {
  out.stream = std::fopen(out.name, "w");
  if (!out.stream) Fail(msg::kCannotOpen, out.name);
  out.state = OutputState::kDirect;
}

// absent -> staged: the temporary file with the target's permissions.
bool OpenStaged(Output& out) {
  const int descriptor = mkstemp(out.temporary);
  if (descriptor < 0) return false;
  out.state = OutputState::kStaged;
  if (fchmod(descriptor, out.mode) != 0 || !(out.stream = fdopen(descriptor, "w"))) {
    close(descriptor);
    return false;
  }
  return true;
}

extern "C" int SpillInPlace(void* output);

// absent -> held, over an existing file; false where it cannot be held.
bool OpenHeld(Output& out) {
  out.bytes = HeldBytes();
  out.bytes.spill = SpillInPlace;
  out.bytes.context = &out;
  out.stream = OpenHeldStream(&out.bytes, kHeldRoom);
  if (!out.stream) return false;
  out.state = OutputState::kHeld;
  return true;
}

// held -> in place: an output past its room goes on over its file, which
// it may only once the whole source has been read (before that no output
// is written, so this refusal is a guard); -1 fails the write.
extern "C" int SpillInPlace(void* output) {
  Output& out = *static_cast<Output*>(output);
  if (!source_read) return -1;
  const int descriptor = OpenTargetToWriteOver(out);
  if (descriptor >= 0) out.state = OutputState::kInPlace;
  return descriptor;
}

// staged -> absent, the temporary file removed.
void DropTemporary(Output& out) {
  if (out.state != OutputState::kStaged) return;
  unlink(out.temporary);
  out.state = OutputState::kAbsent;
}

// A refused run changes no file: the outputs created so far are dropped.
[[noreturn]] void Refuse(const char* format, const char* name) {
  ended = true;
  for (Output& out : outputs) DropTemporary(out);
  Fail(format, name);
}

// Its stream closed; in place -> absent, the file cut at the output's
// length. False when not all of it was written.
bool Close(Output& out) {
  const bool written = CloseStream(out);
  if (out.state != OutputState::kInPlace) return written;
  const bool closed = CloseInPlace(out);
  Forget(out);
  return written && closed;
}

// held or staged -> absent, written onto its target once every output has
// been closed. False when that fails: the output then stays as it was, so
// that Abandon leaves it as a failed run does (a listing written, no
// temporary file).
bool Place(Output& out) {
  bool placed = true;
  if (out.state == OutputState::kHeld) placed = WriteHeldOverTarget(out);
  if (out.state == OutputState::kStaged) placed = MoveIntoPlace(out);
  if (placed) Forget(out);
  return placed;
}

// any -> absent, as a failed run leaves it: the code file empty, a listing
// as far as it was written. Nothing here allocates.
void Abandon(Output& out, OutputRole role) {
  // What the stream still buffers goes where the output is held.
  if (out.stream && out.state != OutputState::kDirect) std::fflush(out.stream);
  const bool code = role == OutputRole::kCode;
  switch (out.state) {
    case OutputState::kAbsent:
    case OutputState::kDirect:
      break;
    case OutputState::kHeld:
      if (code) LeaveEmptyCodeFile(out);
      else WriteHeldOverTargetPlainly(out);
      break;
    case OutputState::kInPlace:
      if (code) LeaveEmptyCodeFile(out);
      else CloseInPlace(out);
      break;
    case OutputState::kStaged:
      if (code) {
        unlink(out.temporary);
        LeaveEmptyCodeFile(out);
      } else if (!MoveIntoPlace(out)) {
        unlink(out.temporary);
      }
      break;
  }
  out.state = OutputState::kAbsent;
}

// ---- The hooks at the end of the process -----------------------------------

// A signal ends the run as it would have; only the temporary files go.
extern "C" void OnSignal(int number) {
  for (Output& out : outputs) DropTemporary(out);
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

}  // namespace

std::FILE* CreateOutput(OutputRole role, const char* name) {
  InstallHooks();
  Output& out = Of(role);
  // A repeated role replaces the earlier output, which leaves no file.
  DropTemporary(out);
  out = Output();
  out.name = name;
  struct stat status;
  if (stat(name, &status) == 0 && !S_ISREG(status.st_mode)) {
    OpenDirect(out);
    return out.stream;
  }
  ResolveTarget(out);
  if (out.existed && !MayWriteOver(role, name)) Refuse(msg::kIsNoOutput, name);
  if ((out.existed && OpenHeld(out)) || OpenStaged(out)) return out.stream;
  DropTemporary(out);
  Fail(msg::kCannotOpen, name);
}

bool CutOutputAtPosition(std::FILE* stream) {
  for (Output& out : outputs) {
    const bool held = out.state == OutputState::kHeld || out.state == OutputState::kInPlace;
    if (held && out.stream == stream) return CutHeldStream(stream, &out.bytes);
  }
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
  // Every output is closed first, so that a write that fails shows before
  // any output has replaced its file.
  for (OutputRole role : kInOrder) {
    Output& out = Of(role);
    if (!Close(out)) Fail(msg::kCannotWrite, out.name);
  }
  for (OutputRole role : kInOrder) {
    Output& out = Of(role);
    if (!Place(out)) Fail(msg::kCannotWrite, out.name);
  }
  ended = true;
}

void SourceIsRead() { source_read = true; }

void AbandonOutputs() {
  if (ended) return;
  ended = true;
  for (OutputRole role : kInOrder) Abandon(Of(role), role);
}
