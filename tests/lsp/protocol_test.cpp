// The framing of messages and the reading of the assembler's own reports.
#include <gtest/gtest.h>

#include <string>

#include "assembly.h"
#include "json_rpc.h"
#include "lsp_support.h"

namespace {

using Status = lsp::MessageReader::Status;

// The pieces of 1 and 3 bytes cut through header names, line ends and bodies, while 1000 is more
// than the whole stream, so both messages arrive in a single Feed. The second message is written
// by hand to put another header field before the length.
TEST(MessageReader, FramesMessagesFedInAnyPieces) {
  const std::string stream = lsp::FrameMessage("{\"a\":1}") + "Content-Type: x\r\nContent-Length: 2\r\n\r\n{}";
  for (std::size_t piece : {1u, 3u, 1000u}) {
    SCOPED_TRACE(piece);
    lsp::MessageReader reader;
    std::vector<std::string> bodies;
    std::string body, detail;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      // The std::min keeps the last piece inside the stream when its length is no multiple of the
      // piece.
      reader.Feed(stream.data() + at, std::min(piece, stream.size() - at));
      // The reader is drained after each piece, since one Feed may complete no message, one or
      // both. Next is asked until it reports kNeedMore; a single call per piece would leave the
      // second body unread when the piece is 1000.
      for (Status s; (s = reader.Next(&body, &detail)) != Status::kNeedMore;) {
        EXPECT_EQ(s, Status::kMessage);
        bodies.push_back(body);
      }
    }
    EXPECT_EQ(bodies, (std::vector<std::string>{"{\"a\":1}", "{}"}));
  }
}

// For each case the first Next must report the fault, and the calls after it must return the two
// good messages. Leftovers such as {"id":2} or the quoted "Content-Length: 3" inside a body must
// not come out as messages in between.
TEST(MessageReader, RefusesBadHeadersAndGoesOnWithTheNextMessage) {
  struct Case {
    std::string bytes;
    Status first;
  };
  // A bad header may have a body behind it, and the next header follows
  // that body without a line end: the reader finds it all the same.
  const Case cases[] = {
      {"Content-Type: x\r\n\r\n", Status::kNoContentLength},
      {"Content-Type: x\r\n\r\n{\"id\":1,\"method\":\"initialize\"}", Status::kNoContentLength},
      {"Content-Length: abc\r\n\r\n[1,{\"a\":\"Content-Length: 3\"}]", Status::kNoContentLength},
      {"Content-Length: 12 13\r\nX: y\r\n\r\n{\"id\":2}\n", Status::kNoContentLength},
      {"Content-Length: 2147483648\r\n\r\n" + std::string(100, 'x'), Status::kContentTooLong},
      {std::string(lsp::kMaxHeaderBytes + 10, 'h') + "\r\n\r\n", Status::kHeaderTooLong},
      {std::string(lsp::kMaxHeaderBytes + 10, 'h') + "\r\n", Status::kHeaderTooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 40));
    lsp::MessageReader reader;
    reader.Feed(c.bytes.data(), c.bytes.size());
    std::string body, detail;
    EXPECT_EQ(reader.Next(&body, &detail), c.first);
    // The claimed length is 2^31, one more than a signed 32-bit integer holds, and detail must
    // repeat it as text. Messages fed now would count as part of that body, so this case ends
    // here.
    if (c.first == Status::kContentTooLong) {
      EXPECT_EQ(detail, "2147483648");
      continue;  // the rest of the claimed body is still skipped
    }
    // Two messages follow the fault: the first shows that the reader finds a header again, the
    // second that it is back in step afterwards.
    const std::string next = lsp::FrameMessage("{}") + lsp::FrameMessage("[]");
    for (char byte : next) reader.Feed(&byte, 1);  // the header may come in pieces
    EXPECT_EQ(reader.Next(&body, &detail), Status::kMessage);
    EXPECT_EQ(body, "{}");
    EXPECT_EQ(reader.Next(&body, &detail), Status::kMessage);
    EXPECT_EQ(body, "[]");
  }
}

// The limit itself is still allowed: 64 open brackets pass and 65 are too deep.
TEST(MessageReader, MeasuresNestingWithoutCountingBracketsInStrings) {
  const std::string deep = std::string(65, '[') + std::string(65, ']');
  const std::string limit = std::string(64, '[') + std::string(64, ']');
  EXPECT_TRUE(lsp::NestedDeeperThan(deep, lsp::kMaxNesting));
  EXPECT_FALSE(lsp::NestedDeeperThan(limit, lsp::kMaxNesting));
  // The hundred brackets stand inside a string that also holds an escaped quote, so the real depth
  // is 1, that of the outer object.
  EXPECT_FALSE(lsp::NestedDeeperThan("{\"text\":\"" + std::string(100, '[') + "\\\"\"}", lsp::kMaxNesting));
}

TEST(LocatedLines, BecomeDiagnosticsWithTheirNotes) {
  const std::string text =
      "prog.s:4: error 104: Wrong argument!   During translation of a block the argument 'R99'  is unknown in line 0!\n"
      "inc/m.inc:9: note: in the expansion of macro 'INNER' called here\n"
      "prog.s: error 102: INTERNAL ERROR!!   Unknown block type 'x'.\n"
      "/abs/w.s:3: warning 20: Line 3: Value 70000 of '70000' does not fit into 16 bits; 0x1170 is kept.\n"
      "Out of memory!\n";
  auto found = lsp::ParseLocatedLines(text, "/root", "/root/prog.s");
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].path, "/root/prog.s");
  EXPECT_EQ(found[0].line, 4);
  EXPECT_EQ(found[0].number, 104);
  EXPECT_FALSE(found[0].warning);
  ASSERT_EQ(found[0].notes.size(), 1u);
  EXPECT_EQ(found[0].notes[0].path, "/root/inc/m.inc");
  EXPECT_EQ(found[0].notes[0].line, 9);
  EXPECT_EQ(found[1].line, 0);
  EXPECT_EQ(found[1].number, 102);
  EXPECT_EQ(found[2].path, "/abs/w.s");
  EXPECT_TRUE(found[2].warning);
  EXPECT_EQ(found[3].message, "Out of memory!");
  EXPECT_EQ(found[3].path, "/root/prog.s");
}

TEST(LabelList, GivesEveryAddress) {
  auto labels = lsp::ParseLabelList("0x00000000 start\n0x00800000 table\n0x00000003 DEC/over\n");
  EXPECT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels["table"], 0x800000u);
  EXPECT_EQ(labels["DEC/over"], 3u);
}

// The in-process records are what the command line reports with -e -w
// for a file on the disk, and the unsaved text of an open include is read.
TEST(Assembler, ReportsWhatTheCommandLineReports) {
  lsptest::Folder folder;
  // The value 70000 is beyond 16 bits, and the macro BAD names the register R99. This source
  // includes the macro without calling it; call.s below calls it, so the two runs cover different
  // reports.
  const std::string main = folder.Write("main.s", "        PC = 0\n#include part.inc\n        ADDI R1 R0 70000\n");
  const std::string part = folder.Write("part.inc", "MA BAD (0)\n  ADD R1 R2 R99\nME\n");
  const std::string with_call = folder.Write("call.s", "#include part.inc\n  PC = 0\n  BAD\n");
  lsp::Workspace workspace;
  workspace.SetRoot(folder.path());
  auto assemble = [&](const std::string& main) { return lsp::Assemble(workspace, main); };
  for (const char* name : {"main.s", "call.s"}) {
    SCOPED_TRACE(name);
    auto run = assemble(folder.Path(name));
    auto command_line = testsupport::Run({MORWEN_BIN, "-e", "-w", name, "out.cod"}, {"", true, folder.path()});
    EXPECT_EQ(run.exit_status, command_line.exit_code);
    // The command line gets the bare file name in its own folder, the in-process run a full path.
    // Parsing with the folder as root makes the paths comparable.
    auto expected = lsp::ParseLocatedLines(command_line.err, folder.path(), folder.Path(name));
    // The loop below indexes both lists together, so unequal sizes must end the test here.
    ASSERT_EQ(run.diagnostics.size(), expected.size());
    ASSERT_FALSE(expected.empty());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(run.diagnostics[i].path, expected[i].path);
      EXPECT_EQ(run.diagnostics[i].line, expected[i].line);
      EXPECT_EQ(run.diagnostics[i].message, expected[i].message);
      EXPECT_EQ(run.diagnostics[i].notes.size(), expected[i].notes.size());
    }
  }
  // The open text puts R3 in place of R99 while the disk keeps the faulty line. An empty list of
  // diagnostics therefore shows that the unsaved text was read, and the last check that the file
  // was left alone.
  workspace.Open(part, "MA BAD (0)\n  ADD R1 R2 R3\nME\n");
  auto fixed = assemble(with_call);
  // A run without any diagnostic ends with status 1 here, so 1 must not be read as a failure.
  EXPECT_EQ(fixed.exit_status, 1);
  EXPECT_TRUE(fixed.diagnostics.empty());
  EXPECT_EQ(testsupport::ReadFileBytes(part), "MA BAD (0)\n  ADD R1 R2 R99\nME\n");
  // PC = 0 sets the address back after the first NOP, so both labels stand at 0 and each must
  // still be found by its name.
  workspace.Open(main, "start: NOP\nPC = 0\nhere: NOP\n");
  auto labels = assemble(main);
  EXPECT_EQ(labels.addresses.at("here"), 0u);
  EXPECT_EQ(labels.addresses.at("start"), 0u);
}

}  // namespace
