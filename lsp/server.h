// The protocol side of the language server: one dispatch table maps each
// method to a function over plain values (answers.h), the documents and
// the assemblies are kept here, and messages go out through one callback.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "answers.h"
#include "assembly.h"
#include "program_view.h"
#include "workspace.h"

namespace lsp {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

/// JSON-RPC and protocol error codes.
enum ErrorCode : int {
  kParseErrorCode = -32700,
  kInvalidRequestCode = -32600,
  kMethodNotFoundCode = -32601,
  kInvalidParamsCode = -32602,
  kInternalErrorCode = -32603,
  kServerNotInitializedCode = -32002,
  kRequestFailedCode = -32803,
};

class Server {
 public:
  using Send = std::function<void(const std::string& body)>;
  explicit Server(Send send);

  /// One message's body, as the reader framed it.
  void HandleMessage(const std::string& body);
  /// A framing fault: answered with an error that names no request.
  void HandleFramingError(int code, const std::string& message);

  /// Milliseconds until an assembly is due (0: now), or -1 for none.
  int MillisecondsUntilWork() const;
  /// Runs one due assembly and publishes what it found.
  void DoDueWork();
  bool Exited() const { return exited_; }
  /// The exit status the protocol asks for: 0 after shutdown, else 1.
  int ExitStatus() const { return shut_down_ ? 0 : 1; }

  /// The view of the program that `path` belongs to (built on demand).
  std::shared_ptr<const ProgramView> ViewFor(const std::string& path);

 private:
  using Request = Json (Server::*)(const Json& params);
  using Notification = void (Server::*)(const Json& params);

  Json Initialize(const Json& params);
  Json Shutdown(const Json& params);
  Json DefinitionRequest(const Json& params);
  Json ReferencesRequest(const Json& params);
  Json HighlightRequest(const Json& params);
  Json SymbolsRequest(const Json& params);
  Json HoverRequest(const Json& params);
  Json CompletionRequest(const Json& params);
  Json SignatureRequest(const Json& params);
  Json RenameRequest(const Json& params);
  Json SemanticTokensRequest(const Json& params);

  void Initialized(const Json&) {}
  void Exit(const Json&) { exited_ = true; }
  void DidOpen(const Json& params);
  void DidChange(const Json& params);
  void DidSave(const Json& params);
  void DidClose(const Json& params);
  void DidChangeConfiguration(const Json& params);

  void ReadSettings(const Json& settings);
  void Schedule(const std::string& path, int delay_ms);
  /// The open documents that are main sources: no other open one includes them.
  std::string MainOf(const std::string& path);
  void Publish(const std::string& path);
  void SendResult(const Json& id, const Json& result);
  void SendError(const Json& id, int code, const std::string& message);
  void SendNotification(const std::string& method, const Json& params);

  Send send_;
  Workspace workspace_;
  Assembler assembler_;
  std::map<std::string, Request> requests_;
  std::map<std::string, Notification> notifications_;
  bool initialized_ = false;
  bool shut_down_ = false;
  bool exited_ = false;
  bool root_given_ = false;
  int debounce_ms_ = 10;
  int time_limit_ms_ = 10000;

  std::map<std::string, Clock::time_point> due_;  // main sources waiting for an assembly
  struct RunResult {
    std::map<std::string, std::vector<AssemblerDiagnostic>> by_path;
    AddressTable addresses;
  };
  std::map<std::string, RunResult> results_;  // by main source
  std::map<std::string, std::shared_ptr<const ProgramView>> views_;
  unsigned long views_generation_ = 0;
};

}  // namespace lsp
