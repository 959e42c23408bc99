/*
 * Cuts a byte stream into messages, however the bytes were split on arrival. Feed appends to
 * buffer_, and Next steps through the stages from start_ on until it has a message or a problem to
 * report, or runs out of bytes. One chunk may hold several messages, so the caller repeats Next
 * until it returns kNeedMore and only then feeds again. FrameMessage does the opposite for output.
 */
#include "framing.h"

#include <strings.h>

#include <algorithm>

namespace dap {
namespace {

constexpr char kHeaderEnd[] = "\r\n\r\n";
constexpr std::size_t kHeaderEndBytes = 4;
constexpr char kLengthField[] = "content-length:";
constexpr std::size_t kLengthFieldBytes = sizeof kLengthField - 1;
// More digits than any length below the bound has.
constexpr std::size_t kMaxLengthDigits = 12;

}  // namespace

void MessageReader::Feed(const char* data, std::size_t size) {
  // Used bytes go only when they are at least half of the buffer. Each erase then moves no more
  // bytes than it drops, so many small messages in one buffer do not cause a move each.
  if (start_ > 0 && start_ >= buffer_.size() / 2) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  buffer_.append(data, size);
}

bool MessageReader::FindHeaderEnd(std::size_t* end) const {
  *end = buffer_.find(kHeaderEnd, start_);
  return *end != std::string::npos;
}

bool ParseContentLength(const std::string& header, unsigned long long* length) {
  bool found = false;
  std::size_t line = 0;
  // `header` comes without its closing CR LF, so the last line ends at header.size(). For
  // "Content-Length: 5", 17 characters long, `next` is 17 and `line` becomes 19, which ends the
  // loop.
  while (line <= header.size()) {
    std::size_t next = header.find("\r\n", line);
    if (next == std::string::npos) next = header.size();
    const std::string field = header.substr(line, next - line);
    line = next + 2;
    if (field.size() < kLengthFieldBytes || strncasecmp(field.c_str(), kLengthField, kLengthFieldBytes) != 0)
      continue;
    std::string digits = field.substr(kLengthFieldBytes);
    // With nothing but blanks find_first_not_of gives npos, which erases the whole string; the
    // test for empty digits then refuses it.
    digits.erase(0, digits.find_first_not_of(' '));
    while (!digits.empty() && digits.back() == ' ') digits.pop_back();
    // The bound on the digits also keeps std::stoull from throwing: 12 digits fit in an unsigned
    // long long.
    if (digits.empty() || digits.size() > kMaxLengthDigits ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    *length = std::stoull(digits);
    // The scan goes on, so a later length field replaces this value, and a malformed one still
    // refuses the header.
    found = true;
  }
  return found;
}

// kNeedMore has two meanings here: with the stage still kHeader, bytes are missing; with kBody,
// the header is done and Next goes on to the body.
MessageReader::Status MessageReader::ReadHeader(std::string* detail) {
  std::size_t end = 0;
  if (!FindHeaderEnd(&end)) {
    if (buffer_.size() - start_ <= kMaxHeaderBytes) return Status::kNeedMore;
    // The end of the header may straddle two reads: keep three bytes.
    start_ = buffer_.size() - (kHeaderEndBytes - 1);
    stage_ = Stage::kSkipHeader;
    return Status::kHeaderTooLong;
  }
  const std::string header = buffer_.substr(start_, end - start_);
  start_ = end + kHeaderEndBytes;
  // The end of this long header is already in the buffer and start_ is past it, so no skip stage
  // is needed.
  if (header.size() > kMaxHeaderBytes) return Status::kHeaderTooLong;
  unsigned long long length = 0;
  if (!ParseContentLength(header, &length)) return Status::kNoContentLength;
  if (length > kMaxContentBytes) {
    *detail = std::to_string(length);
    // Only the count is kept: the body's bytes are passed over as they arrive and are not
    // gathered.
    skip_left_ = length;
    stage_ = Stage::kSkipBody;
    return Status::kContentTooLong;
  }
  content_length_ = static_cast<std::size_t>(length);
  stage_ = Stage::kBody;
  return Status::kNeedMore;
}

MessageReader::Status MessageReader::Next(std::string* body, std::string* detail) {
  for (;;) {
    switch (stage_) {
      case Stage::kHeader: {
        const Status status = ReadHeader(detail);
        if (status != Status::kNeedMore || stage_ == Stage::kHeader) return status;
        break;
      }
      case Stage::kSkipHeader: {
        std::size_t end = 0;
        if (!FindHeaderEnd(&end)) {
          // The last three bytes may be the "\r\n\r" of an end whose "\n" is still to come.
          if (buffer_.size() - start_ >= kHeaderEndBytes) start_ = buffer_.size() - (kHeaderEndBytes - 1);
          return Status::kNeedMore;
        }
        // What follows has no known length: it is read as a header again.
        start_ = end + kHeaderEndBytes;
        stage_ = Stage::kHeader;
        break;
      }
      case Stage::kBody:
        // A length of 0 passes at once and yields an empty body.
        if (buffer_.size() - start_ < content_length_) return Status::kNeedMore;
        body->assign(buffer_, start_, content_length_);
        start_ += content_length_;
        stage_ = Stage::kHeader;
        return Status::kMessage;
      case Stage::kSkipBody: {
        const std::size_t taken =
            static_cast<std::size_t>(std::min<unsigned long long>(buffer_.size() - start_, skip_left_));
        start_ += taken;
        skip_left_ -= taken;
        // When the skip is complete, the loop goes on with the next header in the same call.
        if (skip_left_ > 0) return Status::kNeedMore;
        stage_ = Stage::kHeader;
        break;
      }
    }
  }
}

// The length counts bytes, not characters, so UTF-8 text needs no conversion.
std::string FrameMessage(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace dap
