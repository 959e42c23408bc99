// The toolchain as it is installed: `cmake --install` into a fresh prefix,
// then the installed programs assemble and run an installed example; and
// the Debian package holds the programs and their manual pages.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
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

  std::string build_;
  std::string scratch_;
};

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
  std::string cmake = hosttools::CMakeTool(build_, "CMAKE_COMMAND", "cmake");
  ASSERT_FALSE(cmake.empty()) << "cmake not found";
  std::string prefix = scratch_ + "/prefix";
  auto install = hosttools::RunWithoutInput({cmake, "--install", build_, "--prefix", prefix});
  ASSERT_EQ(install.exit_code, 0) << install.out << install.err;

  for (const char* program : {"morwen", "tirrel"}) {
    SCOPED_TRACE(program);
    EXPECT_TRUE(IsExecutable(prefix + "/bin/" + program));
  }
  for (const char* page : {"morwen.1", "tirrel.1"}) {
    SCOPED_TRACE(page);
    std::string installed = prefix + "/share/man/man1/" + page;
    ASSERT_TRUE(FileExists(installed));
    EXPECT_EQ(ReadFileBytes(installed), ReadFileBytes(kSourceRoot + "/man/" + page));
  }
  std::vector<std::string> documents = {"examples/README.md"};
  for (const Example& example : kExamples)
    documents.push_back("examples/" + std::string(example.source));
  if (FileExists(kSourceRoot + "/README.md")) documents.push_back("README.md");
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
  std::string cmake = hosttools::CMakeTool(build_, "CMAKE_COMMAND", "cmake");
  ASSERT_FALSE(cmake.empty()) << "cmake not found";
  std::string prefix = scratch_ + "/prefix";
  auto install = hosttools::RunWithoutInput({cmake, "--install", build_, "--prefix", prefix});
  ASSERT_EQ(install.exit_code, 0) << install.out << install.err;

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

TEST_F(InstallTest, DebianPackageHoldsBothProgramsAndTheirManualPages) {
  std::string cpack = hosttools::CMakeTool(build_, "CMAKE_CPACK_COMMAND", "cpack");
  std::string dpkg_deb = hosttools::FindOnPath("dpkg-deb");
  if (cpack.empty() || dpkg_deb.empty()) GTEST_SKIP() << "cpack or dpkg-deb is not installed";
  ASSERT_TRUE(FileExists(build_ + "/CPackConfig.cmake"));

  std::string config = WriteUnbuiltPackageConfig(build_, scratch_);
  std::string output = scratch_ + "/package";
  auto pack = hosttools::RunWithoutInput({cpack, "-G", "DEB", "--config", config, "-B", output});
  ASSERT_EQ(pack.exit_code, 0) << pack.out << pack.err;

  std::string package;
  for (const auto& entry : fs::directory_iterator(output)) {
    if (entry.path().extension() == ".deb") package = entry.path().string();
  }
  ASSERT_FALSE(package.empty()) << pack.out;

  auto contents = hosttools::RunWithoutInput({dpkg_deb, "-c", package});
  ASSERT_EQ(contents.exit_code, 0) << contents.err;
  for (const char* path :
       {"./usr/bin/morwen", "./usr/bin/tirrel", "./usr/share/man/man1/morwen.1",
        "./usr/share/man/man1/tirrel.1", "./usr/share/doc/dlx-toolchain/examples/README.md"}) {
    SCOPED_TRACE(path);
    EXPECT_NE(contents.out.find(" " + std::string(path) + "\n"), std::string::npos) << contents.out;
  }

  auto fields = hosttools::RunWithoutInput({dpkg_deb, "-f", package, "Package", "Version"});
  EXPECT_EQ(fields.out, "Package: dlx-toolchain\nVersion: " +
                            hosttools::CacheValue(build_, "CMAKE_PROJECT_VERSION") + "\n");
}

}  // namespace
