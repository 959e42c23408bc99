// The streams that hold an output in memory until the run decides where it
// goes, and the outputs written through them.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "front/held_stream.h"
#include "front/output_files.h"
#include "run_process.h"

namespace {

std::string HeldText(const HeldBytes& held) { return std::string(held.room, held.length); }

struct SpillTarget {
  std::string path;
  int descriptor = -1;
  int calls = 0;
};

extern "C" int SpillInto(void* context) {
  auto* target = static_cast<SpillTarget*>(context);
  ++target->calls;
  target->descriptor = open(target->path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  return target->descriptor;
}

extern "C" int RefuseSpill(void*) { return -1; }

class HeldStream : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testsupport::MakeTempDir(); }
  void TearDown() override { testsupport::RemoveTree(dir_); }

  std::FILE* Open(std::size_t capacity, SpillTarget* target) {
    held_.spill = SpillInto;
    held_.context = target;
    return OpenHeldStream(&held_, capacity);
  }

  std::string dir_;
  HeldBytes held_;
};

// A listing written over an earlier one from the start and cut where it
// ends, seeks and all, stays in memory while it fits.
TEST_F(HeldStream, HoldsRewritesAndCutsInMemory) {
  SpillTarget target{dir_ + "/spilled"};
  std::FILE* stream = Open(4096, &target);
  ASSERT_NE(stream, nullptr);
  std::fputs("a first, longer listing\n", stream);
  ASSERT_EQ(std::fseek(stream, 0, SEEK_SET), 0);
  std::fputs("second\n", stream);
  EXPECT_EQ(std::ftell(stream), 7);
  ASSERT_TRUE(CutHeldStream(stream, &held_));
  EXPECT_EQ(HeldText(held_), "second\n");
  // Past the end, the gap reads as zero bytes.
  ASSERT_EQ(std::fseek(stream, 3, SEEK_END), 0);
  std::fputc('!', stream);
  ASSERT_EQ(std::fflush(stream), 0);
  EXPECT_EQ(HeldText(held_), std::string("second\n") + std::string(3, '\0') + "!");
  EXPECT_TRUE(IsHeld(held_));
  EXPECT_EQ(target.calls, 0);
  EXPECT_EQ(std::fclose(stream), 0);
  ReleaseHeldBytes(&held_);
}

// Past its room the stream moves what it holds to the file it is given
// and goes on there, seeks and cuts included.
TEST_F(HeldStream, SpillsPastItsRoomAndGoesOnInTheFile) {
  SpillTarget target{dir_ + "/spilled"};
  std::FILE* stream = Open(4096, &target);
  ASSERT_NE(stream, nullptr);
  const std::string first(3000, 'a');
  const std::string more(3000, 'b');
  std::fputs(first.c_str(), stream);
  ASSERT_EQ(std::fseek(stream, 0, SEEK_SET), 0);
  std::fputs("xyz", stream);
  ASSERT_EQ(std::fseek(stream, 0, SEEK_END), 0);
  std::fputs(more.c_str(), stream);
  ASSERT_EQ(std::fflush(stream), 0);
  EXPECT_EQ(target.calls, 1);
  EXPECT_FALSE(IsHeld(held_));
  EXPECT_EQ(testsupport::ReadFileBytes(target.path), "xyz" + first.substr(3) + more);
  ASSERT_EQ(std::fseek(stream, 10, SEEK_SET), 0);
  ASSERT_TRUE(CutHeldStream(stream, &held_));
  EXPECT_EQ(testsupport::ReadFileBytes(target.path), "xyz" + first.substr(3, 7));
  EXPECT_EQ(std::fclose(stream), 0);
  close(target.descriptor);
  ReleaseHeldBytes(&held_);
}

// A file that cannot be made is a write error of the stream.
TEST_F(HeldStream, ASpillThatFailsIsAWriteError) {
  held_.spill = RefuseSpill;
  std::FILE* stream = OpenHeldStream(&held_, 4096);
  ASSERT_NE(stream, nullptr);
  const std::string bytes(5000, 'c');
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
  EXPECT_TRUE(std::fflush(stream) != 0 || std::ferror(stream));
  std::fclose(stream);
  ReleaseHeldBytes(&held_);
}

// An output past its room, once the whole source has been read, goes on
// over the file itself, which stays the same file (before that, no output
// goes over its file: output_states_test.cpp).
TEST_F(HeldStream, AnOutputPastItsRoomGoesOverItsFileOnlyOnceTheSourceIsRead) {
  const std::string path = dir_ + "/dump.txt";
  const std::string big((std::size_t{3} << 20) + 5, 'd');
  testsupport::WriteFileBytes(path, "0x00000000: 0x00000000            NOP\n");
  struct stat before;
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  // In a child of its own: the outputs are the process's, and the children
  // of later tests must not inherit them committed.
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::FILE* stream = CreateOutput(OutputRole::kDump, path.c_str());
    if (!stream) _exit(2);
    SourceIsRead();
    std::fwrite(big.data(), 1, big.size(), stream);
    CommitOutputs();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(testsupport::ReadFileBytes(path), big);
  struct stat after;
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  // No temporary file stays behind.
  DIR* listing = opendir(dir_.c_str());
  ASSERT_NE(listing, nullptr);
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    EXPECT_TRUE(name == "." || name == ".." || name == "dump.txt") << name;
  }
  closedir(listing);
}

}  // namespace
