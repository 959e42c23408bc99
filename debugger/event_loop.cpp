/*
 * Moves bytes from an input descriptor through a MessageReader into an Adapter and writes the
 * adapter's framed messages to an output descriptor. One loop alternates between reading and
 * running: input at hand is handled before the next slice of a run. The adapter's callback and the
 * loop share output_closed, so a failed write stops further writes at once and ends the loop at
 * its next test.
 */
#include "event_loop.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "adapter.h"
#include "dap_texts.h"
#include "framing.h"

namespace dap {
namespace {

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take only part of the bytes; the rest is offered again from `done` on.
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Hands every whole message in the reader to the adapter.
void Drain(MessageReader& reader, Adapter& adapter) {
  std::string body, detail;
  // Tested before each message: once the adapter has finished, the rest of the chunk is left
  // unread.
  while (!adapter.Finished()) {
    switch (reader.Next(&body, &detail)) {
      case MessageReader::Status::kNeedMore: return;
      case MessageReader::Status::kMessage: adapter.HandleMessage(body); break;
      case MessageReader::Status::kHeaderTooLong: adapter.HandleUnreadable(texts::kHeaderTooLong); break;
      case MessageReader::Status::kNoContentLength: adapter.HandleUnreadable(texts::kNoContentLength); break;
      case MessageReader::Status::kContentTooLong:
        adapter.HandleUnreadable(Text(texts::kContentTooLong, detail.c_str()));
        break;
    }
  }
}

}  // namespace

int Serve(int input_fd, int output_fd) {
  // Without this, writing to a closed pipe would kill the process; now write fails with EPIPE and
  // WriteAll returns false. The setting holds for the whole process.
  signal(SIGPIPE, SIG_IGN);
  bool output_closed = false;
  Adapter adapter([&](const std::string& body) {
    if (!output_closed && !WriteAll(output_fd, FrameMessage(body))) output_closed = true;
  });
  MessageReader reader;
  std::string chunk(1 << 16, '\0');
  bool input_open = true;
  while (!adapter.Finished() && !output_closed) {
    pollfd wait{input_fd, POLLIN, 0};
    // During a run the timeout is 0, a mere look at the input; otherwise -1 sleeps until something
    // comes, so idling costs no processor time.
    const int ready = input_open ? poll(&wait, 1, adapter.Running() ? 0 : -1) : 0;
    // A poll broken off by a signal falls through: a run gets its slice, then the loop polls
    // again.
    if (ready < 0 && errno != EINTR) return 1;
    if (ready > 0) {
      const ssize_t n = read(input_fd, &chunk[0], chunk.size());
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      // 0 is the end of the input. poll also wakes for a hang-up, though only POLLIN is asked for.
      if (n <= 0) {
        input_open = false;  // the client has gone: nobody waits for the run
        break;
      }
      reader.Feed(chunk.data(), static_cast<std::size_t>(n));
      Drain(reader, adapter);
      continue;
    }
    if (adapter.Running()) adapter.RunSlice();
  }
  return output_closed ? 1 : 0;
}

void ServeBytesForFuzzing(const std::uint8_t* data, std::size_t size) {
  Adapter adapter([](const std::string&) {});
  MessageReader reader;
  // Fed in pieces as a pipe delivers them; a run gets a few slices only.
  for (std::size_t at = 0; at < size && !adapter.Finished(); at += 4096) {
    const std::size_t n = size - at < 4096 ? size - at : 4096;
    reader.Feed(reinterpret_cast<const char*>(data) + at, n);
    Drain(reader, adapter);
    // At most four slices follow each piece of 4096 bytes, so a program that loops for ever cannot
    // hold up the target.
    for (int slice = 0; slice < 4 && adapter.Running(); ++slice) adapter.RunSlice();
  }
}

}  // namespace dap
