/*
 * Creates folders and writes reports and files, turning each failure it detects into a WriteError
 * that names the target and the system's reason. A ReportSink is opened, written any number of
 * times and then closed; Close is where buffered data is flushed and late errors come out, so a
 * caller must not leave it to the destructor.
 */
#include "grade_output.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "grade_messages.h"
#include "machine/output.h"

namespace grader {
namespace {

WriteError CannotWrite(const std::string& name, int error) {
  std::string line;
  tirrel::append_printf(line, msg::kCannotWrite, name.c_str(), std::strerror(error));
  return WriteError{line};
}

}  // namespace

void MakeFolder(const std::string& dir) {
  if (mkdir(dir.c_str(), 0777) == 0) return;
  // Saved now because the stat below may overwrite errno.
  const int refused = errno;
  // A folder that is there is good, whatever mkdir said of it (some file
  // systems refuse "." with EINVAL rather than EEXIST).
  struct stat info;
  if (stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return;
  // If the name exists and is no folder, "not a directory" tells more than "file exists".
  throw CannotWrite(dir, refused == EEXIST ? ENOTDIR : refused);
}

ReportSink::ReportSink(const std::optional<std::string>& path)
    : file_(path ? std::fopen(path->c_str(), "w") : stdout),
      name_(path ? *path : msg::kStandardOutput),
      owned_(path.has_value()) {
  if (!file_) throw CannotWrite(name_, errno);
}

ReportSink::~ReportSink() {
  if (owned_ && file_) std::fclose(file_);
}

void ReportSink::Failed() {
  // The library can fail without setting errno, and 0 would read as success.
  const int error = errno ? errno : EIO;
  throw CannotWrite(name_, error);
}

void ReportSink::Write(const std::string& text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) Failed();
}

void ReportSink::Close() {
  errno = 0;
  if (std::fflush(file_) != 0 || std::ferror(file_)) Failed();
  if (owned_) {
    std::FILE* file = file_;
    // Cleared before fclose, so that the destructor does not close the file again when Failed
    // throws.
    file_ = nullptr;
    if (std::fclose(file) != 0) Failed();
  }
}

void WriteFileIn(const std::string& dir, const std::string& name, const std::string& bytes) {
  MakeFolder(dir);
  const std::string path = dir + "/" + name;
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file) throw CannotWrite(path, errno);
  errno = 0;
  const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
  const int error = errno ? errno : EIO;
  // fclose stands first so that it runs even after a failed write; the error was taken before it
  // could change errno.
  if (std::fclose(file) != 0 || !wrote || !flushed) throw CannotWrite(path, error);
}

}  // namespace grader
