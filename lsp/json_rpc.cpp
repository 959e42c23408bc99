/*
 * Cuts a byte stream into messages by their Content-Length headers, and frames outgoing ones the
 * same way. Feed appends bytes; Next works through the stages for header, body and skipping, and
 * has to be called until it returns kNeedMore, or whole messages stay behind. Unread bytes begin
 * at start_, and an oversized message is skipped as it arrives instead of being gathered whole.
 */
#include "json_rpc.h"

#include <strings.h>

#include <algorithm>

namespace lsp {

void MessageReader::Feed(const char* data, std::size_t size) {
  // Erasing only when at least half is used up keeps the moving cheap: with 100 of 150 bytes read,
  // 50 are moved to drop 100.
  if (start_ > 0 && start_ >= buffer_.size() / 2) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  buffer_.append(data, size);
}

MessageReader::Status MessageReader::ReadHeader(std::string* detail) {
  std::size_t end = buffer_.find("\r\n\r\n", start_);
  if (end == std::string::npos) {
    if (buffer_.size() - start_ <= kMaxHeaderBytes) return Status::kNeedMore;
    // Keep three bytes: the end of the header may straddle two reads.
    start_ = buffer_.size() - 3;
    stage_ = Stage::kSkipHeader;
    return Status::kHeaderTooLong;
  }
  if (end - start_ > kMaxHeaderBytes) {
    start_ = end + 4;
    return Status::kHeaderTooLong;
  }
  const std::string header = buffer_.substr(start_, end - start_);
  start_ = end + 4;
  bool found = false;
  std::string length_text;
  for (std::size_t line = 0; line <= header.size();) {
    std::size_t next = header.find("\r\n", line);
    if (next == std::string::npos) next = header.size();
    std::string field = header.substr(line, next - line);
    line = next + 2;
    std::size_t colon = field.find(':');
    if (colon == std::string::npos) continue;
    // The name must fill exactly the 14 characters before the colon, in upper or lower case; if
    // the field occurs twice, the last one decides.
    if (colon == 14 && strncasecmp(field.c_str(), "Content-Length", 14) == 0) {
      std::size_t first = field.find_first_not_of(' ', colon + 1);
      length_text = first == std::string::npos ? "" : field.substr(first);
      while (!length_text.empty() && length_text.back() == ' ') length_text.pop_back();
      found = !length_text.empty() && length_text.size() <= 20 &&
              std::all_of(length_text.begin(), length_text.end(), [](char c) { return c >= '0' && c <= '9'; });
    }
  }
  if (!found) return Status::kNoContentLength;
  // Nineteen digits fit in 64 bits; twenty may not, and stoull would then throw, so such a length
  // counts as the largest value.
  unsigned long long length = length_text.size() > 19 ? ~0ull : std::stoull(length_text);
  if (length > kMaxContentBytes) {
    *detail = length_text;
    skip_left_ = length > (~0ull >> 1) ? (~0ull >> 1) : static_cast<std::size_t>(length);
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
        Status status = ReadHeader(detail);
        // kNeedMore with the stage changed means the header was complete, so the body may already
        // be in the buffer.
        if (status != Status::kNeedMore || stage_ == Stage::kHeader) return status;
        break;
      }
      case Stage::kSkipHeader: {
        std::size_t end = buffer_.find("\r\n\r\n", start_);
        if (end == std::string::npos) {
          if (buffer_.size() - start_ > 3) start_ = buffer_.size() - 3;
          return Status::kNeedMore;
        }
        // The content that followed is of unknown length: read on as headers.
        start_ = end + 4;
        stage_ = Stage::kHeader;
        break;
      }
      case Stage::kBody:
        if (buffer_.size() - start_ < content_length_) return Status::kNeedMore;
        body->assign(buffer_, start_, content_length_);
        start_ += content_length_;
        stage_ = Stage::kHeader;
        return Status::kMessage;
      case Stage::kSkipBody: {
        std::size_t available = buffer_.size() - start_;
        std::size_t taken = std::min(available, skip_left_);
        start_ += taken;
        skip_left_ -= taken;
        if (skip_left_ > 0) return Status::kNeedMore;
        stage_ = Stage::kHeader;
        break;
      }
    }
  }
}

std::string FrameMessage(const std::string& body) {
  // The length counts bytes, not characters: a body of one "é" in UTF-8 is announced as 2.
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace lsp
