// The server binary on a pipe, fed the bad inputs a client or an attacker
// may send: each gets the protocol's answer, and the server goes on.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "json_rpc.h"
#include "lsp_support.h"
#include "run_process.h"

namespace {

using Json = nlohmann::json;

// Runs the server as a child process, hands it a whole session as one input and examines
// everything it wrote once it has ended. The helpers wrap JSON into framed messages, and Answers
// takes the output apart again. Requests are matched to their answers by id, so ids must not
// repeat within a session; Initialize already uses 1. Errors for messages whose id could not be
// read have a null id and are compared in order.
std::string Message(const Json& message) { return lsp::FrameMessage(message.dump()); }

std::string Request(int id, const std::string& method, const Json& params = Json::object()) {
  return Message({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
}

// Has no id, so the protocol allows no answer to it.
std::string Notify(const std::string& method, const Json& params = Json::object()) {
  return Message({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

std::vector<Json> Answers(const std::string& out) {
  std::vector<Json> answers;
  std::size_t at = 0;
  while ((at = out.find("Content-Length: ", at)) != std::string::npos) {
    // The header's name with its colon and blank is 16 characters long, and stoul stops at the
    // carriage return after the digits.
    std::size_t length = std::stoul(out.substr(at + 16));
    std::size_t body = out.find("\r\n\r\n", at) + 4;
    answers.push_back(Json::parse(out.substr(body, length)));
    // Going on behind the body keeps header-like text inside a message from being taken for the
    // next header.
    at = body + length;
  }
  return answers;
}

// The pointer leads into the caller's vector and is valid only while that lives unchanged; null
// means that no answer has this id.
const Json* AnswerTo(const std::vector<Json>& answers, int id) {
  for (const Json& answer : answers)
    if (answer.contains("id") && answer["id"] == id) return &answer;
  return nullptr;
}

std::vector<Json> ErrorsWithoutId(const std::vector<Json>& answers) {
  std::vector<Json> errors;
  for (const Json& answer : answers)
    if (answer.contains("error") && answer["id"].is_null()) errors.push_back(answer["error"]);
  return errors;
}

class ServerBinary : public ::testing::Test {
 protected:
  std::string Initialize() {
    return Request(1, "initialize", {{"rootUri", "file://" + folder_.path()}, {"capabilities", Json::object()}}) +
           Notify("initialized");
  }
  testsupport::RunResult Serve(const std::string& input) {
    return testsupport::Run({MORWEN_LSP_BIN}, {input, false, folder_.path(), 120});
  }
  lsptest::Folder folder_;
};

TEST_F(ServerBinary, AnswersBadMessagesAndGoesOn) {
  const std::string uri = "file://" + folder_.Path("a.s");
  std::string input = Initialize();
  // This broken body, the header without a length and the array below account for the three errors
  // without an id: two parse errors, -32700, then an invalid request, -32600.
  input += lsp::FrameMessage("{not json");
  input += "Content-Type: x\r\n\r\n";
  input += lsp::FrameMessage("[1,2]");
  input += Request(2, "no/such/method");
  // An unknown notification is dropped in silence; an error for it would raise that count to four.
  input += Notify("no/such/notification");
  input += Notify("textDocument/didOpen", {{"textDocument", {{"uri", uri}, {"languageId", "morwen"}, {"version", 1}, {"text", "x: NOP\n"}}}});
  input += Request(3, "textDocument/hover", {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 99999}, {"character", 7}}}});
  // The line is negative and 1e12 is beyond a 32-bit integer, yet a position outside the text
  // still has to get a result, not an error.
  input += Request(4, "textDocument/definition", {{"textDocument", {{"uri", uri}}}, {"position", {{"line", -5}, {"character", 1e12}}}});
  // Here the position is absent, which is a fault of the parameters and gives -32602.
  input += Request(5, "textDocument/hover", {{"textDocument", {{"uri", uri}}}});
  input += Request(6, "textDocument/hover", {{"textDocument", {{"uri", "http://x/y"}}}, {"position", {{"line", 0}, {"character", 0}}}});
  input += Request(7, "shutdown");
  // After shutdown only exit is still acceptable, so a request that is otherwise well formed gets
  // -32600.
  input += Request(8, "textDocument/hover", {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 0}, {"character", 0}}}});
  input += Notify("exit");
  auto run = Serve(input);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  auto answers = Answers(run.out);
  auto errors = ErrorsWithoutId(answers);
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0]["code"], -32700);
  EXPECT_EQ(errors[1]["code"], -32700);
  EXPECT_EQ(errors[2]["code"], -32600);
  struct Case {
    int id;
    int code;  // 0: a result
  };
  for (const Case& c : {Case{2, -32601}, Case{3, 0}, Case{4, 0}, Case{5, -32602}, Case{6, 0}, Case{7, 0}, Case{8, -32600}}) {
    SCOPED_TRACE(c.id);
    const Json* answer = AnswerTo(answers, c.id);
    ASSERT_NE(answer, nullptr);
    if (c.code) EXPECT_EQ((*answer)["error"]["code"], c.code);
    else EXPECT_TRUE(answer->contains("result"));
  }
}

TEST_F(ServerBinary, SkipsAHugeBodyWithoutTakingItsMemory) {
  // The header claims 2 GiB but only 1 MiB follows, so the input ends while the body is still
  // being skipped.
  std::string input = Initialize() + "Content-Length: 2147483648\r\n\r\n" + std::string(1 << 20, 'x');
  auto run = Serve(input);
  EXPECT_EQ(run.exit_code, 1);  // the input ended without exit
  auto errors = ErrorsWithoutId(Answers(run.out));
  // Exactly one error shows that the bytes after the refused header were taken as its body and not
  // read as further headers.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]["message"], "Content-Length 2147483648 is beyond the limit");
}

}  // namespace
