// The framing of Debug Adapter Protocol messages on a byte stream: header
// lines ending in CR LF with a Content-Length, an empty line, the body.
// The reader keeps at most a bounded header and skips a body beyond a
// bound without taking memory for it.
#pragma once

#include <cstddef>
#include <string>

namespace dap {

inline constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
inline constexpr std::size_t kMaxContentBytes = std::size_t{64} << 20;

class MessageReader {
 public:
  enum class Status {
    kNeedMore,         ///< no whole message yet
    kMessage,          ///< `body` holds one
    kHeaderTooLong,    ///< a header beyond the bound, skipped to its end
    kNoContentLength,  ///< a header without a usable Content-Length
    kContentTooLong,   ///< a body beyond the bound, being skipped; `detail` has its length
  };
  void Feed(const char* data, std::size_t size);
  Status Next(std::string* body, std::string* detail);

 private:
  enum class Stage { kHeader, kSkipHeader, kBody, kSkipBody };
  Status ReadHeader(std::string* detail);
  bool FindHeaderEnd(std::size_t* end) const;
  std::string buffer_;
  std::size_t start_ = 0;  // the bytes before it are used
  Stage stage_ = Stage::kHeader;
  std::size_t content_length_ = 0;
  unsigned long long skip_left_ = 0;
};

/// The body with its header.
std::string FrameMessage(const std::string& body);

/// The value of a Content-Length line's text, or false when it is none.
bool ParseContentLength(const std::string& header, unsigned long long* length);

}  // namespace dap
