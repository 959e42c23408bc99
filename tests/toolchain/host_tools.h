// Finds the host's tools and the build folder for the tests that install,
// package and render the toolchain the way a user or a packager does.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run_process.h"

namespace hosttools {

/// The full path of `name` in a folder of PATH, or "" when there is none.
inline std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (folder.empty()) continue;
    std::string candidate = folder + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

/// The build folder that holds `binary`: the nearest folder above it with a
/// CMakeCache.txt, or "" when there is none.
inline std::string BuildFolderOf(const std::string& binary) {
  namespace fs = std::filesystem;
  for (fs::path folder = fs::absolute(binary).parent_path(); !folder.empty();
       folder = folder.parent_path()) {
    if (fs::exists(folder / "CMakeCache.txt")) return folder.string();
    if (folder == folder.root_path()) break;
  }
  return "";
}

/// The value of `key` in the build folder's CMakeCache.txt, or "".
inline std::string CacheValue(const std::string& build_folder, const std::string& key) {
  std::ifstream cache(build_folder + "/CMakeCache.txt");
  for (std::string line; std::getline(cache, line);) {
    if (line.compare(0, key.size() + 1, key + ":") != 0) continue;
    std::string::size_type equals = line.find('=');
    if (equals != std::string::npos) return line.substr(equals + 1);
  }
  return "";
}

/// The build's own copy of a CMake tool (cmake, cpack) as the cache names it,
/// else the one on PATH.
inline std::string CMakeTool(const std::string& build_folder, const std::string& cache_key,
                             const std::string& name) {
  std::string tool = CacheValue(build_folder, cache_key);
  if (!tool.empty() && access(tool.c_str(), X_OK) == 0) return tool;
  return FindOnPath(name);
}

/// Runs a tool with standard input on /dev/null.
inline testsupport::RunResult RunWithoutInput(const std::vector<std::string>& argv) {
  testsupport::RunOptions options;
  options.input_from_null = true;
  return testsupport::Run(argv, options);
}

}  // namespace hosttools
