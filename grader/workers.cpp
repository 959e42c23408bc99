/*
 * Grades submissions side by side in forked processes and delivers their results in the order of
 * the submissions. The pool sends a worker one index at a time through a pipe and polls the busy
 * workers' result pipes for framed answers. Results that come early wait in a map until their
 * turn. A worker that ends or runs out of time while busy costs only its current submission, which
 * gets a made-up result, and a new worker takes its place.
 */
#include "workers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>

#include "grade_messages.h"
#include "grade_one.h"
#include "machine/output.h"
#include "wire.h"

namespace grader {
namespace {

using Clock = std::chrono::steady_clock;

// The address-space bound would stop the sanitizers' shadow memory.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMayBoundMemory = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMayBoundMemory = false;
#else
constexpr bool kMayBoundMemory = true;
#endif
#else
constexpr bool kMayBoundMemory = true;
#endif

// A pipe may take only part of the bytes, so writing goes on from where it stopped; an interrupted
// call is repeated.
bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

// False also when the pipe ends before `size` bytes have come, which is how a worker learns that
// there is no more work.
bool ReadAll(int fd, char* into, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = read(fd, into + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

// Puts the body's length before it, eight bytes with the lowest first, as Collect reads it: a body
// of 300 bytes makes a frame of 308.
std::string Frame(const std::string& body) {
  std::string framed;
  const std::uint64_t size = body.size();
  for (int k = 0; k < 8; ++k) framed += static_cast<char>((size >> (8 * k)) & 0xFF);
  return framed + body;
}

// The worker's side: an index in, a framed result out, until the pipe ends.
[[noreturn]] void WorkerLoop(int requests, int results, const std::vector<std::string>& submissions,
                             const TestsFile& tests, const WorkerLimits& limits) {
  // Done in the child, so the bound does not touch the grader itself.
  BoundMemory(limits);
  // The index travels as raw memory; both ends are the same program after a fork, so size and byte
  // order agree.
  for (std::uint64_t index = 0; ReadAll(requests, reinterpret_cast<char*>(&index), sizeof index);) {
    if (index >= submissions.size()) break;
    const SubmissionResult result = GradeSubmission(submissions[index], tests, limits.parts);
    if (!WriteAll(results, Frame(EncodeResult(result)))) break;
  }
  // Not exit(): that would run the exit handlers and flush the stdio buffers inherited from the
  // grader.
  _exit(0);
}

// The grader's view of one child. A pid of -1 means no process; `busy` is the index of the
// submission it is grading, and `buffer` the part of its frame that has come so far.
struct Worker {
  pid_t pid = -1;
  int requests = -1;  // the grader writes indexes here
  int results = -1;   // and reads results here
  std::optional<std::size_t> busy;
  Clock::time_point started;
  std::string buffer;
};

class Pool {
 public:
  Pool(const std::vector<std::string>& submissions, const TestsFile& tests, const WorkerLimits& limits)
      : submissions_(submissions), tests_(tests), limits_(limits) {}
  ~Pool() {
    // Without a kill, closing the request pipe ends an idle worker's loop, and Stop then waits for
    // the process.
    for (Worker& worker : workers_) Stop(worker, false);
  }
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  bool Run(const Deliver& deliver, std::string& error);

 private:
  bool Start(Worker& worker, std::string& error);
  void Stop(Worker& worker, bool kill_it);
  void Assign(Worker& worker);
  void CloseRequests(Worker& worker);
  void Collect(Worker& worker);
  void Lost(Worker& worker, const std::string& message);
  void CheckTimeouts();
  int PollTimeoutMs() const;

  const std::vector<std::string>& submissions_;
  const TestsFile& tests_;
  const WorkerLimits& limits_;
  std::vector<Worker> workers_;
  std::size_t next_ = 0;
  // Results not yet delivered, by submission index.
  std::map<std::size_t, SubmissionResult> arrived_;
  // Set when a lost worker could not be replaced; Run looks at it at the start of its next round.
  std::string restart_error_;
};

bool Pool::Start(Worker& worker, std::string& error) {
  int to_worker[2], from_worker[2];
  if (pipe2(to_worker, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    return false;
  }
  if (pipe2(from_worker, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    close(to_worker[0]);
    close(to_worker[1]);
    return false;
  }
  // Output still in the buffers would be copied into the child and could appear twice.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    error = std::strerror(errno);
    for (int fd : {to_worker[0], to_worker[1], from_worker[0], from_worker[1]}) close(fd);
    return false;
  }
  if (pid == 0) {
    // Only its own pipes: the others' ends would keep them open.
    for (const Worker& other : workers_) {
      if (other.requests >= 0) close(other.requests);
      if (other.results >= 0) close(other.results);
    }
    close(to_worker[1]);
    close(from_worker[0]);
    // Never returns, so the child does not go on into the grader's code.
    WorkerLoop(to_worker[0], from_worker[1], submissions_, tests_, limits_);
  }
  // The grader must not keep the child's ends: with the writing end of the results open here, a
  // dead worker's pipe would never report its end.
  close(to_worker[0]);
  close(from_worker[1]);
  worker = Worker{};
  worker.pid = pid;
  worker.requests = to_worker[1];
  worker.results = from_worker[0];
  return true;
}

void Pool::Stop(Worker& worker, bool kill_it) {
  // Makes a second Stop harmless, as pid is set to -1 once the process has been waited for.
  if (worker.pid < 0) return;
  if (kill_it) kill(worker.pid, SIGKILL);
  CloseRequests(worker);
  close(worker.results);
  int status = 0;
  while (waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
  }
  worker.pid = -1;
}

void Pool::Assign(Worker& worker) {
  if (worker.busy || worker.pid < 0 || next_ >= submissions_.size()) return;
  // Counted up as it is handed out, so a submission is assigned once, even if its worker is then
  // lost.
  const std::uint64_t index = next_++;
  worker.busy = index;
  worker.started = Clock::now();
  worker.buffer.clear();
  // A worker that died before taking it is found when its result pipe ends.
  WriteAll(worker.requests, std::string(reinterpret_cast<const char*>(&index), sizeof index));
  // After the last submission the worker may end as soon as it has sent its
  // result, while the grader writes the report, not after it.
  if (next_ == submissions_.size()) CloseRequests(worker);
}

void Pool::CloseRequests(Worker& worker) {
  if (worker.requests < 0) return;
  close(worker.requests);
  worker.requests = -1;
}

// The worker must be busy, with its process already waited for and its pipes closed, because Start
// overwrites the whole record.
void Pool::Lost(Worker& worker, const std::string& message) {
  const std::size_t index = *worker.busy;
  arrived_[index] = LostResult(submissions_[index], tests_, message);
  worker.busy.reset();
  std::string error;
  if (!Start(worker, error)) restart_error_ = error;
}

void Pool::Collect(Worker& worker) {
  char chunk[65536];
  // One read for each report of poll, which therefore does not block; a longer result is gathered
  // over several calls.
  const ssize_t got = read(worker.results, chunk, sizeof chunk);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (got <= 0) {
    // The worker ended: its status says how.
    CloseRequests(worker);
    close(worker.results);
    int status = 0;
    while (waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
    }
    worker.pid = -1;
    const std::string message = EndedMessage(status);
    if (worker.busy) Lost(worker, message);
    return;
  }
  worker.buffer.append(chunk, static_cast<std::size_t>(got));
  // Even the length may come in pieces, so nothing is decoded until all 8 + size bytes are there.
  if (worker.buffer.size() < 8) return;
  std::uint64_t size = 0;
  for (int k = 0; k < 8; ++k) size |= std::uint64_t{static_cast<unsigned char>(worker.buffer[k])} << (8 * k);
  if (worker.buffer.size() - 8 < size) return;
  std::optional<SubmissionResult> result = DecodeResult(worker.buffer.substr(8, size));
  const std::size_t index = *worker.busy;
  worker.busy.reset();
  // A worker has one submission at a time, so no part of a next frame can be lost here.
  worker.buffer.clear();
  // A frame that cannot be decoded costs this submission its result, but the worker stays in use.
  arrived_[index] = result ? std::move(*result) : LostResult(submissions_[index], tests_, msg::kWorkerGarbled);
}

void Pool::CheckTimeouts() {
  const auto limit = std::chrono::duration<double>(limits_.timeout_seconds);
  for (Worker& worker : workers_) {
    if (!worker.busy || Clock::now() - worker.started < limit) continue;
    // Stop comes first: it ends the process and closes the pipes, and Lost then starts a new
    // worker in the same record.
    Stop(worker, true);
    std::string message;
    tirrel::append_printf(message, msg::kWorkerTimeout, limits_.timeout_seconds);
    Lost(worker, message);
  }
}

// The time until the first busy worker reaches its limit, in the form poll wants: -1 waits without
// end, 0 not at all.
int Pool::PollTimeoutMs() const {
  double wait = 1e9;
  const auto now = Clock::now();
  for (const Worker& worker : workers_) {
    if (!worker.busy) continue;
    const double left = limits_.timeout_seconds - std::chrono::duration<double>(now - worker.started).count();
    wait = std::min(wait, left);
  }
  if (wait > 1e8) return -1;
  // The cast rounds down, so 1 ms is added to keep poll from waking just before the limit: 0.5 s
  // left gives 501.
  return wait <= 0 ? 0 : static_cast<int>(wait * 1000) + 1;
}

bool Pool::Run(const Deliver& deliver, std::string& error) {
  // At least one worker, but no more than submissions: 0 jobs give 1, and 8 jobs for 3 submissions
  // give 3.
  const std::size_t count = std::min<std::size_t>(std::max(1u, limits_.jobs), submissions_.size());
  // The vector keeps this size from here on, so the pointers in `owners` stay valid while workers
  // are replaced.
  workers_.resize(count);
  for (Worker& worker : workers_) {
    if (!Start(worker, error)) return false;
  }
  // `delivered` is both the number of results handed over and the index of the next one due.
  for (std::size_t delivered = 0; delivered < submissions_.size();) {
    if (!restart_error_.empty()) {
      error = restart_error_;
      return false;
    }
    for (Worker& worker : workers_) Assign(worker);
    std::vector<pollfd> waits;
    std::vector<Worker*> owners;
    for (Worker& worker : workers_) {
      if (!worker.busy) continue;
      waits.push_back(pollfd{worker.results, POLLIN, 0});
      owners.push_back(&worker);
    }
    if (!waits.empty() && poll(waits.data(), waits.size(), PollTimeoutMs()) > 0) {
      for (std::size_t k = 0; k < waits.size(); ++k) {
        // Any event counts, not just POLLIN: a hang-up must reach Collect too, which then finds
        // the end of the pipe.
        if (waits[k].revents != 0) Collect(*owners[k]);
      }
    }
    // Runs after a poll that failed or timed out as well, and after Collect, so a result completed
    // in this round still counts.
    CheckTimeouts();
    // If 0 and 2 have arrived, only 0 goes out; 2 waits until 1 is there, and then both follow in
    // one go.
    for (auto found = arrived_.find(delivered); found != arrived_.end(); found = arrived_.find(delivered)) {
      if (!deliver(found->second, delivered)) return false;
      arrived_.erase(found);
      ++delivered;
    }
  }
  return true;
}

}  // namespace

void BoundMemory(const WorkerLimits& limits) {
  // A bound of zero or less means none.
  if (!kMayBoundMemory || limits.memory_megabytes <= 0) return;
  const rlim_t bytes = static_cast<rlim_t>(limits.memory_megabytes) << 20;
  // Soft and hard limit alike, so an unprivileged process cannot raise it again.
  const rlimit bound{bytes, bytes};
  setrlimit(RLIMIT_AS, &bound);
}

// Stands in for a result that never came: every test of the file is listed as an internal error
// with its points and the same message.
SubmissionResult LostResult(const std::string& name, const TestsFile& tests, const std::string& message) {
  SubmissionResult result;
  result.name = name;
  result.message = message;
  for (const TestCase& test : tests.tests) {
    TestResult one;
    one.outcome = Outcome::kInternalError;
    one.points = test.points;
    one.message = message;
    result.tests.push_back(one);
  }
  return result;
}

std::string EndedMessage(int status) {
  std::string message;
  if (WIFSIGNALED(status)) {
    tirrel::append_printf(message, msg::kWorkerSignal, WTERMSIG(status));
  } else {
    // -1 stands for a status that is neither a signal nor a normal exit.
    tirrel::append_printf(message, msg::kWorkerExit, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  return message;
}

bool GradeInWorkers(const std::vector<std::string>& submissions, const TestsFile& tests,
                    const WorkerLimits& limits, const Deliver& deliver, std::string& error) {
  if (submissions.empty()) return true;
  // Leaving this function destroys the pool, which waits for its remaining workers, also when Run
  // fails.
  Pool pool(submissions, tests, limits);
  return pool.Run(deliver, error);
}

}  // namespace grader
