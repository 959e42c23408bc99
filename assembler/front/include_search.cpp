/*
 * Finds and opens source files through one replaceable opener. OpenInclude tries candidate paths
 * in turn, each through TryOpen and OpenSource, and the first stream opened wins. The opener and
 * the directory list are shared by the whole process and last until changed.
 */
#include "front/include_search.h"

#include <vector>

namespace {

std::vector<std::string>& Directories() {
  static std::vector<std::string> directories;
  return directories;
}

// An empty directory leaves the name as it is; "lib" and "a.inc" give "lib/a.inc".
std::string InDirectory(const std::string& directory, const char* name) {
  if (directory.empty() || directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

// The directory part of a path with its final "/", or "" for a bare name,
// which lies in the working directory.
std::string DirectoryOf(const char* path) {
  std::string text = path ? path : "";
  std::string::size_type slash = text.rfind('/');
  return slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
}

std::FILE* OpenFromDisk(const char* path) { return std::fopen(path, "r"); }

SourceOpener source_opener = OpenFromDisk;

std::FILE* TryOpen(const std::string& path, std::string* opened) {
  std::FILE* file = OpenSource(path.c_str());
  // Left untouched on failure, so a successful search leaves the path that worked.
  if (file) *opened = path;
  return file;
}

}  // namespace

void SetSourceOpener(SourceOpener opener) { source_opener = opener ? opener : OpenFromDisk; }

std::FILE* OpenSource(const char* path) { return source_opener(path); }

void AddIncludeDirectory(const char* directory) { Directories().push_back(directory); }

void ForgetIncludeDirectories() { Directories().clear(); }

std::FILE* OpenInclude(const char* name, const char* including_file, std::string* opened) {
  if (std::FILE* file = TryOpen(name, opened)) return file;
  if (name[0] == '/') return nullptr;  // a full path names one file only
  std::string beside = DirectoryOf(including_file);
  // An including file with a bare name has no directory part, and the working directory was
  // already tried above.
  if (!beside.empty())
    if (std::FILE* file = TryOpen(beside + name, opened)) return file;
  for (const std::string& directory : Directories())
    if (std::FILE* file = TryOpen(InDirectory(directory, name), opened)) return file;
  return nullptr;
}
