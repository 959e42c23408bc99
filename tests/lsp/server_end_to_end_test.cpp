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

std::string Message(const Json& message) { return lsp::FrameMessage(message.dump()); }

// The id is what AnswerTo later searches for, so each request within one input needs its own.
std::string Request(int id, const std::string& method, const Json& params = Json::object()) {
  return Message({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
}

// Without an id this is a notification, which JSON-RPC leaves unanswered, even when it fails.
std::string Notify(const std::string& method, const Json& params = Json::object()) {
  return Message({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

// Splits the server's output by its headers. For "Content-Length: 2", a blank line and {}, the
// number is read at offset 16, the body starts at 21 and the next search at 23. Going on behind
// the body keeps text inside an answer from being taken for a header.
std::vector<Json> Answers(const std::string& out) {
  std::vector<Json> answers;
  std::size_t at = 0;
  while ((at = out.find("Content-Length: ", at)) != std::string::npos) {
    std::size_t length = std::stoul(out.substr(at + 16));
    std::size_t body = out.find("\r\n\r\n", at) + 4;
    answers.push_back(Json::parse(out.substr(body, length)));
    at = body + length;
  }
  return answers;
}

// The pointer leads into the given vector and holds only as long as that does. Null means that no
// answer carries this id.
const Json* AnswerTo(const std::vector<Json>& answers, int id) {
  for (const Json& answer : answers)
    if (answer.contains("id") && answer["id"] == id) return &answer;
  return nullptr;
}

// Collects the errors with a null id, in the order sent; the server uses these where it could not
// tie a fault to a request.
std::vector<Json> ErrorsWithoutId(const std::vector<Json>& answers) {
  std::vector<Json> errors;
  for (const Json& answer : answers)
    if (answer.contains("error") && answer["id"].is_null()) errors.push_back(answer["error"]);
  return errors;
}

class ServerBinary : public ::testing::Test {
 protected:
  // Takes id 1, so the tests number their own requests from 2.
  std::string Initialize() {
    return Request(1, "initialize", {{"rootUri", "file://" + folder_.path()}, {"capabilities", Json::object()}}) +
           Notify("initialized");
  }
  // The whole input is handed over at once and the output is looked at after the run, so an input
  // ends with exit or simply runs out.
  testsupport::RunResult Serve(const std::string& input) {
    return testsupport::Run({MORWEN_LSP_BIN}, {input, false, folder_.path(), 120});
  }
  // No test here writes a.s to the disk: the server knows it from didOpen or not at all.
  lsptest::Folder folder_;
};

TEST_F(ServerBinary, AnswersBadMessagesAndGoesOn) {
  const std::string uri = "file://" + folder_.Path("a.s");
  std::string input = Initialize();
  input += lsp::FrameMessage("{not json");
  input += "Content-Type: x\r\n\r\n";
  input += lsp::FrameMessage("[1,2]");
  input += Request(2, "no/such/method");
  // An unknown notification must stay silent; an answer with a null id would raise the count of
  // three errors below.
  input += Notify("no/such/notification");
  input += Notify("textDocument/didOpen", {{"textDocument", {{"uri", uri}, {"languageId", "morwen"}, {"version", 1}, {"text", "x: NOP\n"}}}});
  // The text has a single line, so this position lies far behind its end. It must still give a
  // result, as must the negative line and the character 1e12, which no 32-bit integer holds.
  input += Request(3, "textDocument/hover", {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 99999}, {"character", 7}}}});
  input += Request(4, "textDocument/definition", {{"textDocument", {{"uri", uri}}}, {"position", {{"line", -5}, {"character", 1e12}}}});
  // The position is missing, which is the one case here of invalid parameters, -32602.
  input += Request(5, "textDocument/hover", {{"textDocument", {{"uri", uri}}}});
  input += Request(6, "textDocument/hover", {{"textDocument", {{"uri", "http://x/y"}}}, {"position", {{"line", 0}, {"character", 0}}}});
  input += Request(7, "shutdown");
  // After shutdown a request is refused with -32600, though the same method was answered before.
  input += Request(8, "textDocument/hover", {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 0}, {"character", 0}}}});
  input += Notify("exit");
  auto run = Serve(input);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  auto answers = Answers(run.out);
  auto errors = ErrorsWithoutId(answers);
  // The three are the broken JSON and the header without a length, both -32700, then the array
  // [1,2], which is valid JSON but no request, -32600. The size is asserted because the lines
  // below index the list.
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

// Each bad piece is followed by a request that must be answered.
TEST_F(ServerBinary, ReadsOnAfterEveryFramingFault) {
  const Json hover_params = {{"textDocument", {{"uri", "file://" + folder_.Path("a.s")}}},
                             {"position", {{"line", 0}, {"character", 0}}}};
  // The body is a shutdown request on purpose: if the server ran it from behind a bad header, an
  // answer with id 90 would appear.
  const std::string body = Json{{"jsonrpc", "2.0"}, {"id", 90}, {"method", "shutdown"}}.dump();
  std::string input = Initialize();
  input += "Content-Type: x\r\n\r\n" + body;
  input += Request(2, "textDocument/hover", hover_params);
  input += "Content-Length: 1x\r\n\r\n" + body;
  input += Request(3, "textDocument/hover", hover_params);
  // Longer than the header limit and ended by one line end, with no blank line to close the
  // header.
  input += std::string(lsp::kMaxHeaderBytes + 100, 'h') + "\r\n";
  input += Request(4, "textDocument/hover", hover_params);
  // The framing is correct here and the fault lies in the 60000 nested arrays. The error comes
  // with a null id, so no answer carries the 5 written in the message.
  input += lsp::FrameMessage("{\"jsonrpc\":\"2.0\",\"id\":5,\"method\":\"x\",\"params\":" +
                             std::string(60000, '[') + std::string(60000, ']') + "}");
  input += Request(6, "textDocument/hover", hover_params);
  input += Request(7, "shutdown") + Notify("exit");
  auto run = Serve(input);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  auto answers = Answers(run.out);
  auto errors = ErrorsWithoutId(answers);
  // One error for each bad piece, in the order sent: two headers without a usable length, the
  // overlong header and the nesting.
  ASSERT_EQ(errors.size(), 4u);
  EXPECT_EQ(errors[0]["code"], -32700);
  EXPECT_EQ(errors[1]["code"], -32700);
  EXPECT_EQ(errors[2]["code"], -32600);
  EXPECT_EQ(errors[3]["code"], -32600);
  EXPECT_EQ(errors[3]["message"], "Message nested deeper than 64 levels");
  EXPECT_EQ(AnswerTo(answers, 90), nullptr);  // the unframed bodies are not run
  EXPECT_EQ(AnswerTo(answers, 5), nullptr);
  for (int id : {2, 3, 4, 6, 7}) EXPECT_NE(AnswerTo(answers, id), nullptr) << id;
}

TEST_F(ServerBinary, AnswersACancelledRequestWithItsError) {
  const Json hover_params = {{"textDocument", {{"uri", "file://" + folder_.Path("a.s")}}},
                             {"position", {{"line", 0}, {"character", 0}}}};
  // Sent in one write, so the cancellation is read while the request waits.
  std::string input = Initialize() + Request(2, "textDocument/hover", hover_params) +
                      Notify("$/cancelRequest", {{"id", 2}}) + Request(3, "textDocument/hover", hover_params) +
                      Notify("$/cancelRequest", {{"id", 99}}) + Request(4, "shutdown") + Notify("exit");
  // On Linux a pipe takes a write of up to 4096 bytes in one piece, so a longer input could reach
  // the server in parts, with request 2 answered before its cancellation is read.
  ASSERT_LT(input.size(), 4096u);
  auto run = Serve(input);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  auto answers = Answers(run.out);
  const Json* cancelled = AnswerTo(answers, 2);
  ASSERT_NE(cancelled, nullptr);
  // The protocol's code for a cancelled request; the request still gets an answer, and request 3
  // its normal result.
  EXPECT_EQ((*cancelled)["error"]["code"], -32800);
  ASSERT_NE(AnswerTo(answers, 3), nullptr);
  EXPECT_TRUE(AnswerTo(answers, 3)->contains("result"));
}

TEST_F(ServerBinary, SkipsAHugeBodyWithoutTakingItsMemory) {
  // The header claims 2^31 bytes, but only 1048576 follow before the input ends, so the error must
  // not wait for the full body.
  std::string input = Initialize() + "Content-Length: 2147483648\r\n\r\n" + std::string(1 << 20, 'x');
  auto run = Serve(input);
  EXPECT_EQ(run.exit_code, 1);  // the input ended without exit
  auto errors = ErrorsWithoutId(Answers(run.out));
  // Exactly one error: the bytes of the skipped body must not be reported as further bad headers.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]["message"], "Content-Length 2147483648 is beyond the limit");
}

}  // namespace
