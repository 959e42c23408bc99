// Where the words of an assembled program came from: for each word its
// source file and line, and for each line of each file the words it
// made. A breakpoint on a line without a word moves to the next line of
// the same file that has one; a macro call's line stands for the first
// word of its expansion.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "dlx.h"

namespace dap {

using dlx::Word;

struct SourceLine {
  std::string file;  // as canonical a path as can be had
  long line = 0;
};

class SourceMap {
 public:
  void Clear();
  bool Empty() const { return by_file_.empty(); }
  /// The word at `address` came from `line` of `file`; `outer` is the line
  /// of the main program or an include that brought it in.
  void Add(Word address, const SourceLine& place, const SourceLine& outer);
  /// Marks a file as part of the program even when it made no word.
  void AddFile(const std::string& file);

  enum class Resolved { kFound, kNotInProgram, kNoWord };
  /// The address a breakpoint on `line` of `file` stops at, and the line
  /// it is reported at.
  /// A line of a macro stands for one word in each expansion.
  Resolved Resolve(const std::string& file, long line, std::vector<Word>* addresses, long* at_line) const;
  /// The outermost line of the word at `address`, or nullptr.
  const SourceLine* LineOf(Word address) const;

  /// The form of a path by which files are told apart.
  static std::string Canonical(const std::string& path);

 private:
  // Per file and line, per place that brought the line in (a macro call,
  // or the line itself): the first address of its words.
  std::map<std::string, std::map<long, std::map<std::pair<std::string, long>, Word>>> by_file_;
  std::unordered_map<Word, SourceLine> lines_;
};

}  // namespace dap
