/*
 * Answers the messages of one editor and publishes the assembler's diagnostics. HandleMessage
 * checks a message and queues it, RunQueued takes them in order, and Execute finds the handler by
 * method name and sends its result or an error. Document notifications change the workspace and
 * make main sources due; DoDueWork assembles one that is due, in place or in the background, and
 * Store groups the outcome by file for Publish. Language requests read the programs' views, and
 * hover also the addresses of the last run. The initialized, shut down and exited flags decide
 * which messages still count.
 */
#include "server.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include "answer_json.h"
#include "diagnostic_places.h"
#include "json_rpc.h"
#include "lsp_texts.h"
#include "uri.h"

#ifndef MORWEN_LSP_VERSION
#define MORWEN_LSP_VERSION "0"
#endif

namespace lsp {

namespace {

constexpr int kSeverityError = 1;
constexpr int kSeverityWarning = 2;
constexpr int kSyncIncremental = 2;
constexpr std::size_t kReadLimit = std::size_t{256} << 20;

// A request whose params do not fit its method.
struct BadParams {};
// A request the server declines, with the reason to show.
struct Declined {
  std::string reason;
};

// Bytes that are not valid UTF-8 are replaced; the library's default handler would throw on them,
// also while an error is being sent.
std::string Dump(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The bounds are tested on the double, since converting a value out of int's range is undefined.
// So -5 gives 0, 2.7 gives 2 and 5000000000 gives 1000000000; a value that is no number throws.
int ClampedInt(const Json& value) {
  if (!value.is_number()) throw BadParams{};
  double number = value.get<double>();
  if (number < 0) return 0;
  if (number > 1e9) return 1000000000;
  return static_cast<int>(number);
}

Position PositionOf(const Json& params) {
  const Json& position = params.at("position");
  return Position{ClampedInt(position.at("line")), ClampedInt(position.at("character"))};
}

std::string PathOf(const Json& params) {
  const Json& uri = params.at("textDocument").at("uri");
  if (!uri.is_string()) throw BadParams{};
  return PathFromUri(uri.get<std::string>());
}

// The format must hold one %s and no other conversion. Its two characters are counted but not
// printed, so the buffer is long enough: 20 for "Method not found: %s", 3 for "foo" and 1 make 24,
// and 22 are used.
std::string Formatted(const char* format, const std::string& text) {
  std::vector<char> buffer(std::strlen(format) + text.size() + 1);
  std::snprintf(buffer.data(), buffer.size(), format, text.c_str());
  return buffer.data();
}

long VersionOf(const Json& document) {
  return document.contains("version") && document["version"].is_number_integer() ? document["version"].get<long>()
                                                                                 : -1;
}

bool IsFolder(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Adds the items of `more` that `into` does not hold yet.
template <typename T>
void MergeInto(std::vector<T>& into, const std::vector<T>& more) {
  // Programs that share an include find the same places in it; this keeps the first of each, in
  // order. Each item is compared with those already held, so the cost grows with the square of the
  // list.
  for (const T& item : more)
    if (std::find(into.begin(), into.end(), item) == into.end()) into.push_back(item);
}

}  // namespace

// A new method needs a row in one of these tables. Request handlers return their result as JSON
// text or throw; notification handlers return nothing.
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

// The result goes out as it is, so it must be whole JSON text already; handlers with nothing to
// tell return "null".
void Server::SendResult(const Json& id, const std::string& result) {
  send_("{\"jsonrpc\":\"2.0\",\"id\":" + Dump(id) + ",\"result\":", result, "}");
}

void Server::SendError(const Json& id, int code, const std::string& message) {
  send_(Dump(Json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}}), "", "");
}

void Server::SendNotification(const std::string& method, const Json& params) {
  send_(Dump(Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}), "", "");
}

void Server::HandleFramingError(int code, const std::string& message) { SendError(nullptr, code, message); }

// Only checks and queues: a refused message is answered at once and so may overtake queued ones.
// The queue is worked off by RunQueued.
void Server::HandleMessage(const std::string& body) {
  // Refused before the parser builds a tree of it.
  if (NestedDeeperThan(body, kMaxNesting)) {
    char text[96];
    std::snprintf(text, sizeof text, texts::kNestedTooDeep, kMaxNesting);
    return SendError(nullptr, kInvalidRequestCode, text);
  }
  Json message = Json::parse(body, nullptr, false);
  if (message.is_discarded()) return SendError(nullptr, kParseErrorCode, texts::kParseError);
  if (!message.is_object()) return SendError(nullptr, kInvalidRequestCode, texts::kInvalidRequest);
  Queued queued;
  queued.has_id = message.contains("id");
  if (queued.has_id) queued.id = std::move(message["id"]);
  // An id of null, a fraction or an object is refused, and answered with a null id, since the
  // given one cannot be used.
  if (queued.has_id && !queued.id.is_number_integer() && !queued.id.is_string())
    return SendError(nullptr, kInvalidRequestCode, texts::kInvalidRequest);
  if (!message.contains("method")) return;  // an answer to a request of ours: there are none
  if (!message["method"].is_string()) {
    if (queued.has_id) SendError(queued.id, kInvalidRequestCode, texts::kInvalidRequest);
    return;
  }
  queued.method = message["method"].get<std::string>();
  if (message.contains("params")) queued.params = std::move(message["params"]);
  else queued.params = Json::object();
  // Acted on at once: in the queue it would come after the request it means to stop.
  if (!queued.has_id && queued.method == "$/cancelRequest") return Cancel(queued.params);
  queue_.push_back(std::move(queued));
}

// Marks only requests still waiting; Execute answers them when their turn comes, so a cancelled
// request still gets its one answer. Ids compare with their type: 7 does not match "7".
void Server::Cancel(const Json& params) {
  if (!params.is_object() || !params.contains("id")) return;
  for (Queued& waiting : queue_)
    if (waiting.has_id && waiting.id == params["id"]) waiting.cancelled = true;
}

void Server::RunQueued() {
  // Messages behind an exit stay in the queue unrun. Each one is moved out before the pop, which
  // destroys the front element.
  while (!queue_.empty() && !exited_) {
    Queued message = std::move(queue_.front());
    queue_.pop_front();
    Execute(message);
  }
}

void Server::Execute(Queued& message) {
  const std::string& method = message.method;
  if (!message.has_id) {
    auto found = notifications_.find(method);
    if (found == notifications_.end() || (!initialized_ && method != "exit")) return;
    try {
      (this->*(found->second))(message.params);
    } catch (...) {
      // A notification has no answer; a malformed one is dropped.
    }
    return;
  }
  const Json& id = message.id;
  // The order of these tests picks the answer: a cancelled request is reported as such whatever
  // the server's state, and after shutdown even an unknown method hears of the shutdown.
  if (message.cancelled) return SendError(id, kRequestCancelledCode, texts::kRequestCancelled);
  if (!initialized_ && method != "initialize")
    return SendError(id, kServerNotInitializedCode, texts::kInvalidRequest);
  if (shut_down_) return SendError(id, kInvalidRequestCode, texts::kShutDown);
  auto found = requests_.find(method);
  if (found == requests_.end()) return SendError(id, kMethodNotFoundCode, Formatted(texts::kMethodNotFound, method));
  // The handler runs to its end before SendResult is entered, so its throw leads to an error alone
  // and not to half a result. Json::exception derives from std::exception and must be caught
  // before it, or a missing member would be reported as an internal error.
  try {
    SendResult(id, (this->*(found->second))(message.params));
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

void Server::ReadSettings(const Json& settings) {
  if (!settings.is_object()) return;
  if (settings.contains("includeFolders") && settings["includeFolders"].is_array()) {
    std::vector<std::string> folders;
    for (const Json& folder : settings["includeFolders"])
      if (folder.is_string()) folders.push_back(folder.get<std::string>());
    workspace_.SetIncludeFolders(folders);
    views_.Clear();  // an include may now be found elsewhere
  }
  if (settings.contains("debounceMs") && settings["debounceMs"].is_number())
    debounce_ms_ = std::min(std::max(ClampedInt(settings["debounceMs"]), 0), 10000);
}

std::string Server::Initialize(const Json& params) {
  initialized_ = true;
  std::string root;
  // The root is looked for in three places, each used only while the ones before gave nothing:
  // rootUri, the first workspace folder, rootPath.
  if (params.contains("rootUri") && params["rootUri"].is_string()) root = PathFromUri(params["rootUri"]);
  if (root.empty() && params.contains("workspaceFolders") && params["workspaceFolders"].is_array() &&
      !params["workspaceFolders"].empty() && params["workspaceFolders"][0].contains("uri") &&
      params["workspaceFolders"][0]["uri"].is_string())
    root = PathFromUri(params["workspaceFolders"][0]["uri"]);
  if (root.empty() && params.contains("rootPath") && params["rootPath"].is_string()) root = params["rootPath"];
  // A root that names no folder is no root: each source's own folder serves.
  if (!root.empty() && IsFolder(AbsolutePath("/", root))) {
    workspace_.SetRoot(AbsolutePath("/", root));
    root_given_ = true;
  }
  if (params.contains("initializationOptions")) ReadSettings(params["initializationOptions"]);
  if (params.contains("capabilities") && params["capabilities"].is_object()) {
    const Json semantic = params["capabilities"].value("textDocument", Json::object()).value("semanticTokens", Json::object());
    overlapping_tokens_ = semantic.is_object() && semantic.value("overlappingTokenSupport", false) == true;
  }
  // Semantic tokens are sent as numbers into these two lists, so their order must fit the numbers
  // that SemanticTokensJson writes.
  Json legend = {{"tokenTypes", SemanticTokenTypes()}, {"tokenModifiers", SemanticTokenModifiers()}};
  Json capabilities = {
      {"textDocumentSync", {{"openClose", true}, {"change", kSyncIncremental}, {"save", {{"includeText", false}}}}},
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
  return Dump(Json{{"capabilities", capabilities},
                   {"serverInfo", {{"name", texts::kServerName}, {"version", MORWEN_LSP_VERSION}}}});
}

// Only sets the flag: later requests are refused, while notifications, exit among them, still run.
// The text is JSON's null.
std::string Server::Shutdown(const Json&) {
  shut_down_ = true;
  return "null";
}

void Server::DidChangeConfiguration(const Json& params) {
  if (params.contains("settings") && params["settings"].is_object() && params["settings"].contains("morwen"))
    ReadSettings(params["settings"]["morwen"]);
  for (const std::string& path : workspace_.OpenPaths()) Schedule(path, 0);
}

void Server::DidOpen(const Json& params) {
  const Json& document = params.at("textDocument");
  std::string path = PathFromUri(document.at("uri").get<std::string>());
  if (path.empty()) return;
  // Must come before Open, or the list would no longer be empty. With no root from the client, the
  // first document opened sets it, and so does the first one after all were closed.
  if (!root_given_ && workspace_.OpenPaths().empty()) workspace_.SetRoot(FolderOf(path));
  workspace_.Open(path, document.at("text").get<std::string>(), VersionOf(document));
  Schedule(path, 0);
}

namespace {

// The byte offset of a protocol position, clamped to the text.
std::size_t OffsetOf(const std::string& text, const LineIndex& lines, const Json& position) {
  int line = ClampedInt(position.at("line"));
  if (line >= lines.LineCount()) return text.size();
  return std::min(text.size(), lines.LineStart(line) +
                                   static_cast<std::size_t>(lines.ByteColumn(line, ClampedInt(position.at("character")))));
}

}  // namespace

void Server::DidChange(const Json& params) {
  std::string path = PathOf(params);
  const std::string* current = workspace_.OpenText(path);
  if (!current) return;
  // The changes go into a copy that is stored only at the end, so a malformed change throws and
  // leaves the document as it was.
  std::string text = *current;
  for (const Json& change : params.at("contentChanges")) {
    if (!change.contains("range")) {
      text = change.at("text").get<std::string>();
      continue;
    }
    // Each change counts its positions in the text the earlier ones left, so the index is built
    // anew every time.
    LineIndex lines(text);
    std::size_t start = OffsetOf(text, lines, change["range"].at("start"));
    // An end before the start is raised to it, and the change becomes an insertion; without that
    // the length would wrap around.
    std::size_t end = std::max(start, OffsetOf(text, lines, change["range"].at("end")));
    text.replace(start, end - start, change.at("text").get<std::string>());
  }
  workspace_.Open(path, std::move(text), VersionOf(params.at("textDocument")));
  Schedule(path, debounce_ms_);
}

void Server::DidSave(const Json& params) {
  std::string path = PathOf(params);
  if (params.contains("text") && params["text"].is_string() && workspace_.IsOpen(path))
    workspace_.Open(path, params["text"].get<std::string>(), workspace_.Version(path));
  Schedule(path, 0);
}

void Server::DidClose(const Json& params) {
  std::string path = PathOf(params);
  if (!workspace_.IsOpen(path)) return;
  // Asked for before Close, since the answer depends on which documents are open. Without the file
  // itself these are the other programs that read it, and they are made due at once below.
  std::vector<std::string> mains = views_.MainsOf(path);
  mains.erase(std::remove(mains.begin(), mains.end(), path), mains.end());
  workspace_.Close(path);
  schedule_.Drop(path);
  std::set<std::string> touched = schedule_.Forget(path);
  touched.insert(path);
  for (const std::string& file : touched) Publish(file);
  for (const std::string& main : mains) schedule_.Due(main, Clock::now());
}

void Server::Schedule(const std::string& path, int delay_ms) {
  const Clock::time_point when = Clock::now() + std::chrono::milliseconds(delay_ms);
  // What gets assembled is a main source, not the included file that changed. MainsOf falls back
  // to the file itself, which need not be open, hence the test.
  for (const std::string& main : views_.MainsOf(path))
    if (workspace_.IsOpen(main)) schedule_.Due(main, when);
}

// Without this call background_ stays null and DoDueWork assembles in place, holding up its
// caller.
void Server::AssembleInBackground() {
  // The instruction rows are read once before any thread assembles.
  Mnemonics();
  background_ = std::make_unique<BackgroundAssembly>();
}

int Server::AssemblyReadyFd() const { return background_ && background_->Running() ? background_->ReadyFd() : -1; }

int Server::MillisecondsUntilWork() const {
  // Due work cannot start while a run is going; the end of the run shows on the descriptor of
  // AssemblyReadyFd, not by a timeout.
  if (background_ && background_->Running()) return -1;
  return schedule_.MillisecondsUntilWork();
}

void Server::FinishBackgroundAssembly() {
  std::string main;
  Workspace read;
  AssemblyResult run;
  if (background_ && background_->TakeFinished(&main, &read, &run) && workspace_.IsOpen(main))
    Store(main, read, std::move(run));
}

// Here `read` is the workspace the run saw, which may be older than the present one. Versions are
// taken from it, so that the diagnostics are published for the text they were made from.
void Server::Store(const std::string& main, const Workspace& read, AssemblyResult run) {
  // The program's view is built only when a diagnostic must be moved.
  if (NeedsOuterPlaces(run.diagnostics, read)) AddOuterPlaces(run.diagnostics, *views_.ViewOf(main), read);
  StoredRun stored;
  stored.addresses = std::move(run.addresses);
  for (AssemblerDiagnostic& diagnostic : run.diagnostics)
    stored.by_path[diagnostic.path].push_back(std::move(diagnostic));
  for (const std::string& path : read.OpenPaths()) stored.versions[path] = read.Version(path);
  for (const std::string& file : schedule_.Store(main, std::move(stored))) Publish(file);
}

// Starts at most one assembly per call. A finished run is stored first, then results of documents
// that are no longer main sources are forgotten and their files published again, and only then is
// the next one taken.
void Server::DoDueWork() {
  FinishBackgroundAssembly();
  if (background_ && background_->Running()) return;
  // A document that an open main source now includes is no main source of its own.
  for (const std::string& main : schedule_.StoredMains())
    if (!workspace_.IsOpen(main) || !views_.IsMain(main))
      for (const std::string& file : schedule_.Forget(main)) Publish(file);
  const std::string main = schedule_.TakeDue();
  if (main.empty() || !workspace_.IsOpen(main) || !views_.IsMain(main)) return;
  if (background_) return background_->Start(workspace_, main);
  Store(main, workspace_, Assemble(workspace_, main));
}

// Sends the whole list for one file, which replaces what the editor showed before; an empty list
// clears it.
void Server::Publish(const std::string& path) {
  // Each file's text and line index once for the whole publication.
  struct Indexed {
    std::shared_ptr<const std::string> text;
    std::unique_ptr<LineIndex> lines;
  };
  std::map<std::string, Indexed> indexed;
  auto range_at = [&](const std::string& file, int line, const std::string& message) {
    if (line <= 0) return Range{};
    Indexed& entry = indexed[file];
    if (!entry.lines) {
      entry.text = workspace_.Read(file, kReadLimit);
      if (!entry.text) entry.text = std::make_shared<const std::string>();
      entry.lines = std::make_unique<LineIndex>(*entry.text);
    }
    if (line > entry.lines->LineCount()) return Range{{line - 1, 0}, {line - 1, 0}};
    return DiagnosticRange(*entry.lines, line, message);
  };
  // Written as text: a list of many thousand warnings is no tree of values.
  std::string params = "{\"uri\":" + QuotedJson(UriFromPath(path));
  // The version is the one that was assembled, not the newest, so the editor can tell stale
  // diagnostics.
  const long version = workspace_.IsOpen(path) ? schedule_.VersionRead(path) : -1;
  if (version >= 0) params += ",\"version\":" + std::to_string(version);
  params += ",\"diagnostics\":[";
  const std::vector<const AssemblerDiagnostic*> found = schedule_.DiagnosticsOf(path);
  params.reserve(params.size() + found.size() * 256);
  bool first = true;
  for (const AssemblerDiagnostic* diagnostic : found) {
    params += first ? "{" : ",{";
    first = false;
    params += "\"range\":" + RangeJson(range_at(path, diagnostic->line, diagnostic->message)) +
              ",\"severity\":" + std::to_string(diagnostic->warning ? kSeverityWarning : kSeverityError) +
              ",\"source\":" + QuotedJson(texts::kDiagnosticSource) + ",\"message\":" + QuotedJson(diagnostic->message);
    if (diagnostic->number > 0) params += ",\"code\":" + std::to_string(diagnostic->number);
    if (!diagnostic->notes.empty()) {
      params += ",\"relatedInformation\":[";
      for (std::size_t i = 0; i < diagnostic->notes.size(); ++i) {
        const DiagnosticNote& note = diagnostic->notes[i];
        Location location{note.path, range_at(note.path, note.line, note.message)};
        params += std::string(i ? "," : "") + "{\"location\":" + LocationJson(location) +
                  ",\"message\":" + QuotedJson(note.message) + "}";
      }
      params += "]";
    }
    params += "}";
  }
  params += "]}";
  send_("{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/publishDiagnostics\",\"params\":", params, "}");
}

// A file can be part of several programs, and each may tie the word to another definition; the
// answers are merged.
std::string Server::DefinitionRequest(const Json& params) {
  const std::string path = PathOf(params);
  std::vector<Location> found;
  for (const std::string& main : views_.MainsOf(path))
    MergeInto(found, Definition(*views_.ViewOf(main), path, PositionOf(params)));
  return LocationsJson(found);
}

std::string Server::ReferencesRequest(const Json& params) {
  const std::string path = PathOf(params);
  bool with_definitions = true;
  if (params.contains("context") && params["context"].contains("includeDeclaration"))
    with_definitions = params["context"]["includeDeclaration"].is_boolean() &&
                       params["context"]["includeDeclaration"].get<bool>();
  std::vector<Location> found;
  for (const std::string& main : views_.MainsOf(path))
    MergeInto(found, References(*views_.ViewOf(main), path, PositionOf(params), with_definitions));
  return LocationsJson(found);
}

std::string Server::HighlightRequest(const Json& params) {
  const std::string path = PathOf(params);
  std::vector<Highlight> found;
  for (const std::string& main : views_.MainsOf(path))
    MergeInto(found, DocumentHighlight(*views_.ViewOf(main), path, PositionOf(params)));
  return HighlightsJson(found);
}

std::string Server::SymbolsRequest(const Json& params) {
  const std::string path = PathOf(params);
  // MainsOf never returns an empty list, so front() is valid. The outline comes from the first
  // program alone, without merging.
  return OutlineJson(DocumentSymbols(*views_.ViewOf(views_.MainsOf(path).front()), path));
}

// Answers are not merged: the addresses belong to one program's last run, and the first program
// that knows the word wins.
std::string Server::HoverRequest(const Json& params) {
  const std::string path = PathOf(params);
  for (const std::string& main : views_.MainsOf(path)) {
    HoverAnswer answer = Hover(*views_.ViewOf(main), path, PositionOf(params), schedule_.AddressesOf(main),
                               workspace_.Root());
    if (answer.found)
      return "{\"contents\":{\"kind\":\"markdown\",\"value\":" + QuotedJson(answer.markdown) +
             "},\"range\":" + RangeJson(answer.range) + "}";
  }
  return "null";
}

std::string Server::CompletionRequest(const Json& params) {
  const std::string path = PathOf(params);
  CompletionAnswer merged;
  for (const std::string& main : views_.MainsOf(path)) {
    CompletionAnswer answer = Completion(*views_.ViewOf(main), path, PositionOf(params));
    merged.incomplete = merged.incomplete || answer.incomplete;
    for (CompletionItem& item : answer.items) {
      bool seen = std::any_of(merged.items.begin(), merged.items.end(),
                              [&](const CompletionItem& other) { return other.label == item.label; });
      if (!seen) merged.items.push_back(std::move(item));
    }
  }
  // Tested after the merge, since two lists within the limit can exceed it together. The
  // incomplete mark makes the editor ask again as more is typed.
  if (merged.items.size() > kCompletionLimit) {
    merged.items.resize(kCompletionLimit);
    merged.incomplete = true;
  }
  return CompletionJson(merged);
}

std::string Server::SignatureRequest(const Json& params) {
  const std::string path = PathOf(params);
  for (const std::string& main : views_.MainsOf(path)) {
    SignatureAnswer answer = SignatureHelp(*views_.ViewOf(main), path, PositionOf(params));
    if (!answer.found) continue;
    Json parameters = Json::array();
    for (const auto& span : answer.parameter_spans) parameters.push_back({{"label", {span.first, span.second}}});
    Json signature = {{"label", answer.label}, {"documentation", answer.documentation}, {"parameters", parameters}};
    return Dump(Json{{"signatures", {signature}}, {"activeSignature", 0}, {"activeParameter", answer.active_parameter}});
  }
  return "null";
}

// All programs that read the file are asked before any edit is sent: one real refusal stops the
// rename, and the edits of the others are discarded. A program that merely lacks the name is
// passed over, and the request fails for that reason only when all of them lack it. Edits to a
// shared file come up once per program and are kept once.
std::string Server::RenameRequest(const Json& params) {
  const std::string path = PathOf(params);
  if (!params.at("newName").is_string()) throw BadParams{};
  std::map<std::string, std::vector<TextEdit>> edits;
  std::string refusal;
  bool any = false;
  for (const std::string& main : views_.MainsOf(path)) {
    RenameAnswer answer = Rename(*views_.ViewOf(main), path, PositionOf(params), params["newName"].get<std::string>());
    // A program that does not define the name has nothing to rename; one
    // where the new name would clash refuses for all.
    if (!answer.ok && answer.refusal != texts::kRenameNotASymbol) throw Declined{answer.refusal};
    if (!answer.ok) refusal = answer.refusal;
    any = any || answer.ok;
    for (const auto& entry : answer.edits) MergeInto(edits[entry.first], entry.second);
  }
  if (!any) throw Declined{refusal};
  Json changes = Json::object();
  for (const auto& entry : edits) {
    Json list = Json::array();
    for (const TextEdit& edit : entry.second)
      list.push_back({{"range", Json::parse(RangeJson(edit.range))}, {"newText", edit.new_text}});
    changes[UriFromPath(entry.first)] = list;
  }
  return Dump(Json{{"changes", changes}});
}

std::string Server::SemanticTokensRequest(const Json& params) {
  const std::string path = PathOf(params);
  return SemanticTokensJson(SemanticTokens(*views_.ViewOf(views_.MainsOf(path).front()), path, overlapping_tokens_));
}

}  // namespace lsp
