#include "event_loop.h"

#include <poll.h>
#include <signal.h>
#include <sys/uio.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cerrno>
#include <string>

#include "json_rpc.h"
#include "lsp_texts.h"
#include "server.h"

namespace lsp {

namespace {

// An answer this large gives its memory back to the system once written.
[[maybe_unused]] constexpr std::size_t kLargeAnswer = std::size_t{1} << 20;
// Messages read before the queue is carried out even while more input waits.
constexpr int kMaxQueuedBursts = 64;

bool WriteAll(int fd, const std::string* pieces[], int count) {
  iovec parts[4];
  int used = 0;
  for (int i = 0; i < count; ++i)
    if (!pieces[i]->empty()) parts[used++] = iovec{const_cast<char*>(pieces[i]->data()), pieces[i]->size()};
  for (int first = 0; first < used;) {
    ssize_t n = writev(fd, parts + first, used - first);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    for (std::size_t left = static_cast<std::size_t>(n); left > 0 && first < used;) {
      std::size_t taken = std::min(left, parts[first].iov_len);
      parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + taken;
      parts[first].iov_len -= taken;
      left -= taken;
      if (parts[first].iov_len == 0) ++first;
    }
  }
  return true;
}

void GiveMemoryBack(std::size_t answer_size) {
#if defined(__GLIBC__)
  if (answer_size >= kLargeAnswer) malloc_trim(0);
#else
  (void)answer_size;
#endif
}

// Hands every whole message in the reader to the server.
void Drain(MessageReader& reader, Server& server) {
  std::string body, detail;
  for (;;) {
    switch (reader.Next(&body, &detail)) {
      case MessageReader::Status::kNeedMore: return;
      case MessageReader::Status::kMessage: server.HandleMessage(body); break;
      case MessageReader::Status::kHeaderTooLong:
        server.HandleFramingError(kInvalidRequestCode, texts::kHeaderTooLong);
        break;
      case MessageReader::Status::kNoContentLength:
        server.HandleFramingError(kParseErrorCode, texts::kNoContentLength);
        break;
      case MessageReader::Status::kContentTooLong: {
        std::string text = texts::kContentTooLong;
        text.replace(text.find("%s"), 2, detail);
        server.HandleFramingError(kInvalidRequestCode, text);
        break;
      }
    }
  }
}

}  // namespace

int Serve(int input_fd, int output_fd) {
  signal(SIGPIPE, SIG_IGN);
  bool output_closed = false;
  Server server([&](const std::string& head, const std::string& middle, const std::string& tail) {
    const std::string header = FrameHeader(head.size() + middle.size() + tail.size());
    const std::string* pieces[] = {&header, &head, &middle, &tail};
    if (!output_closed && !WriteAll(output_fd, pieces, 4)) output_closed = true;
    GiveMemoryBack(middle.size());
  });
  MessageReader reader;
  std::string chunk(1 << 16, '\0');
  int bursts = 0;
#if defined(__GLIBC__)
  // One heap for both threads: what an assembly gives back serves the answers.
  mallopt(M_ARENA_MAX, 1);
#endif
  server.AssembleInBackground();
  for (;;) {
    int timeout = server.HasQueued() ? 0 : server.MillisecondsUntilWork();
    pollfd wait[2] = {{input_fd, POLLIN, 0}, {server.AssemblyReadyFd(), POLLIN, 0}};
    int ready = poll(wait, wait[1].fd >= 0 ? 2 : 1, timeout);
    if (ready < 0 && errno != EINTR) return 1;
    if (ready > 0 && wait[1].revents) server.DoDueWork();  // an assembly ended: publish it
    if (ready > 0 && wait[0].revents) {
      ssize_t n = read(input_fd, &chunk[0], chunk.size());
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {  // the client has gone: what it sent before is still carried out
        server.RunQueued();
        return server.Exited() ? server.ExitStatus() : 1;
      }
      reader.Feed(chunk.data(), static_cast<std::size_t>(n));
      Drain(reader, server);
      // More input waiting is read first: a cancellation may be in it, and
      // a burst of changes makes one assembly.
      pollfd more{input_fd, POLLIN, 0};
      if (++bursts < kMaxQueuedBursts && poll(&more, 1, 0) > 0) continue;
    }
    bursts = 0;
    server.RunQueued();
    if (server.Exited()) return server.ExitStatus();
    if (server.MillisecondsUntilWork() == 0) server.DoDueWork();
    if (output_closed) return 1;
  }
}

void ServeBytesForFuzzing(const std::uint8_t* data, std::size_t size) {
  Server server([](const std::string&, const std::string&, const std::string&) {});
  MessageReader reader;
  // Fed in pieces, as a pipe delivers them.
  for (std::size_t at = 0; at < size && !server.Exited(); at += 4096) {
    std::size_t n = size - at < 4096 ? size - at : 4096;
    reader.Feed(reinterpret_cast<const char*>(data) + at, n);
    Drain(reader, server);
    server.RunQueued();
  }
}

}  // namespace lsp
