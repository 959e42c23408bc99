/*
 * Turns a submission's result into one run of bytes and back. A number takes eight bytes, a text
 * is its length and then its bytes, and a list is its count and then its entries. No field carries
 * a tag, so encoder and decoder must go through the fields in the same order. Decoding gives up at
 * the first field that does not fit the bytes left.
 */
#include "wire.h"

#include <cstdint>

namespace grader {
namespace {

class Writer {
 public:
  void Number(std::uint64_t value) {
    // Lowest byte first, by shifts, so the host's byte order does not matter: 258 becomes 2, 1 and
    // six zero bytes.
    for (int k = 0; k < 8; ++k) bytes_ += static_cast<char>((value >> (8 * k)) & 0xFF);
  }
  void Text(const std::string& text) {
    Number(text.size());
    bytes_ += text;
  }
  std::string Take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

class Reader {
 public:
  explicit Reader(const std::string& bytes) : bytes_(bytes) {}
  bool Number(std::uint64_t& value) {
    // at_ never passes the end, so this difference cannot wrap.
    if (bytes_.size() - at_ < 8) return false;
    value = 0;
    for (int k = 0; k < 8; ++k) value |= std::uint64_t{static_cast<unsigned char>(bytes_[at_ + k])} << (8 * k);
    at_ += 8;
    return true;
  }
  template <typename T>
  bool Signed(T& value) {
    std::uint64_t raw = 0;
    if (!Number(raw)) return false;
    // A negative number was written as its 64-bit two's complement: -1 arrives as eight 0xFF bytes
    // and becomes -1 again here.
    value = static_cast<T>(static_cast<std::int64_t>(raw));
    return true;
  }
  bool Text(std::string& text) {
    std::uint64_t size = 0;
    // The length is held against the bytes left before anything is copied; comparing at_ + size
    // with the end could overflow.
    if (!Number(size) || bytes_.size() - at_ < size) return false;
    text.assign(bytes_, at_, size);
    at_ += size;
    return true;
  }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  // Only a reference: the bytes must outlive the reader.
  const std::string& bytes_;
  std::size_t at_ = 0;
};

void WriteTest(Writer& out, const TestResult& test) {
  out.Number(static_cast<std::uint64_t>(test.outcome));
  out.Number(static_cast<std::uint64_t>(test.points));
  out.Number(static_cast<std::uint64_t>(test.score));
  out.Text(test.message);
  out.Text(test.run_json);
  out.Number(test.expects.size());
  for (const tirrel::ExpectOutcome& expect : test.expects) {
    out.Text(expect.what);
    out.Number(expect.want);
    out.Number(expect.got);
    out.Number(expect.ok ? 1 : 0);
  }
}

bool ReadTest(Reader& in, TestResult& test) {
  std::uint64_t outcome = 0, count = 0;
  // Checked before the cast; an outcome numbered above kInternalError would be refused until this
  // bound is moved.
  if (!in.Number(outcome) || outcome > static_cast<std::uint64_t>(Outcome::kInternalError)) return false;
  test.outcome = static_cast<Outcome>(outcome);
  if (!in.Signed(test.points) || !in.Signed(test.score) || !in.Text(test.message) || !in.Text(test.run_json) ||
      !in.Number(count)) {
    return false;
  }
  for (std::uint64_t k = 0; k < count; ++k) {
    tirrel::ExpectOutcome expect{};
    std::uint64_t want = 0, got = 0, ok = 0;
    if (!in.Text(expect.what) || !in.Number(want) || !in.Number(got) || !in.Number(ok)) return false;
    expect.want = static_cast<tirrel::Word>(want);
    expect.got = static_cast<tirrel::Word>(got);
    expect.ok = ok != 0;
    test.expects.push_back(expect);
  }
  return true;
}

}  // namespace

std::string EncodeResult(const SubmissionResult& result) {
  Writer out;
  out.Text(result.name);
  out.Text(result.main);
  out.Number(static_cast<std::uint64_t>(result.assembler_status));
  out.Text(result.assembler);
  out.Text(result.message);
  out.Text(result.code);
  out.Text(result.labels);
  out.Number(result.tests.size());
  for (const TestResult& test : result.tests) WriteTest(out, test);
  return out.Take();
}

std::optional<SubmissionResult> DecodeResult(const std::string& bytes) {
  Reader in(bytes);
  SubmissionResult result;
  std::uint64_t count = 0;
  if (!in.Text(result.name) || !in.Text(result.main) || !in.Signed(result.assembler_status) ||
      !in.Text(result.assembler) || !in.Text(result.message) || !in.Text(result.code) || !in.Text(result.labels) ||
      !in.Number(count)) {
    return std::nullopt;
  }
  // No memory is reserved from the count: one that is too large ends at the first test that cannot
  // be read.
  for (std::uint64_t k = 0; k < count; ++k) {
    TestResult test;
    if (!ReadTest(in, test)) return std::nullopt;
    result.tests.push_back(std::move(test));
  }
  if (!in.AtEnd()) return std::nullopt;
  return result;
}

}  // namespace grader
