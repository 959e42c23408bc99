/*
 * Moves bytes between two descriptors and the server. Serve polls the input and feeds what it
 * reads to a MessageReader; Drain hands each whole message to the server, whose answers go out
 * through a callback. Work the server has scheduled runs between reads, once no input is waiting.
 * A failed write or poll ends the loop with status 1.
 */
#include "event_loop.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "json_rpc.h"
#include "lsp_texts.h"
#include "server.h"

namespace lsp {

namespace {

// A pipe may take only part of the bytes, so the rest is offered again until all are out. An
// interrupted write is repeated; another failure ends the attempt.
bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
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
    // Messages left in the reader after the exit are not handled.
    if (server.Exited()) return;
  }
}

}  // namespace

int Serve(int input_fd, int output_fd) {
  // Writing to a closed pipe would otherwise kill the process; now write fails and WriteAll
  // reports it.
  signal(SIGPIPE, SIG_IGN);
  bool output_closed = false;
  Server server([&](const std::string& body) {
    if (!output_closed && !WriteAll(output_fd, FrameMessage(body))) output_closed = true;
  });
  MessageReader reader;
  std::string chunk(1 << 16, '\0');
  for (;;) {
    int timeout = server.MillisecondsUntilWork();
    pollfd wait{input_fd, POLLIN, 0};
    int ready = poll(&wait, 1, timeout);
    if (ready < 0 && errno != EINTR) return 1;
    if (ready > 0) {
      ssize_t n = read(input_fd, &chunk[0], chunk.size());
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return server.ExitStatus() == 0 ? 0 : 1;  // the client has gone
      reader.Feed(chunk.data(), static_cast<std::size_t>(n));
      Drain(reader, server);
      if (server.Exited()) return server.ExitStatus();
      // More input waiting is read first: a burst of changes makes one assembly.
      pollfd more{input_fd, POLLIN, 0};
      if (poll(&more, 1, 0) > 0) continue;
    }
    // Asked again because time has passed since the timeout was computed, and a signal can end the
    // poll early.
    if (server.MillisecondsUntilWork() == 0) server.DoDueWork();
    if (output_closed) return 1;
  }
}

void ServeBytesForFuzzing(const std::uint8_t* data, std::size_t size) {
  Server server([](const std::string&) {});
  MessageReader reader;
  // Fed in pieces, as a pipe delivers them.
  for (std::size_t at = 0; at < size && !server.Exited(); at += 4096) {
    std::size_t n = size - at < 4096 ? size - at : 4096;
    reader.Feed(reinterpret_cast<const char*>(data) + at, n);
    Drain(reader, server);
  }
}

}  // namespace lsp
