// A stream that writes into memory, for the outputs and messages of an
// assembly in the library.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace morwen {

class MemoryStream {
 public:
  MemoryStream() : stream_(open_memstream(&bytes_, &size_)) {}
  ~MemoryStream() {
    Close();
    std::free(bytes_);
  }
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  explicit operator bool() const { return stream_ != nullptr; }
  std::FILE* Stream() const { return stream_; }

  /// Everything written, up to the stream's position; the stream is closed.
  std::string Take() {
    Close();
    std::string text = bytes_ ? std::string(bytes_, size_) : std::string();
    std::free(bytes_);
    bytes_ = nullptr;
    size_ = 0;
    return text;
  }

 private:
  void Close() {
    if (stream_) std::fclose(stream_);
    stream_ = nullptr;
  }

  char* bytes_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* stream_;
};

}  // namespace morwen
