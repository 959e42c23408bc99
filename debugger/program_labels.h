// The labels of the loaded program, in the order the label list or the
// assembly gives them, with their addresses: the names that evaluate,
// conditions and function breakpoints understand.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "dlx.h"

namespace dap {

using dlx::Word;

struct Label {
  std::string name;
  Word address;
};

class ProgramLabels {
 public:
  /// Keeps the first address given for a name.
  void Add(const std::string& name, Word address);
  void Clear();
  /// The address of `name`, or nullptr.
  const Word* Find(const std::string& name) const;
  const std::vector<Label>& All() const { return labels_; }

 private:
  std::vector<Label> labels_;
  std::unordered_map<std::string, std::size_t> index_;
};

enum class LabelFileStatus { kRead, kCannotOpen, kNotLabelList };

/// Reads a label list as morwen -l writes it (the batch mode's rules).
LabelFileStatus ReadLabelFile(const std::string& path, ProgramLabels& labels);

/// Reads the text of a label list.
bool ReadLabelText(const std::string& text, ProgramLabels& labels);

}  // namespace dap
