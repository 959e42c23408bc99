// The framing of the protocol's messages on a byte stream: a header of
// "Name: value" lines with a Content-Length, an empty line, the body. The
// reader keeps at most a bounded header and refuses a body beyond a bound
// without taking memory for it.
#pragma once

#include <cstddef>
#include <string>

namespace lsp {

constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
constexpr std::size_t kMaxContentBytes = std::size_t{256} << 20;

class MessageReader {
 public:
  enum class Status {
    kNeedMore,         ///< no whole message yet
    kMessage,          ///< `body` holds one
    kHeaderTooLong,    ///< a header beyond the bound, skipped to its end
    kNoContentLength,  ///< a header without a usable Content-Length
    kContentTooLong,   ///< a body beyond the bound, skipped; `detail` has its length
  };
  void Feed(const char* data, std::size_t size);
  Status Next(std::string* body, std::string* detail);

 private:
  enum class Stage { kHeader, kSkipHeader, kBody, kSkipBody };
  Status ReadHeader(std::string* detail);
  std::string buffer_;
  std::size_t start_ = 0;  // what is before it has been used
  Stage stage_ = Stage::kHeader;
  std::size_t content_length_ = 0;
  std::size_t skip_left_ = 0;
};

/// The message with its header.
std::string FrameMessage(const std::string& body);

}  // namespace lsp
