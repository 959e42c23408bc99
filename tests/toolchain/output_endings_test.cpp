// What every output file holds when a run of the assembler ends, for each
// state its outputs are in at that moment (under a temporary name, held in
// memory over an existing file, rewritten in place once past their room,
// written directly into a pipe) and each way a run ends (complete, an
// error, refused, a signal, out of memory): the exact bytes, and the
// temporary files left behind (none, but after a SIGKILL). A run is stopped at a chosen point by a
// source fed through a FIFO that the test holds open (while the source is
// read), or by a label list written into a FIFO that the test stops
// reading (after the first listings, or after the code file).
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "run_process.h"
#include "sanitized.h"

namespace {

using testsupport::ReadFileBytes;

// `lines` labelled instructions. A thousand keep every output far below
// the room an output has in memory; 25,000 take each past it.
std::string Program(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += "l" + std::to_string(i) + ": ADD R1 R1 R2\n";
  return text;
}

// Macros that expand to a million words: more than 96 MB of memory.
std::string Expanding() {
  std::string source = "MA m0 (0)\n ADD R1 R2 R3\nME\n";
  for (int level = 1; level <= 6; ++level) {
    source += "MA m" + std::to_string(level) + " (0)\n";
    for (int i = 0; i < 10; ++i) source += " m" + std::to_string(level - 1) + "\n";
    source += "ME\n";
  }
  return source + " m6\n";
}

const std::string kSmall = Program(1000);
const std::string kBig = Program(25000);
// Error 105 during translation, after the first listings; error 11 at the
// end of the source, while it is read.
const std::string kSmallUndefined = kSmall + " BEQZ R1 nowhere\n";
const std::string kBigUndefined = kBig + " BEQZ R1 nowhere\n";
const std::string kCutOff = kSmall + " ADD R1 R2";
const std::string kSmallExpanding = kSmall + Expanding();
const std::string kBigExpanding = kBig + Expanding();
const std::string kHugeComment = "*" + std::string(64 << 20, 'c') + "\n NOP\n";

// Earlier outputs, longer than any output here, so that a file rewritten
// in place and not cut shows its old tail.
const std::map<std::string, std::string> kOld = {
    {"code.cod", ".CODE\n" + std::string(2 << 20, 'c') + "\n"},
    {"dump.txt", "0x00000000: " + std::string(2 << 20, 'd') + "\n"},
    {"labels.txt", "0x00000000 " + std::string(2 << 20, 'l') + "\n"},
};

// Where the test stops the run.
enum class Stop { kNone, kWhileReading, kAfterFirstListings, kAfterCode };

// What a file holds afterwards.
enum class Bytes {
  kAbsent,
  kOld,           // as before the run
  kEmpty,
  kFirst,         // the listing of the untranslated program
  kFinal,         // what a complete run writes
  kFirstOverOld,  // the first listing written over the old bytes, not cut
  kFinalOverOld,  // the complete output written over the old bytes, not cut
  kFolder,        // a folder made at the stop, where the output was to land
};

struct Expected {
  const char* name;
  bool existed;  // the file is there, with its old bytes, before the run
  Bytes after;
};

struct Row {
  const char* state;   // the state of the outputs when the run ends
  const char* ending;
  const std::string* source;
  Stop stop;
  int signal;  // sent at the stop, or 0
  int status;  // the exit status, when no signal ends the run
  std::vector<Expected> files;
  int temporaries = 0;  // left behind (only a SIGKILL leaves any)
  bool out_of_memory = false;
  std::vector<std::string> names = {};  // other names than -d dump.txt -l labels.txt in.s code.cod
  std::map<std::string, std::string> given = {};  // more files, which no run may change
  bool failing_close = false;  // fclose fails for dump.txt (a build with the shared C library)
  // Made a folder at the stop, while the source is read; the run then goes
  // on to its end.
  const char* folder_at_stop = nullptr;
};

// Polls `ready` for up to ten seconds.
template <typename Ready>
bool WaitUntil(Ready ready) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

int BytesWaiting(int descriptor) {
  int waiting = 0;
  return ioctl(descriptor, FIONREAD, &waiting) == 0 ? waiting : -1;
}

class OutputEndings : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testsupport::MakeTempDir(); }
  void TearDown() override { testsupport::RemoveTree(dir_); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  void Clear() {
    testsupport::RemoveTree(dir_);
    ASSERT_EQ(mkdir(dir_.c_str(), 0700), 0);
  }

  // The first and the final listing, from a dump and a label list written
  // into pipes (where the second follows the first), and the code file of
  // a complete run into new files.
  struct Reference {
    std::string first_dump, first_labels, final_dump, final_labels, code;
  };

  // A run out of memory is measured out of memory too.
  const Reference& ReferenceOf(const Row& row) {
    const std::string& source = *row.source;
    auto found = references_.find(&source);
    if (found != references_.end()) return found->second;
    Reference made;
    Clear();
    testsupport::WriteFileBytes(Path("in.s"), source);
    testsupport::RunOptions options;
    options.cwd = dir_;
    options.input_from_null = true;
    const auto run = [&](std::vector<std::string> names) {
      names.insert(names.begin(), MORWEN_BIN);
      return testsupport::Run(row.out_of_memory ? UnderMemoryLimit(names) : names, options);
    };
    const auto dump = run({"-d", "/dev/stdout", "in.s", "r.cod"});
    const auto labels = run({"-l", "/dev/stdout", "in.s", "r.cod"});
    const auto files = run({"-d", "r.dump", "-l", "r.labels", "in.s", "r.cod"});
    if (files.exit_code == 1) {
      made.final_dump = ReadFileBytes(Path("r.dump"));
      made.final_labels = ReadFileBytes(Path("r.labels"));
      made.code = ReadFileBytes(Path("r.cod"));
    }
    made.first_dump = dump.out.substr(0, dump.out.size() - made.final_dump.size());
    made.first_labels = labels.out.substr(0, labels.out.size() - made.final_labels.size());
    EXPECT_TRUE(dump.out.substr(made.first_dump.size()) == made.final_dump);
    EXPECT_TRUE(labels.out.substr(made.first_labels.size()) == made.final_labels);
    return references_[&source] = made;
  }

  static std::string Over(const std::string& written, const std::string& old) {
    return written.size() >= old.size() ? written : written + old.substr(written.size());
  }

  static std::vector<std::string> UnderMemoryLimit(std::vector<std::string> line) {
    line.insert(line.begin(), {"/bin/sh", "-c", "ulimit -v 98304; exec \"$0\" \"$@\""});
    return line;
  }

  std::string BytesOf(const Row& row, const Expected& file) {
    const Reference& reference = ReferenceOf(row);
    const bool dump = std::string(file.name) == "dump.txt";
    const std::string first = dump ? reference.first_dump : reference.first_labels;
    const std::string final_bytes =
        std::string(file.name) == "code.cod" ? reference.code
                                             : dump ? reference.final_dump : reference.final_labels;
    // A row that names a listing or a complete output must see one.
    if (file.after == Bytes::kFirst || file.after == Bytes::kFirstOverOld) {
      EXPECT_FALSE(first.empty()) << file.name;
    }
    if (file.after == Bytes::kFinal || file.after == Bytes::kFinalOverOld) {
      EXPECT_FALSE(final_bytes.empty()) << file.name;
    }
    const auto old = kOld.find(file.name);
    const std::string old_bytes = old != kOld.end() ? old->second : "";
    switch (file.after) {
      case Bytes::kAbsent: return "(absent)";
      case Bytes::kOld: return old_bytes;
      case Bytes::kEmpty: return "";
      case Bytes::kFirst: return first;
      case Bytes::kFinal: return final_bytes;
      case Bytes::kFirstOverOld: return Over(first, old_bytes);
      case Bytes::kFinalOverOld: return Over(final_bytes, old_bytes);
      case Bytes::kFolder: return "(folder)";
    }
    return "";
  }

  std::vector<std::string> Arguments(const Row& row) const {
    std::vector<std::string> line = {MORWEN_BIN};
    if (!row.names.empty()) {
      line.insert(line.end(), row.names.begin(), row.names.end());
      return row.out_of_memory ? UnderMemoryLimit(line) : line;
    }
    if (row.failing_close) {
      const char* asan = std::getenv("ASAN_OPTIONS");
      line = {"/usr/bin/env", std::string("LD_PRELOAD=") + FAIL_CLOSE_SHIM,
              "FAIL_CLOSE_OF=dump.txt",
              // The sanitizers' runtime does not come first when another
              // library is preloaded; it works all the same.
              std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                  "verify_asan_link_order=0",
              MORWEN_DYNAMIC_BIN};
    }
    const bool labels_in_pipe =
        row.stop == Stop::kAfterFirstListings || row.stop == Stop::kAfterCode;
    line.insert(line.end(), {"-d", "dump.txt", "-l", labels_in_pipe ? "labels.fifo" : "labels.txt",
                             "in.s", "code.cod"});
    return row.out_of_memory ? UnderMemoryLimit(line) : line;
  }

  pid_t Start(const std::vector<std::string>& argv) const {
    const pid_t child = fork();
    if (child == 0) {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      if (chdir(dir_.c_str()) != 0) _exit(127);
      std::vector<char*> args;
      for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    return child;
  }

  // The source through a FIFO: its first line is written, then the test
  // waits until the run has taken it, with every output created, and
  // holds the FIFO open.
  static std::size_t FirstLineLength(const std::string& source) { return source.find('\n') + 1; }

  int StopWhileReading(const std::string& source) {
    int writer = -1;
    if (!WaitUntil([&] {
          writer = open(Path("in.s").c_str(), O_WRONLY | O_NONBLOCK);
          return writer >= 0;
        }))
      return -1;
    const std::string first_line = source.substr(0, FirstLineLength(source));
    EXPECT_EQ(write(writer, first_line.data(), first_line.size()),
              static_cast<ssize_t>(first_line.size()));
    EXPECT_TRUE(WaitUntil([&] { return BytesWaiting(writer) == 0; }));
    return writer;
  }

  // The label list into a FIFO of one page. After the first listings:
  // nothing is read, and the first bytes of the label list show that the
  // dump's first listing is written. After the code file: the first label
  // listing is read whole, and the first bytes of the second show that the
  // code file and the dump's second listing are written.
  void StopInLabelList(int reader, const std::string& first_labels, bool after_code) {
    std::string taken;
    char buffer[4096];
    if (after_code) {
      ASSERT_TRUE(WaitUntil([&] {
        const std::size_t want = std::min(sizeof buffer, first_labels.size() - taken.size());
        const ssize_t got = read(reader, buffer, want);
        if (got > 0) taken.append(buffer, static_cast<std::size_t>(got));
        return taken.size() == first_labels.size();
      }));
      // What goes into a pipe is written as it comes.
      EXPECT_TRUE(taken == first_labels);
    }
    ASSERT_TRUE(WaitUntil([&] { return BytesWaiting(reader) > 0; }));
  }

  void ExpectRow(const Row& row) {
    SCOPED_TRACE(std::string(row.state) + " x " + row.ending);
    const Reference reference = ReferenceOf(row);
    Clear();
    for (const auto& file : row.given) testsupport::WriteFileBytes(Path(file.first), file.second);
    for (const Expected& file : row.files)
      if (file.existed) testsupport::WriteFileBytes(Path(file.name), kOld.at(file.name));
    if (row.stop == Stop::kWhileReading)
      ASSERT_EQ(mkfifo(Path("in.s").c_str(), 0600), 0);
    else
      testsupport::WriteFileBytes(Path("in.s"), *row.source);
    int reader = -1;
    if (row.stop == Stop::kAfterFirstListings || row.stop == Stop::kAfterCode) {
      ASSERT_EQ(mkfifo(Path("labels.fifo").c_str(), 0600), 0);
      reader = open(Path("labels.fifo").c_str(), O_RDONLY | O_NONBLOCK);
      ASSERT_GE(reader, 0);
      ASSERT_GE(fcntl(reader, F_SETPIPE_SZ, 4096), 0);
    }

    const pid_t child = Start(Arguments(row));
    ASSERT_GT(child, 0);
    int writer = -1;
    if (row.stop == Stop::kWhileReading) writer = StopWhileReading(*row.source);
    if (reader >= 0) StopInLabelList(reader, reference.first_labels, row.stop == Stop::kAfterCode);
    if (row.signal) kill(child, row.signal);
    if (row.folder_at_stop) {
      EXPECT_EQ(mkdir(Path(row.folder_at_stop).c_str(), 0700), 0);
      EXPECT_EQ(mkdir(Path(std::string(row.folder_at_stop) + "/inside").c_str(), 0700), 0);
      const std::string rest = row.source->substr(FirstLineLength(*row.source));
      fcntl(writer, F_SETFL, fcntl(writer, F_GETFL) & ~O_NONBLOCK);
      EXPECT_EQ(write(writer, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
      close(writer);
      writer = -1;
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (writer >= 0) close(writer);
    if (reader >= 0) close(reader);

    if (row.signal) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.signal) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == row.status) << status;
    }
    for (const Expected& file : row.files) {
      struct stat status;
      const bool exists = stat(Path(file.name).c_str(), &status) == 0;
      const std::string held = !exists                  ? "(absent)"
                               : S_ISDIR(status.st_mode) ? "(folder)"
                                                         : ReadFileBytes(Path(file.name));
      const std::string expected = BytesOf(row, file);
      EXPECT_TRUE(held == expected) << file.name << ": " << held.size() << " bytes, expected "
                                    << expected.size() << ", first difference at "
                                    << std::mismatch(held.begin(), held.end(), expected.begin(),
                                                     expected.end()).first - held.begin();
    }
    for (const auto& file : row.given)
      EXPECT_TRUE(ReadFileBytes(Path(file.first)) == file.second) << file.first;
    EXPECT_EQ(Temporaries(), row.temporaries);
  }

  int Temporaries() const {
    int count = 0;
    DIR* listing = opendir(dir_.c_str());
    while (const dirent* entry = listing ? readdir(listing) : nullptr)
      if (entry->d_name[0] == '.' && std::string(entry->d_name) != "." &&
          std::string(entry->d_name) != "..")
        ++count;
    if (listing) closedir(listing);
    return count;
  }

  std::string dir_;
  std::map<const std::string*, Reference> references_;
};

constexpr bool kNew = false;
constexpr bool kExisting = true;
constexpr Stop kToTheEnd = Stop::kNone;
constexpr Stop kReading = Stop::kWhileReading;
constexpr Stop kListed = Stop::kAfterFirstListings;
constexpr Stop kCoded = Stop::kAfterCode;

std::vector<Expected> Three(bool existed, Bytes code, Bytes dump, Bytes labels) {
  return {{"code.cod", existed, code}, {"dump.txt", existed, dump},
          {"labels.txt", existed, labels}};
}

// With the label list in a pipe (written directly): the code file and the dump.
std::vector<Expected> Two(bool existed, Bytes code, Bytes dump) {
  return {{"code.cod", existed, code}, {"dump.txt", existed, dump}};
}

// The row on other names than -d dump.txt -l labels.txt in.s code.cod,
// with more files given.
Row On(Row row, std::vector<std::string> names, std::map<std::string, std::string> given) {
  row.names = std::move(names);
  row.given = std::move(given);
  return row;
}

Row WithFolderAtStop(const char* name, Row row) {
  row.folder_at_stop = name;
  return row;
}

Row WithFailingClose(Row row) {
  row.failing_close = true;
  return row;
}

TEST_F(OutputEndings, EachStateLeavesItsBytesAtEachEnding) {
  using B = Bytes;
  const Row rows[] = {
      // Complete: every output lands whole, from any state.
      {"staged", "complete", &kSmall, kToTheEnd, 0, 1,
       Three(kNew, B::kFinal, B::kFinal, B::kFinal)},
      {"held", "complete", &kSmall, kToTheEnd, 0, 1,
       Three(kExisting, B::kFinal, B::kFinal, B::kFinal)},
      {"in place", "complete", &kBig, kToTheEnd, 0, 1,
       Three(kExisting, B::kFinal, B::kFinal, B::kFinal)},
      // An error: the code file empty, each listing as far as it was
      // written (nothing while the source is read, the first listing during
      // translation, all of it when a close fails at the end).
      {"staged, reading", "error 11", &kCutOff, kToTheEnd, 0, 11,
       Three(kNew, B::kEmpty, B::kEmpty, B::kEmpty)},
      {"held, reading", "error 11", &kCutOff, kToTheEnd, 0, 11,
       Three(kExisting, B::kEmpty, B::kEmpty, B::kEmpty)},
      {"staged, translating", "error 105", &kSmallUndefined, kToTheEnd, 0, 105,
       Three(kNew, B::kEmpty, B::kFirst, B::kFirst)},
      {"held, translating", "error 105", &kSmallUndefined, kToTheEnd, 0, 105,
       Three(kExisting, B::kEmpty, B::kFirst, B::kFirst)},
      {"listings in place, translating", "error 105", &kBigUndefined, kToTheEnd, 0, 105,
       Three(kExisting, B::kEmpty, B::kFirst, B::kFirst)},
      WithFailingClose({"staged, closing", "the dump's close fails", &kSmall, kToTheEnd, 0, 10,
                        Three(kNew, B::kEmpty, B::kFinal, B::kFinal)}),
      WithFailingClose({"held, closing", "the dump's close fails", &kSmall, kToTheEnd, 0, 10,
                        Three(kExisting, B::kEmpty, B::kFinal, B::kFinal)}),
      // Its temporary file goes also when a listing cannot be moved onto
      // its name (a folder took it while the source was read).
      WithFolderAtStop("dump.txt", {"staged, landing", "a folder where the dump goes", &kSmall,
                                    kReading, 0, 10, Three(kNew, B::kEmpty, B::kFolder, B::kFinal)}),
      // Refused: no file changes, whichever outputs were created before.
      // Nothing is written before the source is read, so no output is in
      // place when a run is refused.
      On({"staged and held, creating", "refused", &kSmall, kToTheEnd, 0, 10,
          {{"dump.txt", kNew, B::kAbsent}, {"labels.txt", kExisting, B::kOld}}},
         {"-d", "dump.txt", "-l", "labels.txt", "in.s", "other.s"}, {{"other.s", kSmall}}),
      On({"staged and held, reading", "refused", &kSmall, kToTheEnd, 0, 10,
          {{"dump.txt", kNew, B::kAbsent}, {"labels.txt", kExisting, B::kOld}}},
         {"-d", "dump.txt", "-l", "labels.txt", "main.s", "part.s"},
         {{"main.s", " PC = 0\n#include part.s\n NOP\n"}, {"part.s", ""}}),
      // A signal: the temporary files go (unless the signal cannot be
      // caught), a held output never touched its file, and one in place has
      // rewritten its file as far as it got.
      {"staged, reading", "SIGTERM", &kSmall, kReading, SIGTERM, 0,
       Three(kNew, B::kAbsent, B::kAbsent, B::kAbsent)},
      {"staged, reading", "SIGKILL", &kSmall, kReading, SIGKILL, 0,
       Three(kNew, B::kAbsent, B::kAbsent, B::kAbsent), 3},
      {"held, reading", "SIGTERM", &kSmall, kReading, SIGTERM, 0,
       Three(kExisting, B::kOld, B::kOld, B::kOld)},
      {"held, reading", "SIGINT", &kSmall, kReading, SIGINT, 0,
       Three(kExisting, B::kOld, B::kOld, B::kOld)},
      {"staged, first listings", "SIGTERM", &kSmall, kListed, SIGTERM, 0,
       Two(kNew, B::kAbsent, B::kAbsent)},
      {"held, first listings", "SIGHUP", &kSmall, kListed, SIGHUP, 0,
       Two(kExisting, B::kOld, B::kOld)},
      {"dump in place, code held", "SIGTERM", &kBig, kListed, SIGTERM, 0,
       Two(kExisting, B::kOld, B::kFirstOverOld)},
      {"staged, code written", "SIGTERM", &kSmall, kCoded, SIGTERM, 0,
       Two(kNew, B::kAbsent, B::kAbsent)},
      {"staged, code written", "SIGKILL", &kSmall, kCoded, SIGKILL, 0,
       Two(kNew, B::kAbsent, B::kAbsent), 2},
      {"held, code written", "SIGTERM", &kSmall, kCoded, SIGTERM, 0,
       Two(kExisting, B::kOld, B::kOld)},
      {"held, code written", "SIGKILL", &kSmall, kCoded, SIGKILL, 0,
       Two(kExisting, B::kOld, B::kOld)},
      // The dump's second listing was cut at its length as it was written;
      // the code file is cut only when it is closed.
      {"in place, code written", "SIGTERM", &kBig, kCoded, SIGTERM, 0,
       Two(kExisting, B::kFinalOverOld, B::kFinal)},
      {"in place, code written", "SIGKILL", &kBig, kCoded, SIGKILL, 0,
       Two(kExisting, B::kFinalOverOld, B::kFinal)},
  };
  for (const Row& row : rows) ExpectRow(row);
}

// Out of memory, an output is left as after an error. The sanitizers
// reserve more address space than the limit allows, so this runs only
// without them.
TEST_F(OutputEndings, RunningOutOfMemoryLeavesWhatAnErrorLeaves) {
  if (testsupport::kSanitized)
    GTEST_SKIP() << "address space limits do not work under AddressSanitizer";
  using B = Bytes;
  Row rows[] = {
      {"staged, reading", "out of memory", &kHugeComment, kToTheEnd, 0, 99,
       Three(kNew, B::kEmpty, B::kEmpty, B::kEmpty)},
      {"held, reading", "out of memory", &kHugeComment, kToTheEnd, 0, 99,
       Three(kExisting, B::kEmpty, B::kEmpty, B::kEmpty)},
      {"staged, translating", "out of memory", &kSmallExpanding, kToTheEnd, 0, 99,
       Three(kNew, B::kEmpty, B::kFirst, B::kFirst)},
      {"held, translating", "out of memory", &kSmallExpanding, kToTheEnd, 0, 99,
       Three(kExisting, B::kEmpty, B::kFirst, B::kFirst)},
      {"listings in place, translating", "out of memory", &kBigExpanding, kToTheEnd, 0, 99,
       Three(kExisting, B::kEmpty, B::kFirst, B::kFirst)},
  };
  for (Row& row : rows) {
    row.out_of_memory = true;
    ExpectRow(row);
  }
}

}  // namespace
