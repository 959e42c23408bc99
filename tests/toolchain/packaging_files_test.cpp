// The files that travel with the package agree with the source tree: the
// changelog's newest entry is the project's version, and the copyright file
// carries the licence of LICENSE word for word.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "host_tools.h"
#include "run_process.h"

namespace {

const std::string kSourceRoot = SOURCE_ROOT;

TEST(PackagingFiles, ChangelogBeginsWithTheProjectVersion) {
  std::string changelog = testsupport::ReadFileBytes(kSourceRoot + "/packaging/changelog");
  std::string version = hosttools::CacheValue(hosttools::BuildFolderOf(TIRREL_BIN),
                                              "CMAKE_PROJECT_VERSION");
  ASSERT_FALSE(version.empty());
  EXPECT_EQ(changelog.substr(0, changelog.find('\n')),
            "dlx-toolchain (" + version + ") unstable; urgency=medium");
}

// The words of `text` from the line that begins with `from` on, with the
// copyright file's continuation marks (a leading blank, a lone ".") removed.
std::string WordsFrom(const std::string& text, const std::string& from) {
  std::string::size_type at = text.find(from);
  if (at == std::string::npos) return "";
  std::istringstream words(text.substr(at));
  std::string joined;
  for (std::string word; words >> word;) {
    if (word == ".") continue;
    joined += word + " ";
  }
  return joined;
}

TEST(PackagingFiles, CopyrightFileCarriesTheLicenceOfTheSourceTree) {
  std::string licence = testsupport::ReadFileBytes(kSourceRoot + "/LICENSE");
  std::string copyright = testsupport::ReadFileBytes(kSourceRoot + "/packaging/copyright");
  EXPECT_EQ(licence.compare(0, 12, "MIT License\n"), 0);
  EXPECT_NE(copyright.find("\nLicense: Expat\n"), std::string::npos);
  EXPECT_NE(copyright.find("MIT licence"), std::string::npos);
  std::string terms = WordsFrom(licence, "Permission is hereby granted");
  ASSERT_FALSE(terms.empty());
  EXPECT_EQ(WordsFrom(copyright, "Permission is hereby granted"), terms);
}

}  // namespace
