// Real clients on the server binary: the protocol library that VS Code's
// client uses, from a node test (tests/lsp/client/client_test.js, its
// packages pinned by the lock file there and installed with npm ci into
// the build folder), and Neovim's built-in client, headless.
#include <gtest/gtest.h>

#include <string>

#include "../toolchain/host_tools.h"
#include "lsp_support.h"
#include "run_process.h"

namespace {

// Starts the built server under two independent editor clients and judges it by what those clients
// report. Each test is skipped when its program is not on the path, works in a temporary folder
// and runs the client as a child process. The node test reports on standard output, while the
// Neovim script writes its results to a file that is read afterwards.
const std::string kSourceRoot = SOURCE_ROOT;

TEST(EditorClients, TheProtocolLibraryOfVsCodeDrivesTheServer) {
  if (hosttools::FindOnPath("node").empty() || hosttools::FindOnPath("npm").empty())
    GTEST_SKIP() << "node or npm is not installed";
  const std::string modules = hosttools::BuildFolderOf(MORWEN_BIN) + "/lsp-npm";
  auto setup = testsupport::Run({"/bin/sh", kSourceRoot + "/tests/lsp/client/npm-setup.sh", modules},
                                {"", true, "", 280});
  // The client test is handed the node_modules folder below this one, so going on after a failed
  // setup would only hide the real cause.
  ASSERT_EQ(setup.exit_code, 0) << setup.out << setup.err;
  lsptest::Folder work;
  auto run = testsupport::Run({hosttools::FindOnPath("node"), kSourceRoot + "/tests/lsp/client/client_test.js",
                               modules + "/node_modules", MORWEN_LSP_BIN, MORWEN_BIN, work.path(), kSourceRoot},
                              {"", true, "", 280});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  // The summary line is demanded besides the exit status, so a run that ends quietly without
  // reporting its tests does not pass.
  EXPECT_NE(run.out.find("# fail 0"), std::string::npos) << run.out;
}

TEST(EditorClients, NeovimsBuiltInClientWorksOnTheExamples) {
  if (hosttools::FindOnPath("nvim").empty()) GTEST_SKIP() << "nvim is not installed";
  lsptest::Folder work;
  // The client works on copies, because its checks rename a label in two files and rename the
  // include.
  for (const char* name : {"sum.s", "table.inc"})
    work.Write(name, testsupport::ReadFileBytes(kSourceRoot + "/examples/" + name));
  const std::string results = work.Path("results.txt");
  // env sets the variables for this child alone. --clean keeps the user's own configuration and
  // plugins out, and -n turns swap files off.
  auto run = testsupport::Run(
      {"/usr/bin/env", "LSP_SERVER=" + std::string(MORWEN_LSP_BIN), "LSP_MORWEN=" + std::string(MORWEN_BIN),
       "LSP_EXAMPLES=" + work.path(), "LSP_RESULTS=" + results, hosttools::FindOnPath("nvim"), "--headless",
       "--clean", "-n", "-c", "luafile " + kSourceRoot + "/tests/lsp/client/nvim_client.lua"},
      {"", true, work.path(), 120});
  EXPECT_FALSE(run.timed_out);
  const std::string report = testsupport::ReadFileBytes(results);
  // An empty report holds no FAIL either, so the loop below also demands the line of every check
  // by name.
  EXPECT_EQ(report.find("FAIL"), std::string::npos) << report << run.err;
  for (const char* check : {"ok error at its line", "ok error cleared", "ok definition in the include", "ok hover on LW",
                            "ok completion of a label", "ok signature help in ADDI", "ok rename in two files",
                            "ok code unchanged by the rename", "ok include renamed"})
    EXPECT_NE(report.find(check), std::string::npos) << check << "\n" << report;
}

}  // namespace
