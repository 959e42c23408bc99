// The views of the programs open in the editor, kept until a file they
// read changes, and which program a file belongs to.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "program_view.h"
#include "workspace.h"

namespace lsp {

class ProgramViews {
 public:
  explicit ProgramViews(const Workspace& workspace) : workspace_(workspace) {}

  /// The view of the program whose main source is `main`, built when none
  /// is kept or a file it read has changed since.
  std::shared_ptr<const ProgramView> ViewOf(const std::string& main);
  /// The main sources of the programs that read `path`: the open documents
  /// that read it and that no other open document reads; `path` itself
  /// when there are none.
  std::vector<std::string> MainsOf(const std::string& path);
  /// Whether no other open document reads the open document `path`.
  bool IsMain(const std::string& path);
  /// Forgets every view: the folders includes are found in have changed.
  void Clear() { kept_.clear(); }

 private:
  struct Kept {
    std::shared_ptr<const ProgramView> view;
    std::vector<unsigned long> changes;  // of each file the view read, when built
    unsigned long open_set = 0;
  };
  bool StillCurrent(const Kept& kept) const;

  const Workspace& workspace_;
  std::map<std::string, Kept> kept_;
};

}  // namespace lsp
