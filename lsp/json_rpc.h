// The framing of the protocol's messages on a byte stream: a header of
// "Name: value" lines with a Content-Length, an empty line, the body. The
// reader keeps at most a bounded header and refuses a body beyond a bound
// without taking memory for it; after a header it cannot use, it reads on
// from the next "Content-Length:" that starts a line or follows the end of
// a JSON text.
#pragma once

#include <cstddef>
#include <string>

namespace lsp {

constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
constexpr std::size_t kMaxContentBytes = std::size_t{256} << 20;
/// Arrays and objects inside each other that a message may hold.
constexpr int kMaxNesting = 64;

class MessageReader {
 public:
  enum class Status {
    kNeedMore,         ///< no whole message yet
    kMessage,          ///< `body` holds one
    kHeaderTooLong,    ///< a header beyond the bound, skipped
    kNoContentLength,  ///< a header without a usable Content-Length
    kContentTooLong,   ///< a body beyond the bound, skipped; `detail` has its length
  };
  void Feed(const char* data, std::size_t size);
  Status Next(std::string* body, std::string* detail);

 private:
  enum class Stage { kHeader, kResync, kBody, kSkipBody };
  Status ReadHeader(std::string* detail);
  bool Resync();
  void GiveBackRoom();
  std::string buffer_;
  std::size_t start_ = 0;  // what is before it has been used
  Stage stage_ = Stage::kHeader;
  std::size_t content_length_ = 0;
  std::size_t skip_left_ = 0;
  char before_ = '\n';  // in resync: the byte before `start_`
};

/// Whether a JSON text holds arrays and objects more than `limit` deep
/// (brackets inside strings do not count). Reads it without copying.
bool NestedDeeperThan(const std::string& json, int limit);

/// The header of a message of `body_size` bytes; the body follows it.
std::string FrameHeader(std::size_t body_size);
/// The message with its header.
std::string FrameMessage(const std::string& body);

}  // namespace lsp
