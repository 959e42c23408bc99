/*
 * Answers the editor's JSON-RPC messages and keeps the diagnostics of the open programs up to
 * date. HandleMessage looks a method up in one of two tables and calls its handler; requests are
 * answered from a ProgramView, while document notifications change the workspace and put main
 * sources into due_ with a time. The caller waits as long as MillisecondsUntilWork says and calls
 * DoDueWork, which assembles one due program, stores the outcome in results_ and publishes it.
 * Views are cached per path until the workspace's generation changes. Apart from exit, nothing is
 * served before initialize.
 */
#include "server.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lsp_texts.h"
#include "uri.h"

#ifndef MORWEN_LSP_VERSION
// Stands in when the build defines no version; Initialize reports it to the client.
#define MORWEN_LSP_VERSION "0"
#endif

namespace lsp {

namespace {

constexpr int kSeverityError = 1;
constexpr int kSeverityWarning = 2;
constexpr int kHighlightRead = 2;
constexpr int kHighlightWrite = 3;
constexpr int kSyncFull = 1;
// 256 MiB, the bound for texts read to place diagnostics.
constexpr std::size_t kReadLimit = std::size_t{256} << 20;

// A request whose params do not fit its method.
struct BadParams {};
// A request the server declines, with the reason to show.
struct Declined {
  // Sent as the message of a kRequestFailedCode error.
  std::string reason;
};

Json PositionJson(const Position& p) { return Json{{"line", p.line}, {"character", p.character}}; }
Json RangeJson(const Range& r) { return Json{{"start", PositionJson(r.start)}, {"end", PositionJson(r.end)}}; }
Json LocationJson(const Location& l) { return Json{{"uri", UriFromPath(l.path)}, {"range", RangeJson(l.range)}}; }

// Reads the number as a double and clamps it before the cast, because casting a double outside the
// range of int is undefined. So -3 gives 0, 7.9 gives 7 and 4e9 gives 1000000000. Anything but a
// number throws BadParams.
int ClampedInt(const Json& value) {
  if (!value.is_number()) throw BadParams{};
  double number = value.get<double>();
  if (number < 0) return 0;
  if (number > 1e9) return 1000000000;
  return static_cast<int>(number);
}

Position PositionOf(const Json& params) {
  // at() throws a Json::exception on a missing member, which HandleMessage answers as invalid
  // params.
  const Json& position = params.at("position");
  return Position{ClampedInt(position.at("line")), ClampedInt(position.at("character"))};
}

std::string PathOf(const Json& params) {
  const Json& uri = params.at("textDocument").at("uri");
  if (!uri.is_string()) throw BadParams{};
  return PathFromUri(uri.get<std::string>());
}

// The format must hold one %s and no other conversion. The buffer then always suffices: "Method
// not found: %s" has 20 characters, so with "foo" it gets 24 bytes, of which the 21 characters and
// the final null use 22.
std::string Formatted(const char* format, const std::string& text) {
  std::vector<char> buffer(std::strlen(format) + text.size() + 1);
  std::snprintf(buffer.data(), buffer.size(), format, text.c_str());
  return buffer.data();
}

// Calls itself for the children, so the depth follows the nesting of the outline.
Json SymbolJson(const OutlineSymbol& symbol) {
  Json children = Json::array();
  for (const OutlineSymbol& child : symbol.children) children.push_back(SymbolJson(child));
  return Json{{"name", symbol.name},   {"kind", symbol.kind},
              {"detail", symbol.detail}, {"range", RangeJson(symbol.range)},
              {"selectionRange", RangeJson(symbol.selection)}, {"children", children}};
}

}  // namespace

// The two tables are kept apart because a request handler returns a result and a notification
// handler returns nothing. HandleMessage chooses the table by the presence of an id, so a method
// sent in the wrong form is not found.
Server::Server(Send send) : send_(std::move(send)) {
  requests_ = {
      {"initialize", &Server::Initialize},
      {"shutdown", &Server::Shutdown},
      {"textDocument/definition", &Server::DefinitionRequest},
      {"textDocument/references", &Server::ReferencesRequest},
      {"textDocument/documentHighlight", &Server::HighlightRequest},
      {"textDocument/documentSymbol", &Server::SymbolsRequest},
      {"textDocument/hover", &Server::HoverRequest},
      {"textDocument/completion", &Server::CompletionRequest},
      {"textDocument/signatureHelp", &Server::SignatureRequest},
      {"textDocument/rename", &Server::RenameRequest},
      {"textDocument/semanticTokens/full", &Server::SemanticTokensRequest},
  };
  notifications_ = {
      {"initialized", &Server::Initialized},
      {"exit", &Server::Exit},
      {"textDocument/didOpen", &Server::DidOpen},
      {"textDocument/didChange", &Server::DidChange},
      {"textDocument/didSave", &Server::DidSave},
      {"textDocument/didClose", &Server::DidClose},
      {"workspace/didChangeConfiguration", &Server::DidChangeConfiguration},
  };
}

// The replace handler puts U+FFFD for bytes that are not UTF-8. With the default handler dump
// would throw on such text, which can come from a source file or a path.
void Server::SendResult(const Json& id, const Json& result) {
  send_(Json{{"jsonrpc", "2.0"}, {"id", id}, {"result", result}}.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void Server::SendError(const Json& id, int code, const std::string& message) {
  send_(Json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}}.dump(
      -1, ' ', false, Json::error_handler_t::replace));
}

void Server::SendNotification(const std::string& method, const Json& params) {
  send_(Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}.dump(-1, ' ', false,
                                                                                Json::error_handler_t::replace));
}

// The id is null because no message was read from which to take one.
void Server::HandleFramingError(int code, const std::string& message) { SendError(nullptr, code, message); }

void Server::HandleMessage(const std::string& body) {
  // With exceptions turned off, bad JSON comes back as a discarded value.
  Json message = Json::parse(body, nullptr, false);
  if (message.is_discarded()) return SendError(nullptr, kParseErrorCode, texts::kParseError);
  if (!message.is_object()) return SendError(nullptr, kInvalidRequestCode, texts::kInvalidRequest);
  const bool has_id = message.contains("id");
  const Json id = has_id ? message["id"] : Json();
  // A null id counts as present and is refused here like a fraction or an object; it does not make
  // the message a notification.
  if (has_id && !id.is_number_integer() && !id.is_string())
    return SendError(nullptr, kInvalidRequestCode, texts::kInvalidRequest);
  if (!message.contains("method")) return;  // an answer to a request of ours: there are none
  if (!message["method"].is_string()) {
    if (has_id) SendError(id, kInvalidRequestCode, texts::kInvalidRequest);
    return;
  }
  const std::string method = message["method"].get<std::string>();
  const Json params = message.contains("params") ? message["params"] : Json::object();
  if (!has_id) {
    auto found = notifications_.find(method);
    // Unknown notifications are dropped silently, and so is everything but exit before initialize.
    if (found == notifications_.end() || (!initialized_ && method != "exit")) return;
    try {
      (this->*(found->second))(params);
    } catch (...) {
      // A notification has no answer; a malformed one is dropped.
    }
    return;
  }
  if (!initialized_ && method != "initialize")
    return SendError(id, kServerNotInitializedCode, texts::kInvalidRequest);
  // After shutdown every request is refused, whatever its method, while notifications are still
  // handled above, so exit gets through.
  if (shut_down_) return SendError(id, kInvalidRequestCode, texts::kShutDown);
  auto found = requests_.find(method);
  if (found == requests_.end()) return SendError(id, kMethodNotFoundCode, Formatted(texts::kMethodNotFound, method));
  try {
    // The handler finishes before anything is sent, so a handler that throws leaves only the error
    // as the answer. Json::exception derives from std::exception and must be caught before it, or
    // malformed params would be reported as an internal error.
    SendResult(id, (this->*(found->second))(params));
  } catch (const BadParams&) {
    SendError(id, kInvalidParamsCode, texts::kInvalidParams);
  } catch (const Declined& declined) {
    SendError(id, kRequestFailedCode, declined.reason);
  } catch (const Json::exception&) {
    SendError(id, kInvalidParamsCode, texts::kInvalidParams);
  } catch (const std::exception& failure) {
    SendError(id, kInternalErrorCode, failure.what());
  }
}

// A setting that is absent or has the wrong type keeps its present value. The contains tests must
// come before [], which on a const Json does not create a missing member and may not be used for
// one.
void Server::ReadSettings(const Json& settings) {
  if (!settings.is_object()) return;
  // The new list replaces the old one as a whole; entries that are not strings are left out.
  if (settings.contains("includeFolders") && settings["includeFolders"].is_array()) {
    std::vector<std::string> folders;
    for (const Json& folder : settings["includeFolders"])
      if (folder.is_string()) folders.push_back(folder.get<std::string>());
    workspace_.SetIncludeFolders(folders);
  }
  // Kept within 0 and 10000 ms; 0 means no wait after a change.
  if (settings.contains("debounceMs") && settings["debounceMs"].is_number())
    debounce_ms_ = std::min(std::max(ClampedInt(settings["debounceMs"]), 0), 10000);
  // Kept between 100 ms and ten minutes, so 50 becomes 100 and a run always has some time.
  if (settings.contains("timeLimitMs") && settings["timeLimitMs"].is_number())
    time_limit_ms_ = std::min(std::max(ClampedInt(settings["timeLimitMs"]), 100), 600000);
}

Json Server::Initialize(const Json& params) {
  initialized_ = true;
  std::string root;
  // The root is taken from rootUri, else from the first workspace folder, else from rootPath,
  // which is a plain path and not a URI. Each step runs only while root is still empty.
  if (params.contains("rootUri") && params["rootUri"].is_string()) root = PathFromUri(params["rootUri"]);
  if (root.empty() && params.contains("workspaceFolders") && params["workspaceFolders"].is_array() &&
      !params["workspaceFolders"].empty() && params["workspaceFolders"][0].contains("uri") &&
      params["workspaceFolders"][0]["uri"].is_string())
    root = PathFromUri(params["workspaceFolders"][0]["uri"]);
  if (root.empty() && params.contains("rootPath") && params["rootPath"].is_string()) root = params["rootPath"];
  if (!root.empty()) {
    workspace_.SetRoot(AbsolutePath("/", root));
    // Keeps DidOpen from choosing a root by itself.
    root_given_ = true;
  }
  if (params.contains("initializationOptions")) ReadSettings(params["initializationOptions"]);
  // Semantic tokens name their type and modifiers by position in these lists, so the order here
  // must match the numbers SemanticTokens gives out.
  Json legend = {{"tokenTypes", SemanticTokenTypes()}, {"tokenModifiers", SemanticTokenModifiers()}};
  // What is announced here must agree with the tables in the constructor: a provider without its
  // handler would be answered with method not found.
  Json capabilities = {
      {"textDocumentSync", {{"openClose", true}, {"change", kSyncFull}, {"save", {{"includeText", false}}}}},
      {"definitionProvider", true},
      {"referencesProvider", true},
      {"documentHighlightProvider", true},
      {"documentSymbolProvider", true},
      {"hoverProvider", true},
      {"completionProvider", {{"triggerCharacters", {"$"}}}},
      {"signatureHelpProvider", {{"triggerCharacters", {" "}}, {"retriggerCharacters", {" "}}}},
      {"renameProvider", true},
      {"semanticTokensProvider", {{"legend", legend}, {"full", true}}},
  };
  return Json{{"capabilities", capabilities},
              {"serverInfo", {{"name", texts::kServerName}, {"version", MORWEN_LSP_VERSION}}}};
}

Json Server::Shutdown(const Json&) {
  // Only marks the state; the process goes on reading.
  shut_down_ = true;
  return nullptr;
}

void Server::DidChangeConfiguration(const Json& params) {
  if (params.contains("settings") && params["settings"].is_object() && params["settings"].contains("morwen"))
    ReadSettings(params["settings"]["morwen"]);
  // Every open document is scheduled, even if no setting of ours came along, since other include
  // folders can change any program.
  for (const std::string& path : workspace_.OpenPaths()) Schedule(path, 0);
}

void Server::DidOpen(const Json& params) {
  const Json& document = params.at("textDocument");
  std::string path = PathFromUri(document.at("uri").get<std::string>());
  if (path.empty()) return;
  // Without a root from the client, the folder of the first document serves. This must come before
  // Open, after which the list of open paths is no longer empty.
  if (!root_given_ && workspace_.OpenPaths().empty()) workspace_.SetRoot(FolderOf(path));
  workspace_.Open(path, document.at("text").get<std::string>());
  Schedule(path, 0);
}

namespace {

// A change of a range: its place in bytes, clamped to the text.
std::size_t OffsetOf(const std::string& text, const LineIndex& lines, const Json& position) {
  int line = ClampedInt(position.at("line"));
  // A line past the end means the end of the text.
  if (line >= lines.LineCount()) return text.size();
  std::size_t start = 0;
  for (int l = 0; l < line; ++l) start = text.find('\n', start) + 1;
  return std::min(text.size(), start + static_cast<std::size_t>(lines.ByteColumn(line, ClampedInt(position.at("character")))));
}

}  // namespace

void Server::DidChange(const Json& params) {
  std::string path = PathOf(params);
  const std::string* current = workspace_.OpenText(path);
  if (!current) return;
  // The edits go into a copy. If a later change is malformed, the exception leaves before Open and
  // the workspace keeps the old text, not a half-edited one.
  std::string text = *current;
  for (const Json& change : params.at("contentChanges")) {
    // A change without a range carries the whole text and overrides the ones before it.
    if (!change.contains("range")) {
      text = change.at("text").get<std::string>();
      continue;
    }
    // Built anew for each change, because its positions refer to the text as the previous change
    // left it.
    LineIndex lines(text);
    std::size_t start = OffsetOf(text, lines, change["range"].at("start"));
    // An end before the start is moved up to it, which turns the change into an insertion.
    std::size_t end = std::max(start, OffsetOf(text, lines, change["range"].at("end")));
    text.replace(start, end - start, change.at("text").get<std::string>());
  }
  workspace_.Open(path, std::move(text));
  // Each change moves the due time on, so the assembly waits for a pause in typing.
  Schedule(path, debounce_ms_);
}

void Server::DidSave(const Json& params) {
  std::string path = PathOf(params);
  // Initialize asks for no text on save, but a client that sends it is heeded.
  if (params.contains("text") && params["text"].is_string() && workspace_.IsOpen(path))
    workspace_.Open(path, params["text"].get<std::string>());
  Schedule(path, 0);
}

void Server::DidClose(const Json& params) {
  std::string path = PathOf(params);
  if (!workspace_.IsOpen(path)) return;
  // The main sources that read this document are gathered while it is still open, for closing it
  // changes the open paths and with them what MainOf and ViewFor answer.
  std::vector<std::string> mains;
  for (const std::string& open : workspace_.OpenPaths())
    if (open != path && MainOf(open) == open && ViewFor(open)->FileOf(path) >= 0) mains.push_back(open);
  workspace_.Close(path);
  due_.erase(path);
  auto old = results_.find(path);
  std::set<std::string> touched = {path};
  if (old != results_.end()) {
    // The run of this document may have put diagnostics on its includes as well. Their paths are
    // noted before the erase, and all are published after it, so the lists go out without the old
    // entries.
    for (const auto& entry : old->second.by_path) touched.insert(entry.first);
    results_.erase(old);
  }
  for (const std::string& file : touched) Publish(file);
  // These programs are due at once, since the document's open text no longer counts.
  for (const std::string& main : mains) due_[main] = Clock::now();
}

std::shared_ptr<const ProgramView> Server::ViewFor(const std::string& path) {
  // Any other generation drops all views, not only those of the changed file, as any of them may
  // include it. A caller that still holds the shared pointer keeps its view alive.
  if (views_generation_ != workspace_.Generation()) {
    views_.clear();
    views_generation_ = workspace_.Generation();
  }
  auto found = views_.find(path);
  if (found != views_.end()) return found->second;
  auto view = std::make_shared<const ProgramView>(workspace_, path);
  views_[path] = view;
  return view;
}

// Gives the first other open document that reads this path without being read by it in turn, else
// the path itself. If main.asm includes lib.asm and both are open, lib.asm belongs to main.asm; if
// they include each other, neither takes the other. The answer may itself be an include of a third
// document, so callers test MainOf(open) == open.
std::string Server::MainOf(const std::string& path) {
  for (const std::string& open : workspace_.OpenPaths()) {
    if (open == path) continue;
    if (ViewFor(open)->FileOf(path) >= 0 && ViewFor(path)->FileOf(open) < 0) return open;
  }
  return path;
}

// Makes every open main source due that reads the path; a main source reads itself as file 0. An
// earlier due time is overwritten, which is what delays the run while changes keep coming.
void Server::Schedule(const std::string& path, int delay_ms) {
  const Clock::time_point when = Clock::now() + std::chrono::milliseconds(delay_ms);
  bool any = false;
  for (const std::string& open : workspace_.OpenPaths()) {
    if (MainOf(open) != open || ViewFor(open)->FileOf(path) < 0) continue;
    due_[open] = when;
    any = true;
  }
  if (!any && workspace_.IsOpen(path)) due_[path] = when;
}

// Returns -1 when nothing is due. The cast cuts off fractions, so 4.6 ms left becomes 4 and the
// added 1 makes it 5; without it the caller would wake too early.
int Server::MillisecondsUntilWork() const {
  if (due_.empty()) return -1;
  Clock::time_point first = due_.begin()->second;
  for (const auto& entry : due_) first = std::min(first, entry.second);
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(first - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(left) + 1;
}

void Server::DoDueWork() {
  // A document that an open main source now includes is no main source of its own.
  std::vector<std::string> stale;
  // Collected first and erased afterwards, because erasing from results_ inside this loop would
  // invalidate its iterator.
  for (const auto& entry : results_)
    if (!workspace_.IsOpen(entry.first) || MainOf(entry.first) != entry.first) stale.push_back(entry.first);
  for (const std::string& main : stale) {
    std::set<std::string> touched;
    for (const auto& entry : results_[main].by_path) touched.insert(entry.first);
    results_.erase(main);
    for (const std::string& file : touched) Publish(file);
  }
  auto next = due_.end();
  // Finds the earliest entry whose time has come. One call runs at most one assembly; other due
  // entries stay, and MillisecondsUntilWork then gives 0.
  for (auto entry = due_.begin(); entry != due_.end(); ++entry)
    if (entry->second <= Clock::now() && (next == due_.end() || entry->second < next->second)) next = entry;
  if (next == due_.end()) return;
  // Copied, since the erase destroys the key.
  const std::string main = next->first;
  due_.erase(next);
  // The document may have been closed or become an include since it was scheduled.
  if (!workspace_.IsOpen(main) || MainOf(main) != main) return;

  AssemblyResult run = assembler_.Run(workspace_, main, time_limit_ms_);
  RunResult result;
  result.addresses = std::move(run.addresses);
  result.by_path[main];  // the main source's list is published even when empty
  for (AssemblerDiagnostic& diagnostic : run.diagnostics) result.by_path[diagnostic.path].push_back(diagnostic);
  // Old and new paths are joined: if the last run had errors in a.asm and b.asm and this one only
  // in a.asm, b.asm must be published too, with an empty list. The result is stored before that
  // because Publish reads results_.
  std::set<std::string> touched;
  for (const auto& entry : results_[main].by_path) touched.insert(entry.first);
  for (const auto& entry : result.by_path) touched.insert(entry.first);
  results_[main] = std::move(result);
  for (const std::string& file : touched) Publish(file);
}

// Sends the complete list for one file, gathered from all runs, because each publishDiagnostics
// replaces the client's previous list. An include read by two main sources thus shows the
// diagnostics of both.
void Server::Publish(const std::string& path) {
  Json diagnostics = Json::array();
  std::shared_ptr<const std::string> text;
  auto range_at = [&](const std::string& file, int line, const std::string& message) {
    if (line <= 0) return Range{};
    // The file's own text, read once below, serves all its diagnostics; only notes in other files
    // cause further reads.
    std::shared_ptr<const std::string> own = file == path ? text : workspace_.Read(file, kReadLimit);
    if (!own) return Range{{line - 1, 0}, {line - 1, 0}};
    LineIndex index(*own);
    return DiagnosticRange(index, line, message);
  };
  text = workspace_.Read(path, kReadLimit);
  for (const auto& run : results_) {
    auto found = run.second.by_path.find(path);
    if (found == run.second.by_path.end()) continue;
    for (const AssemblerDiagnostic& diagnostic : found->second) {
      Json entry = {{"range", RangeJson(range_at(path, diagnostic.line, diagnostic.message))},
                    {"severity", diagnostic.warning ? kSeverityWarning : kSeverityError},
                    {"source", texts::kDiagnosticSource},
                    {"message", diagnostic.message}};
      if (diagnostic.number > 0) entry["code"] = diagnostic.number;
      Json related = Json::array();
      for (const DiagnosticNote& note : diagnostic.notes) {
        Location location{note.path, range_at(note.path, note.line, note.message)};
        related.push_back({{"location", LocationJson(location)}, {"message", note.message}});
      }
      if (!related.empty()) entry["relatedInformation"] = related;
      diagnostics.push_back(entry);
    }
  }
  // Goes out even when the list is empty, which clears old marks in the editor.
  SendNotification("textDocument/publishDiagnostics", {{"uri", UriFromPath(path)}, {"diagnostics", diagnostics}});
}

Json Server::DefinitionRequest(const Json& params) {
  const std::string path = PathOf(params);
  Json result = Json::array();
  // The view takes the document itself as main source, even if another open document includes it;
  // the requests below do the same.
  for (const Location& location : Definition(*ViewFor(path), path, PositionOf(params)))
    result.push_back(LocationJson(location));
  return result;
}

Json Server::ReferencesRequest(const Json& params) {
  const std::string path = PathOf(params);
  // Definitions are listed unless the client says otherwise; a value that is not a boolean counts
  // as false.
  bool with_definitions = true;
  if (params.contains("context") && params["context"].contains("includeDeclaration"))
    with_definitions = params["context"]["includeDeclaration"].is_boolean() &&
                       params["context"]["includeDeclaration"].get<bool>();
  Json result = Json::array();
  for (const Location& location : References(*ViewFor(path), path, PositionOf(params), with_definitions))
    result.push_back(LocationJson(location));
  return result;
}

Json Server::HighlightRequest(const Json& params) {
  const std::string path = PathOf(params);
  Json result = Json::array();
  for (const Highlight& highlight : DocumentHighlight(*ViewFor(path), path, PositionOf(params)))
    result.push_back({{"range", RangeJson(highlight.range)}, {"kind", highlight.write ? kHighlightWrite : kHighlightRead}});
  return result;
}

Json Server::SymbolsRequest(const Json& params) {
  const std::string path = PathOf(params);
  Json result = Json::array();
  for (const OutlineSymbol& symbol : DocumentSymbols(*ViewFor(path), path)) result.push_back(SymbolJson(symbol));
  return result;
}

Json Server::HoverRequest(const Json& params) {
  const std::string path = PathOf(params);
  const std::string main = MainOf(path);
  // An empty table that outlives the call, so that the choice below yields a reference and copies
  // no addresses.
  static const AddressTable kNone;
  // The addresses come from the last run of the main source, since an include is not assembled by
  // itself. Before the first run there are none.
  auto run = results_.find(main);
  HoverAnswer answer = Hover(*ViewFor(path), path, PositionOf(params),
                             run == results_.end() ? kNone : run->second.addresses, workspace_.Root());
  if (!answer.found) return nullptr;
  return Json{{"contents", {{"kind", "markdown"}, {"value", answer.markdown}}}, {"range", RangeJson(answer.range)}};
}

Json Server::CompletionRequest(const Json& params) {
  const std::string path = PathOf(params);
  Json items = Json::array();
  for (const CompletionItem& item : Completion(*ViewFor(path), path, PositionOf(params)))
    items.push_back({{"label", item.label}, {"kind", item.kind}, {"detail", item.detail}});
  return Json{{"isIncomplete", false}, {"items", items}};
}

Json Server::SignatureRequest(const Json& params) {
  const std::string path = PathOf(params);
  SignatureAnswer answer = SignatureHelp(*ViewFor(path), path, PositionOf(params));
  if (!answer.found) return nullptr;
  Json parameters = Json::array();
  // The search starts at the blank after the name and goes on behind each match, so a parameter is
  // not found inside the name or an earlier one. "ADD Rd Rs1 Rs2" gives 4 to 6, 7 to 10 and 11 to
  // 14. The label must hold all parameters in this order.
  std::size_t from = answer.label.find(' ');
  for (const std::string& parameter : answer.parameters) {
    std::size_t at = answer.label.find(parameter, from);
    parameters.push_back({{"label", {at, at + parameter.size()}}});
    from = at + parameter.size();
  }
  Json signature = {{"label", answer.label}, {"documentation", answer.documentation}, {"parameters", parameters}};
  return Json{{"signatures", {signature}}, {"activeSignature", 0}, {"activeParameter", answer.active_parameter}};
}

Json Server::RenameRequest(const Json& params) {
  const std::string path = PathOf(params);
  if (!params.at("newName").is_string()) throw BadParams{};
  RenameAnswer answer = Rename(*ViewFor(path), path, PositionOf(params), params["newName"].get<std::string>());
  // The refusal reaches the user as the error's message, and no edit is sent.
  if (!answer.ok) throw Declined{answer.refusal};
  Json changes = Json::object();
  // The edits are grouped by file, one entry for each URI, as a rename can reach into includes.
  for (const auto& entry : answer.edits) {
    Json edits = Json::array();
    for (const TextEdit& edit : entry.second) edits.push_back({{"range", RangeJson(edit.range)}, {"newText", edit.new_text}});
    changes[UriFromPath(entry.first)] = edits;
  }
  return Json{{"changes", changes}};
}

Json Server::SemanticTokensRequest(const Json& params) {
  const std::string path = PathOf(params);
  return Json{{"data", SemanticTokens(*ViewFor(path), path)}};
}

}  // namespace lsp
