/*
 * Finds the source and folder of a submission and decides which files its assembly may read.
 * FindSubmissionFiles fills the allowed list, where an entry ending in a slash stands for a folder
 * and any other for one exact file; MayRead checks paths against it. The list has to be built
 * before the working folder changes, since a relative submission path would then lead elsewhere.
 */
#include "submission.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "grade_messages.h"
#include "machine/output.h"

namespace grader {
namespace {

// Gives the absolute path with links and ".." resolved, or an empty string on failure. realpath
// allocates the buffer, so it is freed here; free accepts the null of a failure.
std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  const std::string result = real ? real : "";
  std::free(real);
  return result;
}

bool IsSourceName(const std::string& name) {
  // Something must stand before the ending, so a file named just ".s" does not count.
  return name.size() > 2 && name.compare(name.size() - 2, 2, ".s") == 0;
}

// The .s files at the top of a folder that are files (through links too).
std::vector<std::string> SourcesAtTop(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    struct stat info;
    // stat needs the folder in front, because readdir gives bare names.
    if (IsSourceName(name) && stat((folder + "/" + name).c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      names.push_back(name);
    }
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::string Formatted(const char* format, const std::string& text) {
  std::string out;
  tirrel::append_printf(out, format, text.c_str());
  return out;
}

void FindInFolder(const std::string& folder, const TestsFile& tests, SubmissionFiles& files) {
  files.folder = folder;
  files.allowed.push_back(RealPath(folder) + "/");
  if (tests.main) {
    struct stat info;
    files.found = stat((folder + "/" + *tests.main).c_str(), &info) == 0;
    if (files.found) files.main = *tests.main;
    else files.missing = Formatted(msg::kNoMainNamed, *tests.main);
    return;
  }
  const std::vector<std::string> sources = SourcesAtTop(folder);
  // Without a named main the choice must be clear: exactly one source is taken, while none or
  // several leave found false with a message for each case.
  if (sources.size() == 1) {
    files.found = true;
    files.main = sources[0];
  } else {
    files.missing = sources.empty() ? msg::kNoSourceFile : msg::kManySourceFiles;
  }
}

}  // namespace

SubmissionFiles FindSubmissionFiles(const std::string& submission, const TestsFile& tests) {
  SubmissionFiles files;
  struct stat info;
  if (stat(submission.c_str(), &info) != 0) {
    files.missing = Formatted(msg::kNoSuchSubmission, submission);
    return files;
  }
  if (S_ISDIR(info.st_mode)) {
    FindInFolder(submission, tests, files);
  } else {
    const std::string::size_type slash = submission.rfind('/');
    // The folder and main are split because the assembly runs inside the folder: "class/alice.s"
    // gives "class" and "alice.s", "alice.s" gives ".", and "/alice.s" keeps "/".
    files.folder = slash == std::string::npos ? "." : submission.substr(0, slash == 0 ? 1 : slash);
    files.main = slash == std::string::npos ? submission : submission.substr(slash + 1);
    // Without a slash at the end the entry allows this file alone, not its neighbours in the
    // folder.
    files.allowed.push_back(RealPath(submission));
    files.found = true;
  }
  for (const std::string& dir : tests.include_dirs) files.allowed.push_back(dir + "/");
  return files;
}

// A relative path is resolved against the working folder at the time of the call, which is the
// submission's during an assembly. A path that does not resolve is refused.
bool MayRead(const std::string& path, const std::vector<std::string>& allowed) {
  const std::string real = RealPath(path);
  if (real.empty()) return false;
  for (const std::string& place : allowed) {
    // back() must not be called on an empty string.
    if (place.empty()) continue;
    const bool folder = place.back() == '/';
    // The slash is part of the comparison, so "/work/ann/" matches "/work/ann/a.s" but not
    // "/work/anna/a.s".
    if (folder ? real.compare(0, place.size(), place) == 0 : real == place) return true;
  }
  return false;
}

}  // namespace grader
