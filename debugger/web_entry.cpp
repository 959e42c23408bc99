// The adapter in a page's worker: there is no pipe, so the worker hands it
// each message's body and, while a motion runs, asks it for one slice at a
// time, so that a pause sent meanwhile is read between two slices. Every
// message the adapter sends goes to the worker's Module.onMessage.
#include <emscripten.h>

#include <memory>
#include <string>

#include "adapter.h"

namespace {

EM_JS(void, SendToWorker, (const char* body, std::size_t size), {
  Module.onMessage(UTF8ToString(body, size));
});

dap::Adapter& TheAdapter() {
  static const std::unique_ptr<dap::Adapter> adapter =
      std::make_unique<dap::Adapter>([](const std::string& body) { SendToWorker(body.data(), body.size()); });
  return *adapter;
}

}  // namespace

extern "C" {

/// One message's body: checked and answered.
EMSCRIPTEN_KEEPALIVE void dap_receive(const char* body) { TheAdapter().HandleMessage(body); }

/// Runs one slice of the motion under way; 1 while a motion still runs.
EMSCRIPTEN_KEEPALIVE int dap_run_slice() {
  dap::Adapter& adapter = TheAdapter();
  if (adapter.Running()) adapter.RunSlice();
  return adapter.Running() ? 1 : 0;
}

}  // extern "C"
