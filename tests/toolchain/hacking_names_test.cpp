// docs/HACKING.md names only what exists: every file or folder it quotes
// in backticks is in the source tree, and every function, type or constant
// it quotes is defined or used in some source file.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "run_process.h"

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = SOURCE_ROOT;

struct Tree {
  std::set<std::string> paths;  // files and folders, relative to the root
  std::set<std::string> words;  // every word of every source file
};

void AddWords(const std::string& text, std::set<std::string>& words) {
  std::string word;
  for (char c : text + " ") {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      word += c;
    } else if (!word.empty()) {
      words.insert(word);
      word.clear();
    }
  }
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool IsSourceFile(const fs::path& path) {
  static const std::set<std::string> kSources = {".cpp", ".h", ".c", ".l", ".js", ".mjs", ".py", ".cmake",
                                                 ".sh", ".json", ".vim", ".nanorc", ".lua", ".dict", ""};
  return kSources.count(path.extension().string()) || path.filename() == "CMakeLists.txt";
}

Tree ReadTree() {
  Tree tree;
  for (auto it = fs::recursive_directory_iterator(kRoot); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    // Build folders (by name or by their cache), installed packages and
    // hidden folders are not the source tree.
    if (it->is_directory() && (name.rfind("build", 0) == 0 || name == "node_modules" || name[0] == '.' ||
                               fs::exists(it->path() / "CMakeCache.txt"))) {
      it.disable_recursion_pending();
      continue;
    }
    const std::string relative = fs::relative(it->path(), kRoot).string();
    tree.paths.insert(relative);
    if (it->is_regular_file() && relative.rfind("docs/", 0) != 0 && relative.rfind("tests/golden/", 0) != 0 &&
        IsSourceFile(it->path()))
      AddWords(testsupport::ReadFileBytes(it->path().string()), tree.words);
  }
  return tree;
}

// A quoted path names a file or folder of the tree: from the root, or as
// the end of a longer path (`diagnostics/run_end.h`, `input/`), or without
// its extension (`front/phases`, `driver`).
bool PathExists(const Tree& tree, std::string name) {
  if (!name.empty() && name.back() == '/') name.pop_back();
  for (const std::string& path : tree.paths) {
    if (path == name || EndsWith(path, "/" + name)) return true;
    const std::string stem = fs::path(path).replace_extension().string();
    if (stem == name || EndsWith(stem, "/" + name)) return true;
  }
  return false;
}

bool NameIsUsed(const Tree& tree, const std::string& name) {
  return tree.words.count(name) || PathExists(tree, name);
}

TEST(HackingGuide, NamesOnlyFilesAndFunctionsThatExist) {
  const std::string guide = testsupport::ReadFileBytes((kRoot / "docs/HACKING.md").string());
  const Tree tree = ReadTree();
  const std::regex quoted("`([^`\n]+)`");
  const std::regex path_like(R"([\w.\-]+(/[\w.\-]*)*)");
  const std::regex identifier(R"([A-Za-z_]\w*(::\w+)*(\(\))?)");
  int checked = 0;
  for (auto it = std::sregex_iterator(guide.begin(), guide.end(), quoted); it != std::sregex_iterator(); ++it) {
    const std::string name = (*it)[1];
    // Build and install outputs are not in the tree.
    if (name.rfind("build", 0) == 0 || name.rfind("share/", 0) == 0) continue;
    if (name.find('/') != std::string::npos || std::regex_search(name, std::regex(R"(\.[a-z]+$)"))) {
      if (!std::regex_match(name, path_like)) continue;
      EXPECT_TRUE(PathExists(tree, name)) << "docs/HACKING.md names the file " << name;
      ++checked;
    } else if (std::regex_match(name, identifier)) {
      const std::string bare = name.substr(0, name.find('('));
      EXPECT_TRUE(NameIsUsed(tree, bare.substr(bare.rfind(':') == std::string::npos ? 0 : bare.rfind(':') + 1)))
          << "docs/HACKING.md names " << name;
      ++checked;
    }
  }
  EXPECT_GT(checked, 50);
}

}  // namespace
