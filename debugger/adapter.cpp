/*
 * Turns the JSON text of one debug adapter message into a handler call, a response and any events
 * that follow. HandleMessage checks the message, finds its row in Table and runs the handler. The
 * handler returns the response body or throws RequestError, and work that must follow the response
 * is queued with Later. Everything outgoing passes through Send, which numbers it and hands it to
 * the sink. A session is launched first, then configurationDone starts the program; restart
 * launches and starts in one request.
 */
#include "adapter.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include "dap_texts.h"

namespace dap {

// The arguments must match the printf format. The result is cut at 511 characters, as vsnprintf
// keeps the last byte of the buffer for the terminator.
std::string Text(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char buffer[512];
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

Adapter::Adapter(Sink sink) : sink_(std::move(sink)) {}

// The two flags of a row are needs_launch and while_running. Pause, with both true, needs a
// launched program and is accepted while it moves; stackTrace, with true and false, is refused
// until the program rests.
const std::map<std::string, Adapter::Command>& Adapter::Table() {
  static const std::map<std::string, Command> table = {
      {"initialize", {&Adapter::Initialize, false, false}},
      {"launch", {&Adapter::Launch, false, false}},
      {"configurationDone", {&Adapter::ConfigurationDone, true, false}},
      {"restart", {&Adapter::Restart, true, true}},
      {"disconnect", {&Adapter::Disconnect, false, true}},
      {"terminate", {&Adapter::Terminate, false, true}},
      {"threads", {&Adapter::Threads, false, true}},
      {"stackTrace", {&Adapter::StackTrace, true, false}},
      {"scopes", {&Adapter::Scopes, true, false}},
      {"variables", {&Adapter::Variables, true, false}},
      {"setVariable", {&Adapter::SetVariable, true, false}},
      {"evaluate", {&Adapter::Evaluate, true, false}},
      {"readMemory", {&Adapter::ReadMemory, true, false}},
      {"writeMemory", {&Adapter::WriteMemory, true, false}},
      {"disassemble", {&Adapter::Disassemble, true, false}},
      {"continue", {&Adapter::Continue, true, false}},
      {"next", {&Adapter::Next, true, false}},
      {"stepIn", {&Adapter::StepIn, true, false}},
      {"stepOut", {&Adapter::StepOut, true, false}},
      {"stepBack", {&Adapter::StepBack, true, false}},
      {"reverseContinue", {&Adapter::ReverseContinue, true, false}},
      {"pause", {&Adapter::Pause, true, true}},
      {"setBreakpoints", {&Adapter::SetBreakpoints, false, true}},
      {"setFunctionBreakpoints", {&Adapter::SetFunctionBreakpoints, false, true}},
      {"setInstructionBreakpoints", {&Adapter::SetInstructionBreakpoints, false, true}},
      {"dataBreakpointInfo", {&Adapter::DataBreakpointInfo, true, true}},
      {"setDataBreakpoints", {&Adapter::SetDataBreakpoints, true, true}},
      {"setExceptionBreakpoints", {&Adapter::SetExceptionBreakpoints, false, true}},
  };
  return table;
}

void Adapter::Send(json message) {
  message["seq"] = ++seq_;
  // Texts from files need not be UTF-8: they are sent with replacements.
  sink_(message.dump(-1, ' ', false, json::error_handler_t::replace));
}

// A null body leaves the field out of the event, while an empty object is sent as such.
void Adapter::SendEvent(const std::string& event, json body) {
  json message = {{"type", "event"}, {"event", event}};
  if (!body.is_null()) message["body"] = std::move(body);
  Send(std::move(message));
}

void Adapter::SendResponse(const json& request, bool success, json body, const std::string& message) {
  json response = {{"type", "response"},
                   {"request_seq", request.value("seq", 0L)},
                   {"success", success},
                   {"command", request.value("command", std::string())}};
  // The message, not the success flag, selects the error body; a body passed along with a message
  // is dropped.
  if (!message.empty()) {
    response["message"] = message;
    response["body"] = {{"error", {{"id", 1}, {"format", message}, {"showUser", true}}}};
  } else if (!body.is_null()) {
    response["body"] = std::move(body);
  }
  Send(std::move(response));
}

void Adapter::SendOutput(const std::string& category, const std::string& text) {
  SendEvent("output", {{"category", category}, {"output", text}});
}

// Without a usable request there is nothing to respond to, so the complaint goes out as an output
// event.
void Adapter::HandleUnreadable(const std::string& text) { SendOutput("stderr", text); }

void Adapter::HandleMessage(const std::string& body) {
  // With exceptions turned off, a syntax error yields a discarded value instead of a throw.
  json request = json::parse(body, nullptr, false);
  if (request.is_discarded()) {
    HandleUnreadable(Text(texts::kMalformedMessage, "JSON"));
    return;
  }
  // The type is compared as a JSON value, so a number or a missing field counts as a mismatch and
  // does not throw.
  if (!request.is_object() || request.value("type", json()) != "request" || !request.contains("command") ||
      !request["command"].is_string()) {
    HandleUnreadable(Text(texts::kMalformedMessage, texts::kNotARequest));
    return;
  }
  // SendResponse reads seq as an integer and would throw on a string, even from within the catch
  // blocks below; such a request is answered with request_seq 0.
  if (!request.contains("seq") || !request["seq"].is_number_integer()) request["seq"] = 0;
  const std::string command = request["command"].get<std::string>();
  const auto found = Table().find(command);
  // Handlers can rely on an object: missing arguments, or an array in their place, become an empty
  // one.
  json arguments = request.value("arguments", json::object());
  if (!arguments.is_object()) arguments = json::object();
  try {
    // This test comes first because the next ones dereference the iterator.
    if (found == Table().end()) throw RequestError{Text(texts::kUnknownRequest, command.substr(0, 100).c_str())};
    if (found->second.needs_launch && !session_.Launched()) throw RequestError{texts::kNotLaunched};
    if (!found->second.while_running && session_.Moving()) throw RequestError{texts::kRunning};
    json result = (this->*found->second.handler)(arguments);
    SendResponse(request, true, std::move(result), "");
  } catch (const RequestError& error) {
    // Actions queued before the handler failed must not run after a failure response.
    later_.clear();
    SendResponse(request, false, nullptr, error.message);
  } catch (const json::exception& error) {
    later_.clear();
    SendResponse(request, false, nullptr, Text(texts::kBadArgument, error.what()));
  } catch (const std::exception& error) {
    // Memory running out in a large answer ends that request only.
    later_.clear();
    SendResponse(request, false, nullptr, Text(texts::kBadArgument, error.what()));
  }
  // The queue is emptied before the actions run, so one that queues more work does not change the
  // vector being walked.
  std::vector<std::function<void()>> actions;
  actions.swap(later_);
  for (auto& action : actions) action();
}

// A capability set to true invites its requests, so each needs its row in Table: supportsStepBack
// covers both stepBack and reverseContinue.
json Adapter::Initialize(const json&) {
  return {{"supportsConfigurationDoneRequest", true},
          {"supportsStepBack", true},
          {"supportsFunctionBreakpoints", true},
          {"supportsConditionalBreakpoints", true},
          {"supportsHitConditionalBreakpoints", true},
          {"supportsEvaluateForHovers", true},
          {"supportsSetVariable", true},
          {"supportsRestartRequest", true},
          {"supportsTerminateRequest", true},
          {"supportsDataBreakpoints", true},
          {"supportsInstructionBreakpoints", true},
          {"supportsReadMemoryRequest", true},
          {"supportsWriteMemoryRequest", true},
          {"supportsDisassembleRequest", true},
          {"supportsSteppingGranularity", false},
          {"supportsValueFormattingOptions", true}};
}

bool Adapter::LaunchProgram(const json& arguments, std::string* error) {
  if (!arguments.contains("program") || !arguments["program"].is_string()) {
    *error = texts::kNoProgram;
    return false;
  }
  // The directory changes for the whole process and before the launch, so relative paths opened
  // later start from it. It stays changed if a later step fails.
  if (arguments.contains("cwd") && arguments["cwd"].is_string() &&
      chdir(arguments["cwd"].get<std::string>().c_str()) != 0) {
    *error = Text(texts::kBadArgument, "cwd");
    return false;
  }
  if (!session_.Prepare()) {
    *error = texts::kNoMemory;
    return false;
  }
  LaunchOptions options;
  options.program = arguments["program"].get<std::string>();
  // An optional path of the wrong type is ignored, not refused.
  if (arguments.contains("labels") && arguments["labels"].is_string())
    options.labels = arguments["labels"].get<std::string>();
  if (arguments.contains("eprom") && arguments["eprom"].is_string())
    options.eprom = arguments["eprom"].get<std::string>();
  const json folders = arguments.value("includeFolders", json::array());
  if (folders.is_array()) {
    for (const json& folder : folders) {
      if (folder.is_string()) options.include_folders.push_back(folder.get<std::string>());
    }
  }
  // A value that is not a boolean, such as "yes", throws here, and HandleMessage answers with a
  // bad argument error.
  stop_on_entry_ = arguments.value("stopOnEntry", false);
  std::string output;
  const bool launched = session_.Launch(options, &output, error);
  // Sent at once and also after a failed launch, so the output reaches the client before the
  // response.
  if (!output.empty()) SendOutput("console", output);
  return launched;
}

json Adapter::Launch(const json& arguments) {
  if (session_.Launched()) throw RequestError{texts::kAlreadyLaunched};
  std::string error;
  if (!LaunchProgram(arguments, &error)) throw RequestError{error};
  // Kept only after success, for a restart that brings no arguments of its own.
  launch_arguments_ = arguments;
  ResolveAgain();
  // Queued so that the launch response precedes the event, which tells the client to send its
  // breakpoints and then configurationDone.
  Later([this] { SendEvent("initialized", nullptr); });
  return nullptr;
}

void Adapter::StartProgram() {
  if (stop_on_entry_) {
    SendStopped(Stop{StopReason::kEntry, "", {}});
  } else {
    BeginMotion(Session::Motion::kContinue, true);
  }
}

json Adapter::ConfigurationDone(const json&) {
  // A repeated configurationDone is still answered with success but does not start the program
  // again.
  if (!configured_) {
    configured_ = true;
    Later([this] { StartProgram(); });
  }
  return nullptr;
}

json Adapter::Restart(const json& arguments) {
  // Arguments in the request replace the stored ones as a whole; they are not merged. If the
  // launch fails, the stored ones remain for the next restart.
  json launch = launch_arguments_;
  if (arguments.contains("arguments") && arguments["arguments"].is_object()) launch = arguments["arguments"];
  std::string error;
  if (!LaunchProgram(launch, &error)) throw RequestError{error};
  launch_arguments_ = launch;
  ResolveAgain();
  Later([this] { StartProgram(); });
  return nullptr;
}

// The machine raises no exceptions: there are no filters to set.
json Adapter::SetExceptionBreakpoints(const json&) { return json::object(); }

json Adapter::Disconnect(const json&) {
  session_.Pause();
  // Only sets the flag; HandleMessage still sends the response afterwards.
  finished_ = true;
  return nullptr;
}

json Adapter::Terminate(const json&) {
  session_.Pause();
  // The event follows the response, and finished_ is left alone, unlike in Disconnect.
  Later([this] { SendEvent("terminated", json::object()); });
  return nullptr;
}

}  // namespace dap
