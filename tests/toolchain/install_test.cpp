// The toolchain as it is installed: `cmake --install` into a fresh prefix,
// then the installed programs assemble and run an installed example; and
// the Debian package holds the programs, every manual page and the documents.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host_tools.h"
#include "run_process.h"

namespace {

namespace fs = std::filesystem;
using testsupport::FileExists;
using testsupport::ReadFileBytes;

const std::string kSourceRoot = SOURCE_ROOT;
const std::string kDocFolder = "/share/doc/dlx-toolchain";

// The documents for users, installed beside the README.
const char* const kUserDocuments[] = {"tutorial.md", "editors.md", "grading.md", "building.md",
                                      "web.md"};

// Every manual page of the source tree, NAME.SECTION, with the place below
// the prefix where it is installed compressed.
struct ManualPage {
  std::string source;     // "man/morwen.1"
  std::string installed;  // "/share/man/man1/morwen.1.gz"
};
std::vector<ManualPage> ManualPages() {
  std::vector<ManualPage> pages;
  for (const auto& entry : fs::directory_iterator(kSourceRoot + "/man")) {
    const std::string name = entry.path().filename().string();
    const std::string extension = entry.path().extension().string();
    if (extension.size() != 2 || extension[1] < '1' || extension[1] > '8') continue;
    pages.push_back({"man/" + name, "/share/man/man" + extension.substr(1) + "/" + name + ".gz"});
  }
  return pages;
}

// The examples and the register that holds the result, as their README
// says; the run of the simulator is long enough for each to reach its end.
struct Example {
  const char* source;
  const char* result_register;
  const char* result;
};
const Example kExamples[] = {
    {"sum.s", "R03", "$00000028"},   // 3 + 7 + 11 + 13 + 6 = 40
    {"mul.s", "R03", "$000aad1e"},   // 1234 * 567 = 699678
    {"sort.s", "R12", "$0000000f"},  // 15 swaps
};

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    build_ = hosttools::BuildFolderOf(TIRREL_BIN);
    ASSERT_FALSE(build_.empty()) << "no build folder above " << TIRREL_BIN;
    scratch_ = testsupport::MakeTempDir();
  }
  void TearDown() override { testsupport::RemoveTree(scratch_); }

  // `cmake --install` of the build into a fresh prefix; returns the prefix,
  // or "" after a failure that has been reported.
  std::string InstallIntoPrefix() {
    std::string cmake = hosttools::CMakeTool(build_, "CMAKE_COMMAND", "cmake");
    EXPECT_FALSE(cmake.empty()) << "cmake not found";
    std::string prefix = scratch_ + "/prefix";
    auto install = hosttools::RunWithoutInput({cmake, "--install", build_, "--prefix", prefix});
    EXPECT_EQ(install.exit_code, 0) << install.out << install.err;
    return install.exit_code == 0 ? prefix : "";
  }

  std::string build_;
  std::string scratch_;
};

// A file below the prefix and the file of the source tree it comes from.
struct InstalledFile {
  const char* installed;
  const char* source;
};

// The bytes inside a gzip file, or "" when it cannot be read.
std::string Gunzipped(const std::string& path) {
  auto result = hosttools::RunWithoutInput({hosttools::FindOnPath("gzip"), "-d", "-c", path});
  return result.exit_code == 0 ? result.out : "";
}

bool IsExecutable(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR);
}

// The value shown for `reg` on the last screen of a simulator run.
std::string RegisterOnLastScreen(const std::string& screen_output, const std::string& reg) {
  std::string::size_type at = screen_output.rfind(reg + " = $");
  if (at == std::string::npos) return "";
  return screen_output.substr(at + reg.size() + 3, 9);
}

TEST_F(InstallTest, InstallsProgramsManualPagesAndExamples) {
  std::string prefix = InstallIntoPrefix();
  ASSERT_FALSE(prefix.empty());

  for (const char* program : {"morwen", "tirrel", "morwen-lsp", "dlx-grade", "tirrel-dap"}) {
    SCOPED_TRACE(program);
    EXPECT_TRUE(IsExecutable(prefix + "/bin/" + program));
  }
  // Manual pages and the changelog are compressed, with the source's bytes inside.
  std::vector<ManualPage> compressed = ManualPages();
  EXPECT_GE(compressed.size(), 3u);  // morwen(1), tirrel(1), dlx-files(5) at least
  EXPECT_TRUE(FileExists(prefix + "/share/man/man5/dlx-files.5.gz"));
  compressed.push_back({"packaging/changelog", "/share/doc/dlx-toolchain/changelog.gz"});
  for (const ManualPage& file : compressed) {
    SCOPED_TRACE(file.installed);
    std::string installed = prefix + file.installed;
    ASSERT_TRUE(FileExists(installed));
    EXPECT_EQ(Gunzipped(installed), ReadFileBytes(kSourceRoot + "/" + file.source));
  }
  for (const char* document : kUserDocuments) {
    SCOPED_TRACE(document);
    EXPECT_EQ(ReadFileBytes(prefix + kDocFolder + "/" + document),
              ReadFileBytes(kSourceRoot + "/docs/" + document));
  }
  std::vector<std::string> documents = {"examples/README.md", "copyright"};
  for (const Example& example : kExamples)
    documents.push_back("examples/" + std::string(example.source));
  // The README for the installed programs, not the repository's, which
  // tells how to build from a checkout.
  const std::string readme = ReadFileBytes(prefix + kDocFolder + "/README.md");
  EXPECT_EQ(readme, ReadFileBytes(kSourceRoot + "/packaging/README.installed.md"));
  for (const char* checkout_only : {"tools/", "build/"}) {
    EXPECT_EQ(readme.find(checkout_only), std::string::npos) << checkout_only;
  }
  for (const std::string& document : documents) {
    SCOPED_TRACE(document);
    EXPECT_TRUE(FileExists(prefix + kDocFolder + "/" + document));
  }

  // Every example source, include file and code file is installed, nothing else.
  for (const auto& entry : fs::directory_iterator(kSourceRoot + "/examples")) {
    std::string name = entry.path().filename().string();
    std::string extension = entry.path().extension().string();
    bool wanted =
        extension == ".s" || extension == ".inc" || extension == ".cod" || name == "README.md";
    SCOPED_TRACE(name);
    EXPECT_EQ(FileExists(prefix + kDocFolder + "/examples/" + name), wanted);
  }
}

TEST_F(InstallTest, InstalledProgramsAssembleAndRunTheInstalledExamples) {
  std::string prefix = InstallIntoPrefix();
  ASSERT_FALSE(prefix.empty());

  for (const Example& example : kExamples) {
    SCOPED_TRACE(example.source);
    // Includes are found relative to the working directory, so the example
    // is assembled from its own folder.
    std::string code_file = scratch_ + "/" + fs::path(example.source).stem().string() + ".cod";
    testsupport::RunOptions in_examples;
    in_examples.input_from_null = true;
    in_examples.cwd = prefix + kDocFolder + "/examples";
    auto assemble =
        testsupport::Run({prefix + "/bin/morwen", "-v", example.source, code_file}, in_examples);
    // Status 1 is a complete run, and error 1 too: the last line tells them apart.
    EXPECT_EQ(assemble.exit_code, 1);
    ASSERT_NE(assemble.out.find("Finished!\n"), std::string::npos) << assemble.out;

    // A script: Return for the start-up question, a long run, quit.
    testsupport::RunOptions script;
    script.input = "\nr 100000\nq\n";
    script.cwd = scratch_;
    auto simulate = testsupport::Run({prefix + "/bin/tirrel", code_file}, script);
    ASSERT_EQ(simulate.exit_code, 0) << simulate.err;
    EXPECT_NE(simulate.out.find("File <" + code_file + "> read."), std::string::npos)
        << simulate.out;
    EXPECT_EQ(RegisterOnLastScreen(simulate.out, example.result_register), example.result)
        << simulate.out.substr(simulate.out.size() > 2000 ? simulate.out.size() - 2000 : 0);
  }
}

// The built web page the build folder was configured with
// (-DDLX_WEB_PAGE), as an absolute path; "" without one.
std::string ConfiguredWebPage(const std::string& build) {
  std::string page = hosttools::CacheValue(build, "DLX_WEB_PAGE");
  if (page.empty() || fs::path(page).is_absolute()) return page;
  return kSourceRoot + "/" + page;
}

const std::string kWebFolder = "/share/dlx-toolchain/web";

// A named page is installed file for file under share/dlx-toolchain/web.
TEST_F(InstallTest, InstallsTheConfiguredWebPage) {
  std::string page = ConfiguredWebPage(build_);
  if (page.empty()) GTEST_SKIP() << "configured without -DDLX_WEB_PAGE";
  ASSERT_TRUE(FileExists(page + "/index.html")) << "the page is not built: " << page;
  std::string prefix = InstallIntoPrefix();
  ASSERT_FALSE(prefix.empty());

  ASSERT_TRUE(FileExists(prefix + kWebFolder + "/index.html"));
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(page)) {
    if (!entry.is_regular_file()) continue;
    std::string relative = fs::relative(entry.path(), page).string();
    SCOPED_TRACE(relative);
    EXPECT_EQ(ReadFileBytes(prefix + kWebFolder + "/" + relative), ReadFileBytes(entry.path().string()));
    ++files;
  }
  EXPECT_GE(files, 5);  // the page, its bundle, the workers, the programs
}

// cpack on its own first builds every target of the build folder; a test must
// not, so this one hands cpack the folder's configuration with an install step
// that takes the programs as they are built. Prefix and stripping stay those
// of the package settings.
std::string WriteUnbuiltPackageConfig(const std::string& build, const std::string& folder) {
  const std::string install_script = folder + "/install.cmake";
  const std::string config = folder + "/CPackConfig.cmake";
  std::string script;
  script += "set(CMAKE_INSTALL_PREFIX \"${CPACK_PACKAGING_INSTALL_PREFIX}\")\n";
  script += "if(CPACK_STRIP_FILES)\n  set(CMAKE_INSTALL_DO_STRIP 1)\nendif()\n";
  script += "include(\"" + build + "/cmake_install.cmake\")\n";
  testsupport::WriteFileBytes(install_script, script);
  std::string settings;
  settings += "include(\"" + build + "/CPackConfig.cmake\")\n";
  settings += "set(CPACK_INSTALL_CMAKE_PROJECTS \"\")\n";
  settings += "set(CPACK_INSTALL_SCRIPTS \"" + install_script + "\")\n";
  testsupport::WriteFileBytes(config, settings);
  return config;
}

// Builds the Debian package from the build folder into `folder`; returns its
// path, or "" after a failure that the test has already reported.
std::string BuildDebianPackage(const std::string& build, const std::string& folder) {
  std::string cpack = hosttools::CMakeTool(build, "CMAKE_CPACK_COMMAND", "cpack");
  EXPECT_TRUE(FileExists(build + "/CPackConfig.cmake"));
  std::string config = WriteUnbuiltPackageConfig(build, folder);
  std::string output = folder + "/package";
  auto pack = hosttools::RunWithoutInput({cpack, "-G", "DEB", "--config", config, "-B", output});
  EXPECT_EQ(pack.exit_code, 0) << pack.out << pack.err;
  if (pack.exit_code != 0) return "";
  for (const auto& entry : fs::directory_iterator(output)) {
    if (entry.path().extension() == ".deb") return entry.path().string();
  }
  ADD_FAILURE() << "no package in " << pack.out;
  return "";
}

bool CanBuildDebianPackages(const std::string& build) {
  return !hosttools::CMakeTool(build, "CMAKE_CPACK_COMMAND", "cpack").empty() &&
         !hosttools::FindOnPath("dpkg-deb").empty();
}

TEST_F(InstallTest, DebianPackageHoldsBothProgramsTheirManualPagesAndDocuments) {
  if (!CanBuildDebianPackages(build_)) GTEST_SKIP() << "cpack or dpkg-deb is not installed";
  std::string package = BuildDebianPackage(build_, scratch_);
  ASSERT_FALSE(package.empty());
  std::string dpkg_deb = hosttools::FindOnPath("dpkg-deb");

  auto contents = hosttools::RunWithoutInput({dpkg_deb, "-c", package});
  ASSERT_EQ(contents.exit_code, 0) << contents.err;
  for (const char* path :
       {"./usr/bin/morwen", "./usr/bin/tirrel", "./usr/bin/morwen-lsp", "./usr/bin/dlx-grade", "./usr/bin/tirrel-dap",
        "./usr/share/man/man1/morwen.1.gz", "./usr/share/man/man1/tirrel-dap.1.gz",
        "./usr/share/man/man1/tirrel.1.gz", "./usr/share/doc/dlx-toolchain/examples/README.md",
        "./usr/share/doc/dlx-toolchain/copyright", "./usr/share/doc/dlx-toolchain/changelog.gz",
        "./usr/share/doc/dlx-toolchain/README.md",
        "./usr/share/vim/vimfiles/syntax/morwen.vim",
        "./usr/share/vim/vimfiles/ftdetect/morwen.vim", "./usr/share/nano/morwen.nanorc",
        "./usr/share/dlx-toolchain/vscode-morwen/package.json"}) {
    SCOPED_TRACE(path);
    EXPECT_NE(contents.out.find(" " + std::string(path) + "\n"), std::string::npos) << contents.out;
  }
  for (const ManualPage& page : ManualPages()) {
    SCOPED_TRACE(page.installed);
    EXPECT_NE(contents.out.find(" ./usr" + page.installed + "\n"), std::string::npos);
  }
  for (const char* document : kUserDocuments) {
    SCOPED_TRACE(document);
    EXPECT_NE(contents.out.find(" ./usr" + kDocFolder + "/" + document + "\n"), std::string::npos);
  }
  // With a built page, the package holds it too.
  if (!ConfiguredWebPage(build_).empty()) {
    for (const char* name : {"index.html", "page.js", "morwen.wasm", "tirrel.wasm"}) {
      std::string path = "./usr" + kWebFolder + "/" + name;
      SCOPED_TRACE(path);
      EXPECT_NE(contents.out.find(" " + path + "\n"), std::string::npos) << contents.out;
    }
  }

  auto fields = hosttools::RunWithoutInput({dpkg_deb, "-f", package, "Package", "Version"});
  EXPECT_EQ(fields.out, "Package: dlx-toolchain\nVersion: " +
                            hosttools::CacheValue(build_, "CMAKE_PROJECT_VERSION") + "\n");
}

TEST_F(InstallTest, DebianPackagePassesLintianWithoutErrorsOrWarnings) {
  std::string lintian = hosttools::FindOnPath("lintian");
  if (!CanBuildDebianPackages(build_) || lintian.empty())
    GTEST_SKIP() << "cpack, dpkg-deb or lintian is not installed";
  std::string package = BuildDebianPackage(build_, scratch_);
  ASSERT_FALSE(package.empty());

  auto check = hosttools::RunWithoutInput({lintian, "--fail-on", "error,warning", package});
  EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
  std::istringstream lines(check.out);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_NE(line.compare(0, 3, "E: "), 0) << line;
    EXPECT_NE(line.compare(0, 3, "W: "), 0) << line;
  }
  // The package's override hides one hint on the two static programs and
  // nothing else.
  auto overridden = hosttools::RunWithoutInput({lintian, "--show-overrides", package});
  std::istringstream hints(overridden.out);
  for (std::string line; std::getline(hints, line);) {
    if (line.compare(0, 3, "O: ") != 0) continue;
    EXPECT_TRUE(line == "O: dlx-toolchain: shared-library-lacks-prerequisites [usr/bin/morwen]" ||
                line == "O: dlx-toolchain: shared-library-lacks-prerequisites [usr/bin/tirrel]" ||
                line == "O: dlx-toolchain: shared-library-lacks-prerequisites [usr/bin/dlx-grade]")
        << line;
  }
}

TEST_F(InstallTest, DebianPackageNamesTheConfiguredMaintainer) {
  if (!CanBuildDebianPackages(build_)) GTEST_SKIP() << "cpack or dpkg-deb is not installed";
  std::string package = BuildDebianPackage(build_, scratch_);
  ASSERT_FALSE(package.empty());
  auto field = hosttools::RunWithoutInput(
      {hosttools::FindOnPath("dpkg-deb"), "-f", package, "Maintainer", "Section"});
  EXPECT_EQ(field.out, "Maintainer: " + hosttools::CacheValue(build_, "DLX_PACKAGE_MAINTAINER") +
                           "\nSection: devel\n");
}

// Each editor file is installed, byte for byte, where that editor looks when
// the prefix is /usr.
TEST_F(InstallTest, InstallsTheEditorFilesWhereTheEditorsLook) {
  std::string prefix = InstallIntoPrefix();
  ASSERT_FALSE(prefix.empty());
  const InstalledFile placed[] = {
      {"/share/vim/vimfiles/syntax/morwen.vim", "editors/vim/syntax/morwen.vim"},
      {"/share/vim/vimfiles/ftdetect/morwen.vim", "editors/vim/ftdetect/morwen.vim"},
      {"/share/nvim/site/syntax/morwen.vim", "editors/vim/syntax/morwen.vim"},
      {"/share/nvim/site/ftdetect/morwen.vim", "editors/vim/ftdetect/morwen.vim"},
      {"/share/nano/morwen.nanorc", "editors/nano/morwen.nanorc"},
      {"/share/dlx-toolchain/vscode-morwen/package.json", "editors/vscode/package.json"},
      {"/share/dlx-toolchain/vscode-morwen/language-configuration.json",
       "editors/vscode/language-configuration.json"},
      {"/share/dlx-toolchain/vscode-morwen/syntaxes/morwen.tmLanguage.json",
       "editors/vscode/syntaxes/morwen.tmLanguage.json"},
      {"/share/doc/dlx-toolchain/copyright", "packaging/copyright"},
  };
  for (const InstalledFile& file : placed) {
    SCOPED_TRACE(file.installed);
    ASSERT_TRUE(FileExists(prefix + file.installed));
    EXPECT_EQ(ReadFileBytes(prefix + file.installed),
              ReadFileBytes(kSourceRoot + "/" + file.source));
  }
}

// A build that bundled the VS Code extension installs the bundle its
// package.json starts from, with the client library inside it (the
// installed folder has no node_modules), its licence and the .vsix.
TEST_F(InstallTest, InstallsTheBundledVsCodeExtension) {
  if (!FileExists(build_ + "/vscode-morwen/dist/extension.js")) GTEST_SKIP() << "built without the bundle";
  std::string prefix = InstallIntoPrefix();
  ASSERT_FALSE(prefix.empty());
  const std::string folder = prefix + "/share/dlx-toolchain/vscode-morwen";
  ASSERT_NE(ReadFileBytes(folder + "/package.json").find("\"main\": \"./dist/extension.js\""), std::string::npos);
  const std::string bundle = ReadFileBytes(folder + "/dist/extension.js");
  EXPECT_NE(bundle.find("morwen-lsp"), std::string::npos);
  EXPECT_EQ(bundle.find("require(\"vscode-languageclient"), std::string::npos);
  EXPECT_FALSE(FileExists(folder + "/node_modules"));
  EXPECT_EQ(ReadFileBytes(folder + "/LICENSE"), ReadFileBytes(kSourceRoot + "/LICENSE"));
  EXPECT_TRUE(FileExists(prefix + "/share/dlx-toolchain/morwen-2.2.vsix"));
}

// The way the examples' README says to use them: copy the installed folder
// to a working folder and assemble there; the code file of sum.s is the one
// shipped beside it.
TEST_F(InstallTest, InstalledExamplesAssembleInACopiedWorkingFolder) {
  std::string prefix = InstallIntoPrefix();
  ASSERT_FALSE(prefix.empty());
  std::string work = scratch_ + "/dlx-examples";
  auto copy = hosttools::RunWithoutInput(
      {hosttools::FindOnPath("cp"), "-r", prefix + kDocFolder + "/examples", work});
  ASSERT_EQ(copy.exit_code, 0) << copy.err;

  for (const Example& example : kExamples) {
    SCOPED_TRACE(example.source);
    std::string code_file = fs::path(example.source).stem().string() + ".cod";
    testsupport::RunOptions in_work;
    in_work.input_from_null = true;
    in_work.cwd = work;
    auto assemble = testsupport::Run({prefix + "/bin/morwen", "-v", example.source, code_file},
                                     in_work);
    EXPECT_EQ(assemble.exit_code, 1);
    EXPECT_NE(assemble.out.find("Finished!\n"), std::string::npos) << assemble.out;
    EXPECT_TRUE(FileExists(work + "/" + code_file));
  }
  EXPECT_EQ(ReadFileBytes(work + "/sum.cod"), ReadFileBytes(kSourceRoot + "/examples/sum.cod"));
}

}  // namespace
