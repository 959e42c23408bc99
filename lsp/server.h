// The protocol side of the language server: one dispatch table maps each
// method to a function over plain values (answers.h). The programs' views
// are kept in ProgramViews, the assemblies' times and results in
// AssemblySchedule; messages go out through one callback.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "answers.h"
#include "assembly.h"
#include "assembly_schedule.h"
#include "background_assembly.h"
#include "program_views.h"
#include "workspace.h"

namespace lsp {

using Json = nlohmann::json;

/// JSON-RPC and protocol error codes.
enum ErrorCode : int {
  kParseErrorCode = -32700,
  kInvalidRequestCode = -32600,
  kMethodNotFoundCode = -32601,
  kInvalidParamsCode = -32602,
  kInternalErrorCode = -32603,
  kServerNotInitializedCode = -32002,
  kRequestCancelledCode = -32800,
  kRequestFailedCode = -32803,
};

class Server {
 public:
  /// Writes one message whose body is the three pieces one after another
  /// (a large result is passed as it stands, not copied into a message).
  using Send = std::function<void(const std::string& head, const std::string& middle, const std::string& tail)>;
  explicit Server(Send send);

  /// One message's body, as the reader framed it: checked and queued.
  void HandleMessage(const std::string& body);
  /// A framing fault: answered with an error that names no request.
  void HandleFramingError(int code, const std::string& message);
  /// Carries out the queued messages in the order they came; a request
  /// cancelled while it waited is answered with -32800.
  void RunQueued();
  bool HasQueued() const { return !queue_.empty(); }

  /// From now on assemblies run on a thread of their own, and the answers
  /// go on meanwhile (without a call, each runs inside DoDueWork).
  void AssembleInBackground();
  /// Readable when an assembly running in the background has ended, or -1.
  int AssemblyReadyFd() const;
  /// Milliseconds until an assembly is due (0: now), or -1 for none (also
  /// while one runs in the background: its end is told by the fd).
  int MillisecondsUntilWork() const;
  /// Publishes what an ended background assembly found, then starts (or
  /// runs) the assembly that is due.
  void DoDueWork();
  bool Exited() const { return exited_; }
  /// The exit status the protocol asks for: 0 after shutdown, else 1.
  int ExitStatus() const { return shut_down_ ? 0 : 1; }

 private:
  using Request = std::string (Server::*)(const Json& params);
  using Notification = void (Server::*)(const Json& params);
  struct Queued {
    bool has_id = false;
    Json id;
    std::string method;
    Json params;
    bool cancelled = false;
  };

  void Execute(Queued& message);
  void Cancel(const Json& params);

  std::string Initialize(const Json& params);
  std::string Shutdown(const Json& params);
  std::string DefinitionRequest(const Json& params);
  std::string ReferencesRequest(const Json& params);
  std::string HighlightRequest(const Json& params);
  std::string SymbolsRequest(const Json& params);
  std::string HoverRequest(const Json& params);
  std::string CompletionRequest(const Json& params);
  std::string SignatureRequest(const Json& params);
  std::string RenameRequest(const Json& params);
  std::string SemanticTokensRequest(const Json& params);

  void Initialized(const Json&) {}
  void Exit(const Json&) { exited_ = true; }
  void DidOpen(const Json& params);
  void DidChange(const Json& params);
  void DidSave(const Json& params);
  void DidClose(const Json& params);
  void DidChangeConfiguration(const Json& params);

  void ReadSettings(const Json& settings);
  void Schedule(const std::string& path, int delay_ms);
  void Publish(const std::string& path);
  void Store(const std::string& main, const Workspace& read, AssemblyResult run);
  void FinishBackgroundAssembly();
  void SendResult(const Json& id, const std::string& result);
  void SendError(const Json& id, int code, const std::string& message);
  void SendNotification(const std::string& method, const Json& params);

  Send send_;
  Workspace workspace_;
  ProgramViews views_{workspace_};
  AssemblySchedule schedule_;
  std::unique_ptr<BackgroundAssembly> background_;
  std::map<std::string, Request> requests_;
  std::map<std::string, Notification> notifications_;
  std::deque<Queued> queue_;
  bool initialized_ = false;
  bool shut_down_ = false;
  bool exited_ = false;
  bool root_given_ = false;
  bool overlapping_tokens_ = false;
  int debounce_ms_ = 10;
};

}  // namespace lsp
