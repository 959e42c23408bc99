// The build names its files: no target gathers its sources with
// file(GLOB), which misses a new file until the next configure; the only
// globs take the examples and manual pages as data. The list of the page's
// sources in web/CMakeLists.txt holds every file of web/src and no other,
// so that an edit of any of them rebuilds the page.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "run_process.h"

namespace {

namespace fs = std::filesystem;

TEST(BuildLists, ThePageSourcesAreEveryFileOfWebSrc) {
  const std::string root = SOURCE_ROOT;
  const std::string rules = testsupport::ReadFileBytes(root + "/web/CMakeLists.txt");
  std::smatch list;
  ASSERT_TRUE(std::regex_search(rules, list, std::regex(R"(set\(DLX_PAGE_SOURCES([^)]*)\))")));
  std::set<std::string> listed;
  const std::string names = list[1];
  const std::regex word(R"([\w.\-]+)");
  for (auto it = std::sregex_iterator(names.begin(), names.end(), word); it != std::sregex_iterator(); ++it)
    listed.insert(it->str());
  std::set<std::string> in_folder;
  for (const auto& entry : std::filesystem::directory_iterator(root + "/web/src"))
    if (entry.is_regular_file()) in_folder.insert(entry.path().filename().string());
  EXPECT_EQ(listed, in_folder);
}

TEST(BuildLists, OnlyTheExamplesAndManualPagesAreGlobbed) {
  const std::filesystem::path root = SOURCE_ROOT;
  const std::regex glob(R"(file\(GLOB[^)]*\))");
  int files = 0;
  for (auto it = std::filesystem::recursive_directory_iterator(root); it != std::filesystem::recursive_directory_iterator();
       ++it) {
    const std::string name = it->path().filename().string();
    // Build folders (by name or by their cache), installed packages and
    // hidden folders are not the source tree.
    if (it->is_directory() && (name.rfind("build", 0) == 0 || name == "node_modules" || name[0] == '.' ||
                               fs::exists(it->path() / "CMakeCache.txt"))) {
      it.disable_recursion_pending();
      continue;
    }
    if (name != "CMakeLists.txt" && it->path().extension() != ".cmake") continue;
    ++files;
    const std::string rules = testsupport::ReadFileBytes(it->path().string());
    for (auto g = std::sregex_iterator(rules.begin(), rules.end(), glob); g != std::sregex_iterator(); ++g) {
      const std::string statement = g->str();
      EXPECT_TRUE(statement.find("/examples/") != std::string::npos || statement.find("/man/") != std::string::npos)
          << it->path().string() << ": " << statement;
    }
  }
  EXPECT_GT(files, 5);
}

}  // namespace
