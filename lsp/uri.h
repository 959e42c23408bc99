// file: URIs and the paths they name.
#pragma once

#include <string>

namespace lsp {

/// The absolute path of a file: URI, or empty for any other URI.
std::string PathFromUri(const std::string& uri);
/// The file: URI of an absolute path.
std::string UriFromPath(const std::string& path);

}  // namespace lsp
