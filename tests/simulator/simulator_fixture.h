// Shared set-up for the simulator's unit tests: fresh memory and machine
// for every test, captured output, and a scripted console.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "machine/core.h"
#include "machine/disasm.h"
#include "machine/memory.h"
#include "machine/messages.h"
#include "machine/output.h"
#include "console/screen.h"
#include "run_process.h"

namespace tirrel_test {

using tirrel::Word;

/// A console fed like a pipe: keys and lines come from `input`. With
/// `keys_interrupt`, KeyWaiting answers true from its `key_after`-th call on.
class ScriptedConsole : public tirrel::Console {
 public:
  explicit ScriptedConsole(std::string input = "") : input_(std::move(input)) {}

  void ClearScreen() override { tirrel::out_write(tirrel::msg::kClearScreen); }
  bool KeysCanInterrupt() override { return keys_interrupt; }
  bool KeyWaiting() override { return keys_interrupt && ++key_polls_ >= key_after; }

  int ReadKey() override {
    if (position_ >= input_.size()) return tirrel::kEndOfInput;
    char c = input_[position_++];
    return c == '\n' ? tirrel::kReturnKey : static_cast<unsigned char>(c);
  }

  bool ReadLine(std::string& line) override {
    if (position_ >= input_.size()) return false;
    size_t end = input_.find('\n', position_);
    if (end == std::string::npos) end = input_.size();
    line = input_.substr(position_, end - position_);
    position_ = end + 1;
    return true;
  }

  bool keys_interrupt = false;
  int key_after = 1;
  int key_polls() const { return key_polls_; }

 private:
  std::string input_;
  size_t position_ = 0;
  int key_polls_ = 0;
};

/// Fresh memory (1M words of RAM), machine and screen state per test.
class SimulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tirrel::CaptureOutput(&output);
    ASSERT_TRUE(tirrel::InitMem());
    tirrel::dlx_reset();
    tirrel::dlx_init();
    tirrel::offset_syntax = 0;
    tirrel::dumpstart = tirrel::kInitialDumpStart;
    tirrel::CentreWindow();
    output.clear();
  }
  void TearDown() override {
    tirrel::FreeMem();
    tirrel::CaptureOutput(nullptr);
  }

  /// Stores words from `address` on.
  static void Load(Word address, std::initializer_list<Word> words) {
    for (Word w : words) tirrel::mem_write(address++, w);
  }

  std::string output;
};

/// Fresh memory and a scratch folder, for tests that also run the
/// programs on files.
class MemoryAndFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tirrel::CaptureOutput(&messages_);
    ASSERT_TRUE(tirrel::InitMem());
    tirrel::CaptureOutput(nullptr);
    dir_ = testsupport::MakeTempDir();
  }
  void TearDown() override {
    tirrel::FreeMem();
    testsupport::RemoveTree(dir_);
  }

  std::string dir_;

 private:
  std::string messages_;
};

}  // namespace tirrel_test
