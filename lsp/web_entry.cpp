// The server in a page's worker: there is no pipe, so the worker hands it
// each message's body and runs the due work when the server asks for it;
// every message the server sends goes to the worker's Module.onMessage.
#include <emscripten.h>

#include <memory>
#include <string>

#include "server.h"

namespace {

EM_JS(void, SendToWorker, (const char* body, std::size_t size), {
  Module.onMessage(UTF8ToString(body, size));
});

lsp::Server& TheServer() {
  static const std::unique_ptr<lsp::Server> server = std::make_unique<lsp::Server>(
      [](const std::string& head, const std::string& middle, const std::string& tail) {
        const std::string body = head + middle + tail;
        SendToWorker(body.data(), body.size());
      });
  return *server;
}

}  // namespace

extern "C" {

/// One message's body: checked, queued and carried out.
EMSCRIPTEN_KEEPALIVE void lsp_receive(const char* body) {
  lsp::Server& server = TheServer();
  server.HandleMessage(body);
  server.RunQueued();
}

/// Runs the work that is due; returns the milliseconds until the next
/// work (the worker sets a timer for it), or -1 for none.
EMSCRIPTEN_KEEPALIVE int lsp_work() {
  lsp::Server& server = TheServer();
  if (server.MillisecondsUntilWork() == 0) server.DoDueWork();
  return server.MillisecondsUntilWork();
}

/// 1 once the client has said exit.
EMSCRIPTEN_KEEPALIVE int lsp_exited() { return TheServer().Exited() ? 1 : 0; }

}  // extern "C"
