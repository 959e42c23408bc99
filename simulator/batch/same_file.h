// Whether two paths name one file, so that an output never overwrites an
// input of the same run.
#pragma once

#include <string>

namespace tirrel {

/// True when `a` and `b` are one file: for two existing files by device
/// and inode (through symbolic links and hard links alike); otherwise by
/// where each path leads, its symbolic links followed (a dangling last one
/// too) and its folder made absolute, compared by folder and name.
bool NamesSameFile(const std::string& a, const std::string& b);

}  // namespace tirrel
