// A workspace of small sources for the answer functions: files on the disk
// in a fresh folder, some of them open with unsaved texts.
#pragma once

#include <string>

#include "run_process.h"
#include "text_position.h"
#include "workspace.h"

namespace lsptest {

class Folder {
 public:
  Folder() : path_(testsupport::MakeTempDir()) {}
  ~Folder() { testsupport::RemoveTree(path_); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  std::string Write(const std::string& name, const std::string& text) const {
    testsupport::WriteFileBytes(path_ + "/" + name, text);
    return path_ + "/" + name;
  }
  std::string Path(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

/// The position of the `nth` occurrence of `word` in `text`, one character into it.
inline lsp::Position Find(const std::string& text, const std::string& word, int nth = 0) {
  std::size_t at = text.find(word);
  while (nth-- > 0 && at != std::string::npos) at = text.find(word, at + 1);
  lsp::Position position;
  for (std::size_t i = 0; i < at; ++i) {
    if (text[i] == '\n') {
      ++position.line;
      position.character = 0;
    } else {
      ++position.character;
    }
  }
  ++position.character;
  return position;
}

}  // namespace lsptest
