// Files are told apart by device and inode, which every path and every link
// to a file share. Only regular files count: a device such as /dev/null may
// well take several outputs at once.
#include "front/file_identity.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool SameRegularFile(const struct stat& a, const struct stat& b) {
  return S_ISREG(a.st_mode) && SameInode(a, b);
}

// Links followed before a name counts as not leading anywhere, as the
// system itself gives up after a chain of this length.
constexpr int kMaxLinks = 40;

// A file that does not exist yet is named by its folder and its last part;
// a dangling link creates the file it leads to.
bool WouldCreateTheSameFile(const char* a, const char* b) {
  const std::string first = CreatedPath(a);
  const std::string second = CreatedPath(b);
  const std::string leaf = LeafOf(first);
  if (leaf.empty() || leaf != LeafOf(second)) return false;
  struct stat folder_a, folder_b;
  return stat(FolderOf(first).c_str(), &folder_a) == 0 &&
         stat(FolderOf(second).c_str(), &folder_b) == 0 && SameInode(folder_a, folder_b);
}

}  // namespace

bool IsOpenFolder(std::FILE* file) {
  struct stat status;
  return fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsOpenRegularFile(std::FILE* file) {
  struct stat status;
  return fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
}

bool NamesOpenFile(const char* name, std::FILE* file) {
  struct stat named, open;
  return stat(name, &named) == 0 && fstat(fileno(file), &open) == 0 &&
         SameRegularFile(named, open);
}

bool NameTheSameFile(const char* a, const char* b) {
  struct stat first, second;
  const bool first_exists = stat(a, &first) == 0;
  const bool second_exists = stat(b, &second) == 0;
  if (first_exists && second_exists) return SameRegularFile(first, second);
  if (first_exists || second_exists) return false;
  return WouldCreateTheSameFile(a, b);
}

std::string FolderOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string LeafOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string CreatedPath(const char* name) {
  std::string path = name;
  for (int i = 0; i < kMaxLinks; ++i) {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    char link[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), link, sizeof link - 1);
    if (length <= 0) return path;
    link[length] = '\0';
    path = link[0] == '/' ? std::string(link) : FolderOf(path) + "/" + link;
  }
  return path;
}
