/*
 * Keeps one built view for each main source asked for and decides which open documents are main
 * sources. A view is reused only while the set of open documents and the change count of every
 * file it read are what they were when it was built; otherwise it is built anew, and holders of
 * the old one keep it alive.
 */
#include "program_views.h"

namespace lsp {

bool ProgramViews::StillCurrent(const Kept& kept) const {
  if (kept.open_set != workspace_.OpenSetChanges()) return false;
  for (std::size_t file = 0; file < kept.changes.size(); ++file)
    if (workspace_.ChangesOf(kept.view->PathOf(static_cast<int>(file))) != kept.changes[file]) return false;
  return true;
}

std::shared_ptr<const ProgramView> ProgramViews::ViewOf(const std::string& main) {
  auto found = kept_.find(main);
  if (found != kept_.end() && StillCurrent(found->second)) return found->second.view;
  Kept kept;
  kept.view = std::make_shared<const ProgramView>(workspace_, main);
  kept.open_set = workspace_.OpenSetChanges();
  // The files to watch are known only once the view has read them.
  for (int file = 0; file < kept.view->FileCount(); ++file)
    kept.changes.push_back(workspace_.ChangesOf(kept.view->PathOf(file)));
  auto view = kept.view;
  kept_[main] = std::move(kept);
  return view;
}

bool ProgramViews::IsMain(const std::string& path) {
  for (const std::string& open : workspace_.OpenPaths()) {
    if (open == path) continue;
    // Two documents that read each other are each a main source.
    if (ViewOf(open)->FileOf(path) >= 0 && ViewOf(path)->FileOf(open) < 0) return false;
  }
  return true;
}

std::vector<std::string> ProgramViews::MainsOf(const std::string& path) {
  std::vector<std::string> mains;
  if (workspace_.IsOpen(path) && IsMain(path)) return {path};
  for (const std::string& open : workspace_.OpenPaths())
    if (open != path && ViewOf(open)->FileOf(path) >= 0 && IsMain(open)) mains.push_back(open);
  if (mains.empty()) mains.push_back(path);
  return mains;
}

}  // namespace lsp
