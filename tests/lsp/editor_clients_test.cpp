// Real clients on the server binary: the protocol library that VS Code's
// client uses, from a node test (tests/lsp/client/client_test.js, its
// packages pinned by the lock file there and installed with npm ci into
// the build folder), and Neovim's built-in client, headless, set up by the
// snippet of docs/editors.md.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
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

// The Neovim set-up of docs/editors.md as a user copies it: the indented
// block after its "init.lua" line, the repository's path put in.
std::string NeovimSnippet() {
  const std::string guide = testsupport::ReadFileBytes(kSourceRoot + "/docs/editors.md");
  std::size_t at = guide.find("Neovim (0.7 or later");
  at = guide.find("\n\n", at) + 2;
  std::string snippet;
  for (std::size_t end; at < guide.size(); at = end + 1) {
    end = guide.find('\n', at);
    if (end == std::string::npos) end = guide.size();
    const std::string line = guide.substr(at, end - at);
    if (!line.empty() && line.compare(0, 4, "    ") != 0) break;
    snippet += (line.empty() ? line : line.substr(4)) + "\n";
  }
  for (std::size_t p; (p = snippet.find("/path/to/repository")) != std::string::npos;)
    snippet.replace(p, std::strlen("/path/to/repository"), kSourceRoot);
  return snippet;
}

TEST(EditorClients, NeovimsBuiltInClientWorksOnTheExamplesAsTheGuideSetsItUp) {
  if (hosttools::FindOnPath("nvim").empty()) GTEST_SKIP() << "nvim is not installed";
  lsptest::Folder work;
  for (const char* name : {"sum.s", "table.inc"})
    work.Write(name, testsupport::ReadFileBytes(kSourceRoot + "/examples/" + name));
  const std::string init = work.Write("init.lua", NeovimSnippet());
  ASSERT_NE(testsupport::ReadFileBytes(init).find("FileType"), std::string::npos) << testsupport::ReadFileBytes(init);
  const std::string results = work.Path("results.txt");
  const char* path = std::getenv("PATH");
  // The snippet starts `morwen-lsp` from the PATH, as an installed one is found.
  auto run = testsupport::Run(
      {"/usr/bin/env", "PATH=" + hosttools::BuildFolderOf(MORWEN_LSP_BIN) + ":" + (path ? path : "/usr/bin:/bin"),
       "LSP_MORWEN=" + std::string(MORWEN_BIN), "LSP_EXAMPLES=" + work.path(), "LSP_RESULTS=" + results,
       "XDG_CONFIG_HOME=" + work.Path("config"), "XDG_DATA_HOME=" + work.Path("data"),
       hosttools::FindOnPath("nvim"), "--headless", "-u", init, "-i", "NONE", "-n", "-c",
       "luafile " + kSourceRoot + "/tests/lsp/client/nvim_client.lua"},
      {"", true, work.path(), 120});
  EXPECT_FALSE(run.timed_out);
  const std::string report = testsupport::ReadFileBytes(results);
  EXPECT_EQ(report.find("FAIL"), std::string::npos) << report << run.err;
  for (const char* check : {"ok file type detected", "ok attached by the snippet", "ok error at its line",
                            "ok error cleared", "ok definition in the include", "ok hover on LW",
                            "ok completion of a label", "ok signature help in ADDI",
                            "ok file type of the include detected", "ok one client for both files",
                            "ok references from the include reach the main source", "ok rename in two files",
                            "ok code unchanged by the rename", "ok include renamed"})
    EXPECT_NE(report.find(check), std::string::npos) << check << "\n" << report;
}

}  // namespace
