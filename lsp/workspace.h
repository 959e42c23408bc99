// The files an editor's server sees: the documents open in the editor, with
// their unsaved texts, in front of the files on the disk, and the folders
// that includes are looked for in, as the assembler looks for them.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lsp {

/// The absolute path of `path` (relative to `folder`), with "." and ".."
/// taken out by the letters, not by the disk.
std::string AbsolutePath(const std::string& folder, const std::string& path);
/// The folder of a path, without its final "/".
std::string FolderOf(const std::string& path);

class Workspace {
 public:
  /// The working folder of the assembly: relative includes are tried there first.
  void SetRoot(const std::string& folder) { root_ = folder; }
  const std::string& Root() const { return root_; }
  /// The -I folders, in order.
  void SetIncludeFolders(std::vector<std::string> folders);
  const std::vector<std::string>& IncludeFolders() const { return include_folders_; }

  /// Opens or replaces a document; `version` is the editor's number of
  /// the text (-1: none given).
  void Open(const std::string& path, std::string text, long version = -1);
  void Close(const std::string& path);
  bool IsOpen(const std::string& path) const { return open_.count(path) > 0; }
  /// The open documents' paths, in the order they were opened.
  const std::vector<std::string>& OpenPaths() const { return order_; }
  /// The unsaved text of an open document, or null.
  const std::string* OpenText(const std::string& path) const;
  /// The editor's version of an open document's text, or -1.
  long Version(const std::string& path) const;
  /// Counts the changes of one path's text (opening and closing included).
  unsigned long ChangesOf(const std::string& path) const;
  /// The text of a file: the open document's, else the disk's (cut at
  /// `limit` bytes); null when there is none.
  std::shared_ptr<const std::string> Read(const std::string& path, std::size_t limit) const;
  bool Exists(const std::string& path) const;

  /// Where `name`, included by the file `including`, is found: as written
  /// relative to the root, beside the including file, then in each include
  /// folder. Empty when nowhere.
  std::string FindInclude(const std::string& name, const std::string& including) const;
  /// The changes since the start: any edit, opening or closing, or a
  /// change of the folders, adds one.
  unsigned long Generation() const { return generation_; }
  /// Counts the openings of a path not open before and the closings.
  unsigned long OpenSetChanges() const { return open_set_changes_; }

 private:
  std::string root_ = "/";
  std::vector<std::string> include_folders_;
  std::map<std::string, std::shared_ptr<const std::string>> open_;
  std::map<std::string, long> versions_;
  std::map<std::string, unsigned long> changes_;
  std::vector<std::string> order_;
  unsigned long generation_ = 0;
  unsigned long open_set_changes_ = 0;
};

}  // namespace lsp
