// Which file a name leads to: through links, to files not yet created.
#include "front/file_identity.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "run_process.h"

namespace {

class FileIdentity : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::MakeTempDir();
    ASSERT_EQ(mkdir(Path("sub").c_str(), 0700), 0);
    testsupport::WriteFileBytes(Path("real.cod"), "x");
    Link("real.cod", "to_real");          // to a file
    Link("new.cod", "dangling");          // to a name not yet created
    Link("dangling", "chain");            // a link to a dangling link
    Link("../up.cod", "sub/up");          // relative to the link's own folder
    Link(Path("sub/abs.cod"), "absolute");
    Link("loop_b", "loop_a");             // a loop leads nowhere
    Link("loop_a", "loop_b");
  }
  void TearDown() override { testsupport::RemoveTree(dir_); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Link(const std::string& to, const std::string& name) const {
    ASSERT_EQ(symlink(to.c_str(), Path(name).c_str()), 0) << name;
  }

  std::string dir_;
};

TEST_F(FileIdentity, CreatedPathFollowsEveryLinkToTheNameWrittenAtLast) {
  const struct {
    const char* name;
    std::string path;
  } cases[] = {
      {"real.cod", "real.cod"},
      {"to_real", "/real.cod"},
      {"dangling", "/new.cod"},
      {"chain", "/new.cod"},
      {"sub/up", "/sub/../up.cod"},
      {"absolute", "/sub/abs.cod"},
      {"missing.cod", "missing.cod"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string expected = c.path[0] == '/' ? dir_ + c.path : Path(c.path);
    EXPECT_EQ(CreatedPath(Path(c.name).c_str()), expected);
  }
  // A loop ends after a bounded number of steps, at one of its links.
  const std::string loop = CreatedPath(Path("loop_a").c_str());
  EXPECT_TRUE(loop == Path("loop_a") || loop == Path("loop_b")) << loop;
}

TEST_F(FileIdentity, ADanglingLinkNamesTheFileItWouldCreate) {
  EXPECT_TRUE(NameTheSameFile(Path("dangling").c_str(), Path("new.cod").c_str()));
  EXPECT_TRUE(NameTheSameFile(Path("chain").c_str(), Path("sub/../new.cod").c_str()));
  EXPECT_TRUE(NameTheSameFile(Path("sub/up").c_str(), Path("up.cod").c_str()));
  EXPECT_FALSE(NameTheSameFile(Path("dangling").c_str(), Path("other.cod").c_str()));
  EXPECT_TRUE(NameTheSameFile(Path("to_real").c_str(), Path("real.cod").c_str()));
}

}  // namespace
