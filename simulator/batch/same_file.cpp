#include "batch/same_file.h"

#include <sys/stat.h>

#include <filesystem>

namespace tirrel {
namespace {

namespace fs = std::filesystem;

// More links than a path could sensibly pass through: a loop.
constexpr int kMaxLinks = 40;

// The folder and name a path leads to, for a file that may not exist yet.
fs::path Destination(const fs::path& path) {
  std::error_code error;
  fs::path at = path;
  for (int hop = 0; hop < kMaxLinks && fs::is_symlink(fs::symlink_status(at, error)); ++hop) {
    const fs::path target = fs::read_symlink(at, error);
    if (error) break;
    at = target.is_absolute() ? target : at.parent_path() / target;
  }
  const fs::path folder = at.has_parent_path() ? at.parent_path() : fs::path(".");
  const fs::path absolute = fs::weakly_canonical(folder, error);
  return (error ? folder : absolute) / at.filename();
}

}  // namespace

bool NamesSameFile(const std::string& a, const std::string& b) {
  struct stat first {}, second {};
  if (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0) {
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  }
  return Destination(a).lexically_normal() == Destination(b).lexically_normal();
}

}  // namespace tirrel
