// The inputs that mutations start from: files of the repository (examples,
// test fixtures and golden cases) and the robustness folder's own seeds.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "run_process.h"

namespace robustness {

struct CorpusFile {
  std::string path;  // relative to the repository root
  std::string bytes;
};

inline bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

/// Every regular file of at most 64 KB below the given folders of `root`,
/// sorted by path so that a seed means the same inputs on every machine.
inline std::vector<CorpusFile> LoadCorpus(const std::string& root,
                                          const std::vector<std::string>& folders) {
  namespace fs = std::filesystem;
  std::vector<CorpusFile> files;
  for (const auto& folder : folders) {
    std::error_code error;
    fs::recursive_directory_iterator it(fs::path(root) / folder, error), end;
    for (; !error && it != end; it.increment(error)) {
      if (!it->is_regular_file(error) || it->file_size(error) > 65536) continue;
      std::string relative = fs::relative(it->path(), root, error).generic_string();
      files.push_back({relative, testsupport::ReadFileBytes(it->path().string())});
    }
  }
  std::sort(files.begin(), files.end(),
            [](const CorpusFile& a, const CorpusFile& b) { return a.path < b.path; });
  return files;
}

inline std::vector<CorpusFile> FilesEndingIn(const std::vector<CorpusFile>& files,
                                             const std::vector<std::string>& suffixes) {
  std::vector<CorpusFile> chosen;
  for (const auto& file : files) {
    for (const auto& suffix : suffixes) {
      if (EndsWith(file.path, suffix)) {
        chosen.push_back(file);
        break;
      }
    }
  }
  return chosen;
}

/// The robustness test's own small valid sources and code files.
inline constexpr char kSeedFolder[] = "tests/robustness/corpus";

/// Folders whose files seed the assembler's and the simulator's inputs.
inline std::vector<std::string> CorpusFolders() {
  return {"examples", "tests/fixtures", "tests/golden", kSeedFolder};
}

}  // namespace robustness
