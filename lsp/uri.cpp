/*
 * Turns file: URIs into paths by undoing the percent escapes, and absolute paths into URIs by
 * escaping each byte outside a small set that keeps "/" readable.
 */
#include "uri.h"

#include <cstdio>

namespace lsp {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/';
}

}  // namespace

std::string PathFromUri(const std::string& uri) {
  const std::string scheme = "file://";
  if (uri.compare(0, scheme.size(), scheme) != 0) return std::string();
  std::size_t start = uri.find('/', scheme.size());  // after an authority such as "localhost"
  if (start == std::string::npos) return std::string();
  std::string path;
  for (std::size_t i = start; i < uri.size(); ++i) {
    if (uri[i] == '?' || uri[i] == '#') break;
    // A percent sign without two hex digits after it stays as it is: "%41" becomes "A", but "%4"
    // remains "%4".
    if (uri[i] == '%' && i + 2 < uri.size() && HexValue(uri[i + 1]) >= 0 && HexValue(uri[i + 2]) >= 0) {
      path += static_cast<char>(HexValue(uri[i + 1]) * 16 + HexValue(uri[i + 2]));
      i += 2;
    } else {
      path += uri[i];
    }
  }
  // An escape "%00" decodes to a NUL, at which C file functions would cut the path short and open
  // another file.
  if (path.find('\0') != std::string::npos) return std::string();
  return path;
}

std::string UriFromPath(const std::string& path) {
  std::string uri = "file://";
  // Unsigned, so that a byte such as 0xC3 prints as "%C3" and not as a sign-extended number.
  for (unsigned char c : path) {
    if (Unreserved(c)) {
      uri += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  return uri;
}

}  // namespace lsp
