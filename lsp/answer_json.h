// The answers as the JSON text of the protocol's results. Written straight
// into text, not built as a tree first: an outline or the semantic tokens
// of a long source stay one string.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "answers.h"
#include "text_position.h"

namespace lsp {

/// A JSON string of the text; bytes that are not UTF-8 become U+FFFD.
std::string QuotedJson(const std::string& text);
std::string RangeJson(const Range& range);
std::string LocationJson(const Location& location);
std::string LocationsJson(const std::vector<Location>& locations);
std::string HighlightsJson(const std::vector<Highlight>& highlights);
std::string OutlineJson(const std::vector<OutlineSymbol>& symbols);
std::string CompletionJson(const CompletionAnswer& answer);
std::string SemanticTokensJson(const std::vector<std::uint32_t>& data);

}  // namespace lsp
