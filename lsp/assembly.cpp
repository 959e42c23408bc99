/*
 * Runs the assembler in a forked child on the texts open in the editor and turns what it leaves
 * behind into diagnostics and label addresses. Run clears its private folder, forks, and waits on
 * a pipe until the child ends or the time is up. The child redirects its streams, enters the
 * workspace root and calls the assembler's main function, which opens sources through
 * OpenFromEditor. The parent parses the files left in the folder once the child is reaped.
 */
#include "assembly.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "front/driver.h"
#include "front/include_search.h"
#include "label_list.h"
#include "lsp_texts.h"

namespace lsp {

namespace {

// Reads at most nine digits, so the value fits a 32-bit int, and moves the cursor past them. A
// tenth digit stays unread, and the callers' checks of what follows the number then fail.
bool ParseNumber(const std::string& text, std::size_t* at, long* value) {
  std::size_t start = *at;
  long n = 0;
  while (*at < text.size() && text[*at] >= '0' && text[*at] <= '9' && *at - start < 9)
    n = n * 10 + (text[(*at)++] - '0');
  *value = n;
  return *at > start;
}

// "FILE:LINE: " or "FILE: " in front of "error N: ", "warning N: " or "note: ".
struct LocatedLine {
  std::string file;
  long line = 0;
  std::string kind;
  long number = 0;
  std::string text;
};

bool SplitLocated(const std::string& line, LocatedLine* out) {
  for (const char* kind : {"error", "warning", "note"}) {
    const std::string marker = std::string(": ") + kind;
    for (std::size_t at = line.find(marker); at != std::string::npos; at = line.find(marker, at + 1)) {
      std::size_t after = at + marker.size();
      LocatedLine parsed;
      parsed.kind = kind;
      if (parsed.kind == "note") {
        if (line.compare(after, 2, ": ") != 0) continue;
        parsed.text = line.substr(after + 2);
      } else {
        if (after >= line.size() || line[after] != ' ') continue;
        ++after;
        if (!ParseNumber(line, &after, &parsed.number)) continue;
        if (after < line.size() && line.compare(after, 2, ": ") == 0) parsed.text = line.substr(after + 2);
        else if (after != line.size()) continue;
      }
      std::string place = line.substr(0, at);
      std::size_t colon = place.rfind(':');
      std::size_t digits = colon == std::string::npos ? 0 : colon + 1;
      long number = 0;
      std::size_t cursor = digits;
      // Digits count as a line number only if they reach the end of the place; otherwise the whole
      // place is the file name and the line stays 0.
      if (colon != std::string::npos && ParseNumber(place, &cursor, &number) && cursor == place.size()) {
        parsed.file = place.substr(0, colon);
        parsed.line = number;
      } else {
        parsed.file = place;
      }
      if (parsed.file.empty()) continue;
      *out = parsed;
      return true;
    }
  }
  return false;
}

// Calls `take` with each line of `text`, without its line end.
template <typename Take>
void ForEachLine(const std::string& text, Take take) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    take(line);
  }
}

}  // namespace

std::vector<AssemblerDiagnostic> ParseLocatedLines(const std::string& text, const std::string& root,
                                                   const std::string& main_path) {
  std::vector<AssemblerDiagnostic> result;
  ForEachLine(text, [&](const std::string& line) {
    if (line.empty()) return;
    LocatedLine located;
    if (SplitLocated(line, &located)) {
      if (located.kind == "note") {
        // A note belongs to the diagnostic before it; one with nothing before it is dropped.
        if (!result.empty())
          result.back().notes.push_back(
              {AbsolutePath(root, located.file), static_cast<int>(located.line), located.text});
        return;
      }
      AssemblerDiagnostic diagnostic;
      diagnostic.path = AbsolutePath(root, located.file);
      diagnostic.line = static_cast<int>(located.line);
      diagnostic.warning = located.kind == "warning";
      diagnostic.number = static_cast<int>(located.number);
      diagnostic.message = located.text;
      result.push_back(diagnostic);
    } else {
      // Out of memory, a file that cannot be opened, the notice of a relative jump.
      AssemblerDiagnostic diagnostic;
      diagnostic.path = main_path;
      diagnostic.message = line;
      diagnostic.warning = line.compare(0, 6, "DEBUG:") == 0;
      result.push_back(diagnostic);
    }
  });
  return result;
}

std::map<std::string, std::uint32_t> ParseLabelList(const std::string& text) {
  namespace list = dlx::label_list;
  std::map<std::string, std::uint32_t> labels;
  ForEachLine(text, [&](const std::string& line) {
    std::string_view address, name;
    if (!list::SplitLine(line, address, name)) return;
    // Entries whose address lacks the prefix are passed over. What follows the prefix is read as
    // hexadecimal, and a name listed twice keeps its last value.
    if (address.compare(0, sizeof list::kAddressPrefix - 1, list::kAddressPrefix) != 0) return;
    const std::string digits(address.substr(sizeof list::kAddressPrefix - 1));
    labels[std::string(name)] = static_cast<std::uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
  });
  return labels;
}

namespace {

// The limit is checked before each read, so the result can pass it by less than one buffer.
std::string ReadWhole(const std::string& path, std::size_t limit) {
  std::string text;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return text;
  char buffer[65536];
  std::size_t n;
  while (text.size() < limit && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  std::fclose(file);
  return text;
}

bool WriteWhole(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // Buffered bytes may fail to be written only at the close, so its result counts too; it stands
  // first so that the file is closed even after a short write.
  return std::fclose(file) == 0 && ok;
}

// What the child process reads its open documents from.
const Workspace* child_workspace = nullptr;
// Set after the fork, so the parent's values never change and each run numbers its copies from 1
// again.
std::string child_folder;
int child_copies = 0;

// The unsaved text of an open document goes through a private copy, so the
// assembler reads it as it reads any file.
std::FILE* OpenFromEditor(const char* path) {
  const std::string* text = child_workspace->OpenText(AbsolutePath(child_workspace->Root(), path));
  if (!text) return std::fopen(path, "r");
  const std::string copy = child_folder + "/source-" + std::to_string(++child_copies);
  if (!WriteWhole(copy, *text)) return nullptr;
  return std::fopen(copy.c_str(), "r");
}

// In the child: the name of the main source as a command line in the root
// would give it.
std::string NameFromRoot(const std::string& root, const std::string& path) {
  // With root "/w", "/w/a/b.s" becomes "a/b.s"; the added slash keeps "/work/b.s" from matching. A
  // path outside the root stays as it is.
  if (root != "/" && path.compare(0, root.size() + 1, root + "/") == 0) return path.substr(root.size() + 1);
  return path;
}

[[noreturn]] void RunChild(const Workspace& workspace, const std::string& folder,
                           const std::string& main_path, int seconds) {
  int null_fd = open("/dev/null", O_RDWR);
  int err_fd = open((folder + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (null_fd < 0 || err_fd < 0) _exit(127);
  // Standard input and output lead nowhere, so the assembler does not touch the streams inherited
  // from the server; its error output goes to a file the parent reads later.
  dup2(null_fd, 0);
  dup2(null_fd, 1);
  dup2(err_fd, 2);
  // A backstop beside the parent's clock, which works even if the parent is gone. A time limit of
  // 2500 ms gives seconds = 3, so SIGXCPU comes after 4 seconds of processor time and SIGKILL
  // after 5.
  rlimit cpu{static_cast<rlim_t>(seconds + 1), static_cast<rlim_t>(seconds + 2)};
  setrlimit(RLIMIT_CPU, &cpu);
  child_workspace = &workspace;
  child_folder = folder;
  std::string root = workspace.Root();
  if (chdir(root.c_str()) != 0) {
    root = FolderOf(main_path);
    if (chdir(root.c_str()) != 0) _exit(127);
  }
  SetSourceOpener(OpenFromEditor);
  std::vector<std::string> words = {"morwen", "-e", "-w", "-l", folder + "/labels"};
  for (const std::string& include : workspace.IncludeFolders()) {
    words.push_back("-I");
    words.push_back(include);
  }
  words.push_back(NameFromRoot(root, main_path));
  words.push_back(folder + "/code");
  std::vector<char*> argv;
  // The pointers lead into the strings of words, so words must not grow from here on.
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  // getopt keeps its position in this global, and the child inherits the parent's value.
  optind = 1;
  MorwenMain(static_cast<int>(argv.size() - 1), argv.data());
}

// Waits for the child's end, or kills it when the time is up.
int WaitForChild(pid_t child, int done_fd, int time_limit_ms, bool* timed_out) {
  // The deadline is fixed once, so a poll cut short by a signal is followed by a wait for only the
  // time that remains.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(time_limit_ms);
  *timed_out = false;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      *timed_out = true;
      kill(child, SIGKILL);
      break;
    }
    pollfd wait{done_fd, POLLIN, 0};
    int ready = poll(&wait, 1, static_cast<int>(left));
    if (ready > 0) break;  // the child's end of the pipe closed with it
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace

Assembler::Assembler() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/morwen-lsp-XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable, null-terminated buffer. If
  // it fails, folder_ stays empty and Run returns a default result.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data())) folder_ = name.data();
}

Assembler::~Assembler() {
  if (folder_.empty()) return;
  for (const char* file : {"stderr", "labels", "code"}) std::remove((folder_ + "/" + file).c_str());
  for (int i = 1; i <= 64; ++i) std::remove((folder_ + "/source-" + std::to_string(i)).c_str());
  rmdir(folder_.c_str());
}

AssemblyResult Assembler::Run(const Workspace& workspace, const std::string& main_path, int time_limit_ms) {
  AssemblyResult result;
  if (folder_.empty()) return result;
  // Nothing of one run reaches the next.
  for (const char* file : {"stderr", "labels", "code"}) std::remove((folder_ + "/" + file).c_str());
  int done[2];
  if (pipe(done) != 0) return result;
  // Output still buffered in the parent would be copied by the fork and could be written twice.
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    close(done[0]);
    RunChild(workspace, folder_, main_path, time_limit_ms / 1000 + 1);
  }
  // The parent must give up its write end before it waits: while that is open, the child's end
  // would not show on the pipe and a run would last until the time limit.
  close(done[1]);
  if (child < 0) {
    close(done[0]);
    return result;
  }
  bool timed_out = false;
  int status = WaitForChild(child, done[0], time_limit_ms, &timed_out);
  close(done[0]);
  // The copies of open documents a run made.
  for (int i = 1; i <= 1024; ++i)
    if (std::remove((folder_ + "/source-" + std::to_string(i)).c_str()) != 0) break;

  const std::string root = workspace.Root();
  result.diagnostics = ParseLocatedLines(ReadWhole(folder_ + "/stderr", std::size_t{16} << 20), root, main_path);
  result.addresses = ParseLabelList(ReadWhole(folder_ + "/labels", std::size_t{256} << 20));
  // A child that finished just before the kill still counts as exited. Otherwise exit_status stays
  // -1 and a diagnostic on the main source tells of the timeout or the signal.
  if (WIFEXITED(status)) {
    result.exit_status = WEXITSTATUS(status);
  } else {
    AssemblerDiagnostic stopped;
    stopped.path = main_path;
    char text[160];
    if (timed_out)
      std::snprintf(text, sizeof text, texts::kAssemblyTimedOut, time_limit_ms);
    else
      std::snprintf(text, sizeof text, texts::kAssemblyCrashed, WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    stopped.message = text;
    result.diagnostics.push_back(stopped);
  }
  return result;
}

}  // namespace lsp
