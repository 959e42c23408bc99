// A fuzzing target for the batch mode, tirrel --run, with the real BatchMain.
// The input holds the batch options, a label list, a code file and an
// optional eprom.cod, separated by lines "%%":
//
//   one argument per line (at most 64)
//   %%
//   the label list
//   %%
//   the code file
//   %%
//   eprom.cod (when this part is there)
//
// Everything is written into a scratch folder, which becomes the working
// folder. In the arguments "@code" and "@labels" stand for the code file and
// the label list; without "@code" the code file comes last. Every --trace
// file other than "-" becomes the scratch trace file, so that nothing is
// written outside the scratch folder; "@closed-stdout" and "@full-stdout"
// make standard output a pipe nobody reads or /dev/full. Step counts above
// a bound are lowered to it (a long run is no fault), and a run without
// --steps gets the bound.
//
// What a user relies on aborts when it fails, so that the fuzzer sees it as
// a crash: a documented exit status; a report that was not written never
// counts as written; a JSON report is one JSON object on one line with its
// fields in order, and a failed run under --report json writes its error
// object, with the line of standard error; a text report has its stop line,
// and a failed run in text writes none; the run stays within a bound of memory
// whatever the size of the files it reads; a name of the label list is never an
// unknown name. Usage: tirrel_batch INPUT
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "batch/batch_error.h"
#include "batch/batch_main.h"

namespace {

constexpr char kSeparator[] = "%%";
constexpr std::size_t kMaxArguments = 64;
constexpr char kScratch[] = "tirrel-batch.tmp";
constexpr char kCodeFile[] = "prog.cod";
constexpr char kLabelFile[] = "labels.lab";
constexpr char kTraceFile[] = "trace.txt";
constexpr char kEpromFile[] = "eprom.cod";
constexpr char kReportFile[] = "report.out";
constexpr char kErrorFile[] = "errors.out";
// Bounds on the steps of a run, plainly and with a trace line per step.
constexpr std::uint64_t kStepBound = 200000;
constexpr std::uint64_t kTracedStepBound = 5000;

// More memory than any batch run needs: the machine and bounded reads of
// every file, and for each dump range (up to the whole RAM, in either
// report form) as much again.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kMemoryBoundKilobytes = 512 * 1024;  // with the sanitizer's shadow and quarantine
#else
constexpr long kMemoryBoundKilobytes = 64 * 1024;
#endif

// The statuses of batch runs, as batch_error.h names them.
const std::set<int> kBatchStatuses = {tirrel::kBatchPassed,  tirrel::kBatchExpectFailed, tirrel::kBatchStepLimit,
                                      tirrel::kBatchBadFile, tirrel::kBatchUsage,        tirrel::kBatchNoMemory,
                                      tirrel::kBatchWriteFailed};

struct Parts {
  std::vector<std::string> arguments;
  std::string labels, code, eprom;
  bool has_eprom = false;
};

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  while (start < text.size()) {
    std::string::size_type end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

Parts Split(const std::string& input) {
  Parts parts;
  std::string* section[] = {nullptr, &parts.labels, &parts.code, &parts.eprom};
  unsigned part = 0;
  std::string::size_type start = 0;
  while (start < input.size()) {
    std::string::size_type end = input.find('\n', start);
    const std::string::size_type next = end == std::string::npos ? input.size() : end + 1;
    std::string line = input.substr(start, (end == std::string::npos ? input.size() : end) - start);
    if (part < 3 && (line == kSeparator || line == "%%\r")) {
      ++part;
      parts.has_eprom = part == 3;
    } else if (part == 0) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // An argument is a C string: it ends at a NUL byte.
      line = line.substr(0, line.find('\0'));
      if (parts.arguments.size() < kMaxArguments) parts.arguments.push_back(line);
    } else {
      section[part]->append(input, start, next - start);
    }
    start = next;
  }
  return parts;
}

// The value of a number in the batch notations, or false; only to bound the
// steps, the batch mode itself judges the text.
bool RoughNumber(std::string text, std::uint64_t& value) {
  bool negative = false;
  while (!text.empty() && text[0] == '-') {
    negative = !negative;
    text.erase(0, 1);
  }
  unsigned base = 10;
  if (text.rfind("0x", 0) == 0) {
    base = 16;
    text.erase(0, 2);
  } else if (!text.empty() && (text[0] == '$' || text[0] == '%')) {
    base = text[0] == '$' ? 16 : 2;
    text.erase(0, 1);
  }
  if (text.empty() || text.size() > 40) return false;
  std::uint64_t sum = 0;
  for (char c : text) {
    const int digit = c >= '0' && c <= '9' ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : 99;
    if (digit >= static_cast<int>(base)) return false;
    sum = (sum * base + static_cast<unsigned>(digit)) & 0xFFFFFFFFFFu;
  }
  value = negative && sum != 0 ? (std::uint64_t{1} << 32) - (sum & 0xFFFFFFFFu) : sum;
  return true;
}

// What the run's arguments say, as the batch mode reads them: the last
// value of --report, --labels and --trace.
struct Reading {
  std::string report = "text";
  std::string labels;
  bool traced = false;
  bool has_steps = false;
  long dumps = 0;
};

// The options that take a value, "--name VALUE" or "--name=VALUE"; any
// other argument that begins with "-" (but "-" alone) takes none.
const std::set<std::string> kValueOptions = {"--steps", "--until",  "--labels", "--trace",
                                             "--report", "--dump", "--expect", "--set"};

// Reads the arguments the way the batch mode does, each option with its
// value; rewrites the stand-ins, the trace file and long step counts.
Reading Rewrite(std::vector<std::string>& args) {
  Reading reading;
  std::vector<std::string*> steps;
  for (std::string& arg : args) {
    if (arg == "@code") arg = kCodeFile;
    if (arg == "@labels") arg = kLabelFile;
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Every trace file is the scratch one, whatever else the argument is.
    if (args[i].rfind("--trace=", 0) == 0 && args[i] != "--trace=-") args[i] = std::string("--trace=") + kTraceFile;
    if (i > 0 && args[i - 1] == "--trace" && args[i] != "-") args[i] = kTraceFile;
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string& arg = args[i];
    if (arg.size() < 2 || arg[0] != '-') continue;
    const std::string::size_type equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    if (!kValueOptions.count(name)) continue;
    std::string* value = nullptr;
    std::string::size_type offset = 0;
    if (equals != std::string::npos) {
      value = &arg;
      offset = equals + 1;
    } else if (i + 1 < args.size()) {
      value = &args[++i];
    }
    if (name == "--steps") reading.has_steps = true;
    if (name == "--trace") reading.traced = true;
    if (name == "--dump") ++reading.dumps;
    if (!value) continue;
    if (name == "--labels" && value->substr(offset) == "@labels") *value = value->substr(0, offset) + kLabelFile;
    if (name == "--report") reading.report = value->substr(offset);
    if (name == "--labels") reading.labels = value->substr(offset);
    if (name == "--steps") steps.push_back(value);
  }
  const std::uint64_t bound = reading.traced ? kTracedStepBound : kStepBound;
  for (std::string* arg : steps) {
    const bool joined = arg->rfind("--steps=", 0) == 0;
    std::uint64_t value = 0;
    if (RoughNumber(joined ? arg->substr(8) : *arg, value) && value > bound) {
      *arg = (joined ? "--steps=" : "") + std::to_string(bound);
    }
  }
  // First, so that no option before it takes it for its value.
  if (!reading.has_steps) args.insert(args.begin(), "--steps=" + std::to_string(bound));
  return reading;
}

// Standard error as the target got it: the run's own goes to a file.
int original_stderr = STDERR_FILENO;

void Fail(const char* what, const std::string& detail) {
  const std::string text = std::string("tirrel_batch: ") + what + "\n" + detail.substr(0, 2000) + "\n";
  if (write(original_stderr, text.data(), text.size()) < 0) {
    // Nothing more to tell.
  }
  std::abort();
}

// The names that the label list gives, one per line "NUMBER NAME".
std::set<std::string> ListedNames(const std::string& labels) {
  std::set<std::string> names;
  for (std::string line : Lines(labels)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string::size_type blank = line.find(' ');
    std::uint64_t value = 0;
    if (blank == std::string::npos || !RoughNumber(line.substr(0, blank), value)) continue;
    names.insert(line.substr(blank + 1));
  }
  return names;
}

bool IsUtf8(const std::string& text) {
  try {
    static_cast<void>(nlohmann::json(text).dump());
    return true;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

bool IsOneLine(const std::string& text) {
  return !text.empty() && text.find('\n') == text.size() - 1;
}

void CheckJsonReport(const std::string& report) {
  if (!IsOneLine(report)) Fail("the JSON report is not one line", report);
  const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(report, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) Fail("the JSON report does not parse", report);
  static const char* const fields[] = {"stop", "pc", "executed", "bus_accesses", "registers", "memory", "expect"};
  auto field = parsed.begin();
  for (const char* name : fields) {
    if (field == parsed.end() || field.key() != name) Fail("the JSON report's fields are not in their order", report);
    ++field;
  }
}

// The error object of a run that ends with status 3 or 64 under
// --report json: the status and the line of standard error.
void CheckJsonError(int status, const std::string& report, const std::string& errors) {
  if (!IsOneLine(report)) Fail("the JSON error is not one line", report);
  const nlohmann::json parsed = nlohmann::json::parse(report, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("error") ||
      !parsed["error"].is_object() || parsed["error"].value("status", -1) != status ||
      !parsed["error"].contains("message") || !parsed["error"]["message"].is_string()) {
    Fail("the JSON error is not {\"error\": {\"status\": N, \"message\": TEXT}}", report);
  }
  // JSON holds Unicode only: a line that is no UTF-8 comes with its
  // invalid bytes replaced, so only a valid line is compared byte for byte.
  const std::string line = parsed["error"]["message"].get<std::string>() + "\n";
  if (IsUtf8(errors) && errors.find(line) == std::string::npos) {
    Fail("the JSON error's message is not on standard error", report);
  }
}

void Check(int status, const Reading& reading, const Parts& parts, bool report_to_file) {
  const std::string report = report_to_file ? ReadAll(kReportFile) : "";
  const std::string errors = ReadAll(kErrorFile);
  if (!kBatchStatuses.count(status)) Fail("undocumented exit status", std::to_string(status));
  const bool ran = status <= 2;
  const bool json = reading.report == "json";
  if (!report_to_file && ran) Fail("a report that was not written counts as written", errors);
  if (report_to_file && ran && json) CheckJsonReport(report);
  if (report_to_file && ran && !json && report.rfind("Stop: ", 0) != 0 && report.find("\nStop: ") == std::string::npos) {
    Fail("the text report has no stop line", report);
  }
  if (report_to_file && json && (status == 3 || status == 64)) CheckJsonError(status, report, errors);
  if (report_to_file && !ran && !json && !report.empty()) Fail("a failed run wrote a report", report);
  const std::string unknown = "unknown name \"";
  const std::string::size_type at = errors.find(unknown);
  if (status == 64 && at != std::string::npos && reading.labels == kLabelFile) {
    const std::string::size_type end = errors.find("\"\n", at + unknown.size());
    const std::string name = errors.substr(at + unknown.size(), end - at - unknown.size());
    if (end != std::string::npos && ListedNames(parts.labels).count(name)) {
      Fail("a name of the label list is an unknown name", name);
    }
  }
}

// The most this process's memory has held, in kilobytes: the high-water
// mark of /proc/self/status. Not getrusage, whose figure survives execve:
// started by a big process (the triage, a test runner), the target would
// seem to hold that process's memory.
long PeakKilobytes() {
  if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    long kilobytes = -1;
    while (kilobytes < 0 && std::fgets(line, sizeof line, status))
      if (std::sscanf(line, "VmHWM: %ld kB", &kilobytes) != 1) kilobytes = -1;
    std::fclose(status);
    if (kilobytes >= 0) return kilobytes;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Watches the memory while the run goes on, so that a read without bound
// ends within moments and a few megabytes beyond the bound, not when the
// machine runs out.
void WatchMemory(long bound) {
  std::thread([bound] {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      const long peak = PeakKilobytes();
      if (peak > bound) {
        Fail("the run took more memory than any batch run needs", std::to_string(peak / 1024) + " MB");
      }
    }
  }).detach();
}

void Redirect(int fd, const char* path, int flags) {
  const int file = open(path, flags, 0644);
  if (file < 0 || dup2(file, fd) < 0) Fail("cannot redirect", path);
  close(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("Usage: tirrel_batch INPUT\n", stderr);
    return 2;
  }
  // As a shell starts it, whatever the process that started the target.
  std::signal(SIGPIPE, SIG_DFL);
  Parts parts = Split(ReadAll(argv[1]));
  mkdir(kScratch, 0755);
  if (chdir(kScratch) != 0) Fail("cannot enter the scratch folder", kScratch);
  for (const char* name : {kCodeFile, kLabelFile, kTraceFile, kEpromFile, kReportFile, kErrorFile}) {
    unlink(name);
  }
  WriteAll(kCodeFile, parts.code);
  WriteAll(kLabelFile, parts.labels);
  if (parts.has_eprom) WriteAll(kEpromFile, parts.eprom);

  std::vector<std::string> args;
  bool closed_stdout = false, full_stdout = false, named_code = false;
  for (const std::string& arg : parts.arguments) {
    if (arg == "@closed-stdout") closed_stdout = true;
    else if (arg == "@full-stdout") full_stdout = true;
    else args.push_back(arg);
    named_code = named_code || arg == "@code";
  }
  const Reading reading = Rewrite(args);
  if (!named_code) args.push_back(kCodeFile);

  std::fflush(stdout);
  if (closed_stdout) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) Fail("cannot make a pipe", "");
    close(pipe_ends[0]);
    dup2(pipe_ends[1], STDOUT_FILENO);
    close(pipe_ends[1]);
  } else {
    Redirect(STDOUT_FILENO, full_stdout ? "/dev/full" : kReportFile, O_WRONLY | O_CREAT | O_TRUNC);
  }
  original_stderr = dup(STDERR_FILENO);
  Redirect(STDERR_FILENO, kErrorFile, O_WRONLY | O_CREAT | O_TRUNC);

  WatchMemory(kMemoryBoundKilobytes * (1 + reading.dumps));
  std::vector<const char*> argv_batch = {"tirrel", "--run"};
  for (const std::string& arg : args) argv_batch.push_back(arg.c_str());
  argv_batch.push_back(nullptr);
  const int status = tirrel::BatchMain(static_cast<int>(argv_batch.size() - 1), argv_batch.data());
  if (PeakKilobytes() > kMemoryBoundKilobytes * (1 + reading.dumps)) {
    Fail("the run took more memory than any batch run needs", std::to_string(PeakKilobytes() / 1024) + " MB");
  }
  std::fflush(stdout);
  std::fflush(stderr);
  Check(status, reading, parts, !closed_stdout && !full_stdout);
  return 0;
}
