/*
 * Cuts a byte stream into messages framed by a Content-Length header, and builds such headers.
 * Feed appends bytes, and Next is called until it returns kNeedMore, going from header to body, or
 * through skipping and resynchronising after a bad header. The stage and the read position start_
 * persist between calls, so a message may arrive in pieces of any size.
 */
#include "json_rpc.h"

#include <strings.h>

#include <algorithm>

namespace lsp {

namespace {

constexpr char kLengthField[] = "Content-Length:";
// 15: the colon counts, the terminating zero does not.
constexpr std::size_t kLengthFieldSize = sizeof kLengthField - 1;
// A buffer this much larger than what it holds is given back.
constexpr std::size_t kKeptRoom = std::size_t{1} << 20;

bool ReadLength(const std::string& field, std::size_t colon, std::string* digits) {
  std::size_t first = field.find_first_not_of(' ', colon + 1);
  *digits = first == std::string::npos ? "" : field.substr(first);
  while (!digits->empty() && digits->back() == ' ') digits->pop_back();
  // Up to 20 digits pass here, so that a huge length is reported as too long and not as missing.
  return !digits->empty() && digits->size() <= 20 &&
         std::all_of(digits->begin(), digits->end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void MessageReader::Feed(const char* data, std::size_t size) {
  // Read bytes are dropped only once they make up half the buffer, so an erase never moves more
  // bytes than it frees.
  if (start_ > 0 && start_ >= buffer_.size() / 2) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  buffer_.append(data, size);
}

void MessageReader::GiveBackRoom() {
  if (start_ < buffer_.size() || buffer_.capacity() < kKeptRoom) return;
  buffer_.clear();
  buffer_.shrink_to_fit();
  start_ = 0;
}

// Looks for the length field where a header can start: at a line's start
// or right after the end of a JSON text (a body is sent without a line end
// after it). What may still become the field is kept.
bool MessageReader::Resync() {
  for (std::size_t at = start_; at < buffer_.size(); ++at) {
    // The byte ahead of start_ may already be gone from the buffer, so before_ remembers it.
    const char before = at == start_ ? before_ : buffer_[at - 1];
    if (before != '\n' && before != '}' && before != ']') continue;
    // At the buffer's end a part of the field is enough: "Conte" matches, start_ stays on it, and
    // the search resumes there after the next Feed.
    const std::size_t n = std::min(kLengthFieldSize, buffer_.size() - at);
    if (strncasecmp(buffer_.c_str() + at, kLengthField, n) != 0) continue;
    if (at > start_) before_ = buffer_[at - 1];
    start_ = at;
    if (n < kLengthFieldSize) return false;
    stage_ = Stage::kHeader;
    return true;
  }
  if (start_ < buffer_.size()) before_ = buffer_.back();
  start_ = buffer_.size();
  return false;
}

MessageReader::Status MessageReader::ReadHeader(std::string* detail) {
  std::size_t end = buffer_.find("\r\n\r\n", start_);
  if (end == std::string::npos ? buffer_.size() - start_ > kMaxHeaderBytes : end - start_ > kMaxHeaderBytes) {
    // The next message may start inside what looked like this header.
    before_ = buffer_[start_];
    // One byte on, the same header start cannot match again and be reported twice.
    ++start_;
    stage_ = Stage::kResync;
    return Status::kHeaderTooLong;
  }
  if (end == std::string::npos) return Status::kNeedMore;
  const std::size_t header_start = start_;
  start_ = end + 4;
  bool found = false;
  std::string length_text;
  for (std::size_t line = header_start; line < end;) {
    std::size_t next = std::min(buffer_.find("\r\n", line), end);
    const std::string field = buffer_.substr(line, next - line);
    line = next + 2;
    std::size_t colon = field.find(':');
    // The name matches in any case, but the colon must follow it directly. With several such
    // fields the last one decides.
    if (colon == kLengthFieldSize - 1 && strncasecmp(field.c_str(), kLengthField, kLengthFieldSize) == 0)
      found = ReadLength(field, colon, &length_text);
  }
  if (!found) {
    // The body that may follow is of unknown length: it is passed over.
    before_ = '\n';
    // The remembered line end lets a header that follows at once be recognised.
    stage_ = Stage::kResync;
    return Status::kNoContentLength;
  }
  // Any 19 digits fit into 64 bits, but 20 may not, and stoull would throw; they become the
  // largest value and fail the limit below.
  unsigned long long length = length_text.size() > 19 ? ~0ull : std::stoull(length_text);
  if (length > kMaxContentBytes) {
    *detail = length_text;
    constexpr std::size_t kMostSkipped = ~std::size_t{0} >> 1;
    skip_left_ = length > kMostSkipped ? kMostSkipped : static_cast<std::size_t>(length);
    stage_ = Stage::kSkipBody;
    // Reported before the body has arrived; later calls pass over its bytes as they come.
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
        // kNeedMore with the stage changed means the header was complete, so the loop goes on to
        // the body that may already be buffered.
        if (status != Status::kNeedMore || stage_ == Stage::kHeader) return status;
        break;
      }
      case Stage::kResync:
        if (!Resync()) return Status::kNeedMore;
        break;
      case Stage::kBody:
        if (buffer_.size() - start_ < content_length_) return Status::kNeedMore;
        body->assign(buffer_, start_, content_length_);
        start_ += content_length_;
        stage_ = Stage::kHeader;
        GiveBackRoom();
        return Status::kMessage;
      case Stage::kSkipBody: {
        std::size_t taken = std::min(buffer_.size() - start_, skip_left_);
        start_ += taken;
        skip_left_ -= taken;
        if (skip_left_ > 0) return Status::kNeedMore;
        stage_ = Stage::kHeader;
        break;
      }
    }
  }
}

// Scans without parsing, and stops at the first bracket too deep: with limit 2, "[[[" returns true
// at the third. Brackets inside strings do not count.
bool NestedDeeperThan(const std::string& json, int limit) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (in_string) {
      // The escaped character is skipped, so \" does not end the string.
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

std::string FrameHeader(std::size_t body_size) {
  return "Content-Length: " + std::to_string(body_size) + "\r\n\r\n";
}

std::string FrameMessage(const std::string& body) { return FrameHeader(body.size()) + body; }

}  // namespace lsp
