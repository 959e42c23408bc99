/*
 * Answers what text a path holds, an open document hiding the disk file of the same path, and
 * finds the file an include names. Open documents are looked up by the exact path string, and
 * FindInclude asks for the form AbsolutePath builds, so a document must be opened under that form
 * to be found. Open and Close keep text, version, order and counters in step.
 */
#include "workspace.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

namespace lsp {

std::string AbsolutePath(const std::string& folder, const std::string& path) {
  std::string joined = !path.empty() && path[0] == '/' ? path : folder + "/" + path;
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= joined.size()) {
    std::size_t slash = joined.find('/', start);
    if (slash == std::string::npos) slash = joined.size();
    std::string part = joined.substr(start, slash - start);
    if (part == "..") {
      // At the top there is nothing to remove, so ".." is dropped there; from folder /a/b, "../c"
      // gives /a/c.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = slash + 1;
  }
  std::string result;
  for (const std::string& part : parts) result += "/" + part;
  return result.empty() ? "/" : result;
}

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void Workspace::SetIncludeFolders(std::vector<std::string> folders) {
  // Setting an equal list leaves the generation alone, so it does not count as a change.
  if (folders == include_folders_) return;
  include_folders_ = std::move(folders);
  ++generation_;
}

void Workspace::Open(const std::string& path, std::string text, long version) {
  if (!open_.count(path)) {
    order_.push_back(path);
    ++open_set_changes_;
  }
  // A new string replaces the old one, so a text handed out by Read stays whole, while a pointer
  // from OpenText holds only until the path is next opened or closed.
  open_[path] = std::make_shared<const std::string>(std::move(text));
  versions_[path] = version;
  ++changes_[path];
  ++generation_;
}

long Workspace::Version(const std::string& path) const {
  auto found = versions_.find(path);
  return found == versions_.end() ? -1 : found->second;
}

unsigned long Workspace::ChangesOf(const std::string& path) const {
  auto found = changes_.find(path);
  return found == changes_.end() ? 0 : found->second;
}

void Workspace::Close(const std::string& path) {
  if (open_.erase(path)) ++open_set_changes_;
  versions_.erase(path);
  // The count outlives the document, so reopening the path goes on from it instead of starting
  // again at 0.
  ++changes_[path];
  order_.erase(std::remove(order_.begin(), order_.end(), path), order_.end());
  ++generation_;
}

const std::string* Workspace::OpenText(const std::string& path) const {
  auto found = open_.find(path);
  return found == open_.end() ? nullptr : found->second.get();
}

namespace {

bool IsRegularFile(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

bool Workspace::Exists(const std::string& path) const {
  return open_.count(path) > 0 || IsRegularFile(path);
}

std::shared_ptr<const std::string> Workspace::Read(const std::string& path,
                                                   std::size_t limit) const {
  auto found = open_.find(path);
  if (found != open_.end()) return found->second;
  if (!IsRegularFile(path)) return nullptr;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return nullptr;
  auto text = std::make_shared<std::string>();
  char buffer[65536];
  std::size_t n;
  // With a limit of 100000, a longer file gives 65536 bytes and then 34464; an open document was
  // returned uncut above.
  while (text->size() < limit && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    text->append(buffer, std::min(n, limit - text->size()));
  std::fclose(file);
  return text;
}

std::string Workspace::FindInclude(const std::string& name, const std::string& including) const {
  std::string as_written = AbsolutePath(root_, name);
  if (Exists(as_written)) return as_written;
  // An absolute name gives the same path from every folder, so the first try settles it.
  if (!name.empty() && name[0] == '/') return std::string();
  std::string beside = AbsolutePath(FolderOf(including), name);
  if (Exists(beside)) return beside;
  for (const std::string& folder : include_folders_) {
    std::string candidate = AbsolutePath(AbsolutePath(root_, folder), name);
    if (Exists(candidate)) return candidate;
  }
  return std::string();
}

}  // namespace lsp
