// The protocol side of tirrel-dap: each request is answered by one
// function of a dispatch table, which takes the request's arguments and
// returns the response's body; events go out through the same sink. The
// machine side is the Session.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "session.h"

namespace dap {

using nlohmann::json;

/// A request that cannot be answered: its error response's text.
struct RequestError {
  std::string message;
};

class Adapter {
 public:
  using Sink = std::function<void(const std::string& body)>;
  explicit Adapter(Sink sink);

  void HandleMessage(const std::string& body);
  /// A message that could not be read: told as an output event.
  void HandleUnreadable(const std::string& text);

  /// Whether a motion runs; then RunSlice goes on with it.
  bool Running() const { return session_.Moving(); }
  /// Runs about ten milliseconds of the motion.
  void RunSlice();
  /// After disconnect.
  bool Finished() const { return finished_; }

  /// The steps a slice takes now (tests and the bench read it).
  std::uint64_t SliceSteps() const { return slice_steps_; }

 private:
  using Handler = json (Adapter::*)(const json& arguments);
  struct Command {
    Handler handler;
    bool needs_launch;
    bool while_running;  // may be answered while a motion runs
  };
  static const std::map<std::string, Command>& Table();

  void Send(json message);
  void SendEvent(const std::string& event, json body);
  void SendResponse(const json& request, bool success, json body, const std::string& message);
  void SendStopped(const Stop& stop);
  void SendOutput(const std::string& category, const std::string& text);
  void Later(std::function<void()> action) { later_.push_back(std::move(action)); }

  // Lifecycle (adapter.cpp).
  json Initialize(const json& arguments);
  json Launch(const json& arguments);
  json ConfigurationDone(const json& arguments);
  json Restart(const json& arguments);
  json Disconnect(const json& arguments);
  json Terminate(const json& arguments);
  json SetExceptionBreakpoints(const json& arguments);
  void StartProgram();
  bool LaunchProgram(const json& arguments, std::string* error);

  // Motions (adapter_motion.cpp).
  json Continue(const json& arguments);
  json Next(const json& arguments);
  json StepIn(const json& arguments);
  json StepOut(const json& arguments);
  json Pause(const json& arguments);
  json StepBack(const json& arguments);
  json ReverseContinue(const json& arguments);
  void BeginMotion(Session::Motion motion, bool check_first);

  // State (adapter_state.cpp).
  json Threads(const json& arguments);
  json StackTrace(const json& arguments);
  json Scopes(const json& arguments);
  json Variables(const json& arguments);
  json SetVariable(const json& arguments);
  json Evaluate(const json& arguments);
  json ReadMemory(const json& arguments);
  json WriteMemory(const json& arguments);
  json Disassemble(const json& arguments);
  json RegisterVariables(bool hex, bool hex_counters) const;
  json LabelVariables(bool hex) const;
  json MemoryVariables(bool hex) const;

  // Breakpoints (adapter_breakpoints.cpp).
  json SetBreakpoints(const json& arguments);
  json SetFunctionBreakpoints(const json& arguments);
  json SetInstructionBreakpoints(const json& arguments);
  json DataBreakpointInfo(const json& arguments);
  json SetDataBreakpoints(const json& arguments);
  json ResolveLines(const std::string& source, const json& specs, std::vector<int>& ids);
  json ResolveFunctions(const json& specs, std::vector<int>& ids);
  json ResolveInstructions(const json& specs, std::vector<int>& ids);
  void ResolveAgain();
  void ApplyConditions(const json& asked, Breakpoint& breakpoint);

  Sink sink_;
  Session session_;
  long seq_ = 0;
  bool finished_ = false;
  bool configured_ = false;
  bool stop_on_entry_ = false;
  json launch_arguments_;
  std::vector<std::function<void()>> later_;
  std::uint64_t slice_steps_ = std::uint64_t{1} << 20;

  // The breakpoints as the client asked for them, resolved again when the
  // program changes; the ids stay.
  struct Requested {
    json specs = json::array();
    std::vector<int> ids;
  };
  std::map<std::string, Requested> requested_lines_;
  Requested requested_functions_;
  Requested requested_instructions_;
};

/// A text of the message table with its values filled in.
std::string Text(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace dap
