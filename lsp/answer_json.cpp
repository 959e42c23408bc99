/*
 * Turns the answer values into JSON text by joining strings, with the commas between array
 * elements set by hand. Text goes through QuotedJson, while numbers and flags are written
 * directly. The small writers nest in the larger ones: a location holds a range, an outline entry
 * two ranges and its children. No state is kept, and an empty list gives an empty array.
 */
#include "answer_json.h"

#include <nlohmann/json.hpp>

#include "uri.h"

namespace lsp {

namespace {

// The protocol's DocumentHighlightKind numbers: a definition goes out as a write, another place as
// a read.
constexpr int kHighlightRead = 2;
constexpr int kHighlightWrite = 3;

void AppendOutline(std::string& out, const OutlineSymbol& symbol) {
  out += "{\"name\":" + QuotedJson(symbol.name) + ",\"kind\":" + std::to_string(symbol.kind) +
         ",\"detail\":" + QuotedJson(symbol.detail) + ",\"range\":" + RangeJson(symbol.range) +
         ",\"selectionRange\":" + RangeJson(symbol.selection) + ",\"children\":[";
  for (std::size_t i = 0; i < symbol.children.size(); ++i) {
    if (i) out += ',';
    AppendOutline(out, symbol.children[i]);
  }
  out += "]}";
}

}  // namespace

std::string QuotedJson(const std::string& text) {
  // Most texts need no escape: written as they stand, without the library's detour.
  bool plain = true;
  // A byte of 0x80 or more fails one of the two bounds whether char is signed or not, so such text
  // goes to the library.
  for (char c : text) plain = plain && c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
  if (plain) return '"' + text + '"';
  // The replace handler matters because the default one throws on bytes that are not UTF-8.
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string RangeJson(const Range& r) {
  return "{\"start\":{\"line\":" + std::to_string(r.start.line) + ",\"character\":" +
         std::to_string(r.start.character) + "},\"end\":{\"line\":" + std::to_string(r.end.line) +
         ",\"character\":" + std::to_string(r.end.character) + "}}";
}

std::string LocationJson(const Location& location) {
  return "{\"uri\":" + QuotedJson(UriFromPath(location.path)) + ",\"range\":" + RangeJson(location.range) + "}";
}

std::string LocationsJson(const std::vector<Location>& locations) {
  std::string out = "[";
  for (std::size_t i = 0; i < locations.size(); ++i) out += (i ? "," : "") + LocationJson(locations[i]);
  out += "]";
  return out;
}

std::string HighlightsJson(const std::vector<Highlight>& highlights) {
  std::string out = "[";
  for (std::size_t i = 0; i < highlights.size(); ++i)
    out += std::string(i ? "," : "") + "{\"range\":" + RangeJson(highlights[i].range) +
           ",\"kind\":" + std::to_string(highlights[i].write ? kHighlightWrite : kHighlightRead) + "}";
  out += "]";
  return out;
}

std::string OutlineJson(const std::vector<OutlineSymbol>& symbols) {
  std::string out = "[";
  // If the text holds 100 bytes after the first of 10 symbols and its comma, the room is 100 * 10
  // * 9 / 8 + 64 = 1189 bytes.
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    if (i) out += ',';
    // Room for all at once, judged from the first: a long outline is not
    // copied from room to room as it grows.
    if (i == 1) out.reserve(out.size() * symbols.size() * 9 / 8 + 64);
    AppendOutline(out, symbols[i]);
  }
  out += ']';
  return out;
}

std::string CompletionJson(const CompletionAnswer& answer) {
  std::string out = std::string("{\"isIncomplete\":") + (answer.incomplete ? "true" : "false") + ",\"items\":[";
  for (std::size_t i = 0; i < answer.items.size(); ++i) {
    const CompletionItem& item = answer.items[i];
    out += std::string(i ? "," : "") + "{\"label\":" + QuotedJson(item.label) +
           ",\"kind\":" + std::to_string(item.kind) + ",\"detail\":" + QuotedJson(item.detail) + "}";
  }
  out += "]}";
  return out;
}

std::string SemanticTokensJson(const std::vector<std::uint32_t>& data) {
  std::string out = "{\"data\":[";
  // Four bytes a number, comma included, is an estimate; the string still grows when the numbers
  // are longer.
  out.reserve(out.size() + data.size() * 4 + 2);
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(data[i]);
  }
  out += "]}";
  return out;
}

}  // namespace lsp
