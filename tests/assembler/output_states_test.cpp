// The outputs' states (output_files.cpp) against every way a run ends:
// each case runs in a child process of its own, since the outputs are the
// process's, creates one output in a chosen state, writes to it and ends
// the run; the file it leaves is compared byte for byte, and no temporary
// file may stay behind.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "front/output_files.h"
#include "run_process.h"

namespace {

enum class State { kDirect, kHeld, kInPlace, kStaged };
enum class Ending { kComplete, kError, kRefused, kSignal, kOutOfMemory };

constexpr const char* kStateNames[] = {"direct", "held", "in place", "staged"};
constexpr const char* kEndingNames[] = {"complete", "error", "refused", "signal", "out of memory"};

// What an earlier output held, as each kind of output begins.
const std::string kOldCode = ".CODE\n0x00000000\n";
const std::string kOldListing = "0x00000000 old\n";
// A short output, and one far past what an output holds in memory.
const std::string kShort = "0x00000001 new\n";
const std::string kLong = [] {
  std::string text;
  while (text.size() < (std::size_t{600} << 10)) text += "0x00000002 a long new output\n";
  return text;
}();

// What the target holds after the run; "absent" when there is none.
constexpr char kAbsent[] = "\x01" "absent";

struct Case {
  OutputRole role;
  State state;
  Ending ending;
  std::string left;  // the target's bytes after the run, or kAbsent
};

class OutputStates : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testsupport::MakeTempDir(); }
  void TearDown() override { testsupport::RemoveTree(dir_); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  static const std::string& Old(OutputRole role) {
    return role == OutputRole::kCode ? kOldCode : kOldListing;
  }
  static const std::string& Written(State state) { return state == State::kInPlace ? kLong : kShort; }

  // The run of the child: never returns.
  [[noreturn]] void Child(const Case& c, const std::string& target) {
    // The refused runs are refused for another output, an included file.
    // The outputs keep their names: the text must outlive the run.
    static const std::string included_name = Path("included.s");
    std::FILE* included = nullptr;
    if (c.ending == Ending::kRefused) {
      const OutputRole other = c.role == OutputRole::kCode ? OutputRole::kLabels : OutputRole::kCode;
      CreateOutput(other, included_name.c_str());
      included = std::fopen(included_name.c_str(), "r");
    }
    std::FILE* stream = CreateOutput(c.role, target.c_str());
    if (!stream) _exit(120);
    if (included) RefuseIncludedOutput(included);  // ends the run
    SourceIsRead();
    const std::string& bytes = Written(c.state);
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
    switch (c.ending) {
      case Ending::kComplete:
        CommitOutputs();
        _exit(0);
      case Ending::kError:
        std::exit(14);  // the outputs are abandoned at the exit
      case Ending::kSignal:
        std::raise(SIGTERM);
        _exit(121);
      case Ending::kOutOfMemory:
        NoMoreMemory();
        AbandonOutputs();
        _exit(99);
      case Ending::kRefused:
        break;
    }
    _exit(122);
  }

  // No address space beyond what the process has: a mapping or a heap
  // that would grow fails, as when the memory ran out.
  static void NoMoreMemory() {
    std::ifstream statm("/proc/self/statm");
    unsigned long pages = 0;
    statm >> pages;
    const rlim_t size = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    const struct rlimit limit = {size, size};
    setrlimit(RLIMIT_AS, &limit);
  }

  void Expect(const Case& c) {
    SCOPED_TRACE(std::string(c.role == OutputRole::kCode ? "code file" : "listing") + ", " +
                 kStateNames[static_cast<int>(c.state)] + ", " +
                 kEndingNames[static_cast<int>(c.ending)]);
    testsupport::RemoveTree(dir_);
    ASSERT_EQ(mkdir(dir_.c_str(), 0700), 0);
    testsupport::WriteFileBytes(Path("included.s"), "");
    const std::string target = Path("out");
    int fifo = -1;
    if (c.state == State::kDirect) {
      ASSERT_EQ(mkfifo(target.c_str(), 0600), 0);
      fifo = open(target.c_str(), O_RDONLY | O_NONBLOCK);
      ASSERT_GE(fifo, 0);
    } else if (c.state != State::kStaged) {
      testsupport::WriteFileBytes(target, Old(c.role));
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) Child(c, target);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    switch (c.ending) {
      case Ending::kComplete: EXPECT_EQ(WEXITSTATUS(status), 0); break;
      case Ending::kError: EXPECT_EQ(WEXITSTATUS(status), 14); break;
      case Ending::kRefused: EXPECT_EQ(WEXITSTATUS(status), 10); break;
      case Ending::kOutOfMemory: EXPECT_EQ(WEXITSTATUS(status), 99); break;
      case Ending::kSignal:
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
        break;
    }
    if (fifo >= 0) {
      std::string got;
      char buffer[4096];
      for (ssize_t n; (n = read(fifo, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
      close(fifo);
      EXPECT_EQ(got, c.left);
    } else if (c.left == kAbsent) {
      EXPECT_FALSE(testsupport::FileExists(target));
    } else {
      EXPECT_TRUE(testsupport::FileExists(target));
      const std::string left = testsupport::ReadFileBytes(target);
      EXPECT_EQ(left.size(), c.left.size());
      EXPECT_TRUE(left == c.left);
    }
    DIR* listing = opendir(dir_.c_str());
    ASSERT_NE(listing, nullptr);
    while (const dirent* entry = readdir(listing)) {
      const std::string name = entry->d_name;
      EXPECT_TRUE(name == "." || name == ".." || name == "out" || name == "included.s")
          << "left behind: " << name;
    }
    closedir(listing);
  }

  std::string dir_;
};

TEST_F(OutputStates, EveryStateLeavesItsBytesAtEveryEnding) {
  using E = Ending;
  using S = State;
  constexpr OutputRole kCode = OutputRole::kCode;
  constexpr OutputRole kDump = OutputRole::kDump;
  const std::string absent = kAbsent;
  // An output over an existing file cannot be written over it before the
  // source has been read, and a run is refused only while it is read: an
  // output in place is never refused.
  const Case cases[] = {
      // A device or a pipe gets what was written, whatever the ending.
      {kCode, S::kDirect, E::kComplete, kShort},
      {kCode, S::kDirect, E::kError, kShort},
      {kCode, S::kDirect, E::kRefused, ""},
      {kCode, S::kDirect, E::kSignal, kShort},
      {kCode, S::kDirect, E::kOutOfMemory, kShort},
      // Over an existing file, in memory: written over it at the end; a
      // failed run leaves the code file empty and a listing as written.
      {kCode, S::kHeld, E::kComplete, kShort},
      {kCode, S::kHeld, E::kError, ""},
      {kCode, S::kHeld, E::kRefused, kOldCode},
      {kCode, S::kHeld, E::kSignal, kOldCode},
      {kCode, S::kHeld, E::kOutOfMemory, ""},
      {kDump, S::kHeld, E::kComplete, kShort},
      {kDump, S::kHeld, E::kError, kShort},
      {kDump, S::kHeld, E::kRefused, kOldListing},
      {kDump, S::kHeld, E::kSignal, kOldListing},
      {kDump, S::kHeld, E::kOutOfMemory, kShort},
      // Past its room, over the file itself.
      {kCode, S::kInPlace, E::kComplete, kLong},
      {kCode, S::kInPlace, E::kError, ""},
      {kCode, S::kInPlace, E::kSignal, kLong},
      {kCode, S::kInPlace, E::kOutOfMemory, ""},
      {kDump, S::kInPlace, E::kComplete, kLong},
      {kDump, S::kInPlace, E::kError, kLong},
      {kDump, S::kInPlace, E::kSignal, kLong},
      {kDump, S::kInPlace, E::kOutOfMemory, kLong},
      // A new name, under a temporary one until the end.
      {kCode, S::kStaged, E::kComplete, kShort},
      {kCode, S::kStaged, E::kError, ""},
      {kCode, S::kStaged, E::kRefused, absent},
      {kCode, S::kStaged, E::kSignal, absent},
      {kCode, S::kStaged, E::kOutOfMemory, ""},
      {kDump, S::kStaged, E::kComplete, kShort},
      {kDump, S::kStaged, E::kError, kShort},
      {kDump, S::kStaged, E::kRefused, absent},
      {kDump, S::kStaged, E::kSignal, absent},
      {kDump, S::kStaged, E::kOutOfMemory, kShort},
  };
  for (const Case& c : cases) Expect(c);
}

// Before the whole source has been read no output goes over its file: a
// held output past its room then fails its write, and the file is as it
// was.
TEST_F(OutputStates, NothingGoesOverAFileBeforeTheSourceIsRead) {
  const std::string target = Path("dump.txt");
  testsupport::WriteFileBytes(target, kOldListing);
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::FILE* stream = CreateOutput(OutputRole::kDump, target.c_str());
    std::fwrite(kLong.data(), 1, kLong.size(), stream);
    const bool failed = std::fflush(stream) != 0 || std::ferror(stream);
    _exit(failed ? 10 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 10);
  EXPECT_EQ(testsupport::ReadFileBytes(target), kOldListing);
}

}  // namespace
