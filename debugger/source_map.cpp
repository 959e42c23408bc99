/*
 * Keeps an assembled program's places in two directions: from a file and line to the addresses of
 * its words, and from an address to its outermost line. Files are matched by plain string
 * comparison, so paths should go through Canonical before they are added or looked up.
 */
#include "source_map.h"

#include <filesystem>

namespace dap {

std::string SourceMap::Canonical(const std::string& path) {
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
  return error ? path : canonical.string();
}

void SourceMap::Clear() {
  by_file_.clear();
  lines_.clear();
}

// The indexing creates an empty entry, which makes Resolve answer kNoWord instead of
// kNotInProgram.
void SourceMap::AddFile(const std::string& file) { by_file_[file]; }

void SourceMap::Add(Word address, const SourceLine& place, const SourceLine& outer) {
  // A word keeps the first line that made it, and a line its first word.
  by_file_[place.file][place.line].emplace(std::make_pair(outer.file, outer.line), address);
  if (outer.file != place.file || outer.line != place.line)
    by_file_[outer.file][outer.line].emplace(std::make_pair(outer.file, outer.line), address);
  lines_.emplace(address, outer);
}

SourceMap::Resolved SourceMap::Resolve(const std::string& file, long line, std::vector<Word>* addresses,
                                       long* at_line) const {
  const auto found = by_file_.find(file);
  if (found == by_file_.end()) return Resolved::kNotInProgram;
  const auto next = found->second.lower_bound(line);
  if (next == found->second.end()) return Resolved::kNoWord;
  *at_line = next->first;
  addresses->clear();
  for (const auto& instance : next->second) addresses->push_back(instance.second);
  return Resolved::kFound;
}

const SourceLine* SourceMap::LineOf(Word address) const {
  const auto found = lines_.find(address);
  return found == lines_.end() ? nullptr : &found->second;
}

}  // namespace dap
