// Files are told apart by device and inode, which every path and every link
// to a file share. Only regular files count: a device such as /dev/null may
// well take several outputs at once.
#include "front/file_identity.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

namespace {

bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool SameRegularFile(const struct stat& a, const struct stat& b) {
  return S_ISREG(a.st_mode) && SameInode(a, b);
}

// A file that does not exist yet is named by its folder and its last part.
struct NewFile {
  std::string folder;
  std::string leaf;
};

NewFile SplitPath(const char* name) {
  const char* slash = std::strrchr(name, '/');
  if (!slash) return {".", name};
  if (slash == name) return {"/", slash + 1};
  return {std::string(name, static_cast<std::size_t>(slash - name)), slash + 1};
}

bool WouldCreateTheSameFile(const char* a, const char* b) {
  NewFile first = SplitPath(a);
  NewFile second = SplitPath(b);
  if (first.leaf.empty() || first.leaf != second.leaf) return false;
  struct stat folder_a, folder_b;
  return stat(first.folder.c_str(), &folder_a) == 0 &&
         stat(second.folder.c_str(), &folder_b) == 0 && SameInode(folder_a, folder_b);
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
