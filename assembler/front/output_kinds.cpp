#include "front/output_kinds.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>

#include "dlx.h"

namespace {

// Enough of a file to see its first line's form.
constexpr std::size_t kHeadBytes = 64;

// The start of a dump row with an address and of a label-list line:
// "0x%08lX" and the character after it.
constexpr std::size_t kAddressLength = 10;
// A comment row of the dump begins with these blanks.
constexpr std::size_t kCommentRowBlanks = 23;

// Whether `head` agrees with "0x", eight upper-case hexadecimal digits and
// `after`, as far as `head` goes.
bool BeginsWithAddress(std::string_view head, char after) {
  for (std::size_t i = 0; i < head.size() && i <= kAddressLength; ++i) {
    const char c = head[i];
    bool fits;
    if (i == 0) {
      fits = c == '0';
    } else if (i == 1) {
      fits = c == 'x';
    } else if (i < kAddressLength) {
      fits = std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F');
    } else {
      fits = c == after;
    }
    if (!fits) return false;
  }
  return true;
}

bool BeginsWithBlanks(std::string_view head, std::size_t count) {
  const std::string_view start = head.substr(0, count);
  return start.find_first_not_of(' ') == std::string_view::npos;
}

// The first line is a section keyword, or the start of one when the file
// ends before its line end.
bool BeginsLikeCodeFile(std::string_view head) {
  const std::size_t end = head.find('\n');
  const std::string_view line = head.substr(0, end);
  for (const char* keyword : {dlx::kKeywordCode, dlx::kKeywordData, dlx::kKeywordDs,
                              dlx::kKeywordFile}) {
    const std::string_view text = keyword;
    if (end != std::string_view::npos ? line == text : text.substr(0, line.size()) == line)
      return true;
  }
  return false;
}

bool BeginsLikeListing(std::string_view head) {
  return BeginsWithAddress(head, ':') || BeginsWithBlanks(head, kCommentRowBlanks) ||
         BeginsWithAddress(head, ' ');
}

}  // namespace

bool BeginsLikeOutput(OutputRole role, std::string_view head) {
  if (head.empty()) return true;
  return role == OutputRole::kCode ? BeginsLikeCodeFile(head) : BeginsLikeListing(head);
}

bool MayWriteOver(OutputRole role, const char* name) {
  const int descriptor = open(name, O_RDONLY | O_NOCTTY);
  if (descriptor < 0) return true;
  char head[kHeadBytes];
  const ssize_t length = read(descriptor, head, sizeof head);
  close(descriptor);
  if (length < 0) return true;
  return BeginsLikeOutput(role, std::string_view(head, static_cast<std::size_t>(length)));
}
