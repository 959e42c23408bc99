/*
 * Fills a label table from the lines of a label list, held in a file or in memory, and looks names
 * up in it. Both readers pass their lines to AddLine and stop at the first one it refuses; labels
 * added before that line stay in the table, so a caller that wants a fresh one clears it first.
 */
#include "program_labels.h"

#include <cstdio>
#include <sstream>

#include "batch/batch_values.h"
#include "batch/bounded_lines.h"
#include "label_list.h"

namespace dap {

void ProgramLabels::Add(const std::string& name, Word address) {
  if (index_.count(name)) return;
  // The index keeps the position the label is about to take, so this comes before the push_back.
  // Positions outlive a growing vector; the pointers that Find returns do not.
  index_.emplace(name, labels_.size());
  labels_.push_back({name, address});
}

void ProgramLabels::Clear() {
  labels_.clear();
  index_.clear();
}

const Word* ProgramLabels::Find(const std::string& name) const {
  const auto found = index_.find(name);
  return found == index_.end() ? nullptr : &labels_[found->second].address;
}

namespace {

bool AddLine(const std::string& line, ProgramLabels& labels) {
  // Only the "\n" is taken off by getline, so a blank line ending in CR LF arrives as "\r".
  if (line.empty() || line == "\r") return true;
  std::string_view address_text, name;
  Word address = 0;
  if (!dlx::label_list::SplitLine(line, address_text, name) ||
      !tirrel::ParseBatchNumber(address_text, address))
    return false;
  labels.Add(std::string(name), address);
  return true;
}

}  // namespace

LabelFileStatus ReadLabelFile(const std::string& path, ProgramLabels& labels) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return LabelFileStatus::kCannotOpen;
  tirrel::BoundedLines lines(file, dlx::label_list::kMaxLineLength, tirrel::kMaxLabelListBytes);
  LabelFileStatus status = LabelFileStatus::kRead;
  for (std::string line;;) {
    const auto result = lines.Next(line);
    if (result == tirrel::BoundedLines::Result::kEnd) break;
    if (result == tirrel::BoundedLines::Result::kReadFailed) {
      status = LabelFileStatus::kCannotOpen;
      break;
    }
    if (result == tirrel::BoundedLines::Result::kTooLong || !AddLine(line, labels)) {
      status = LabelFileStatus::kNotLabelList;
      break;
    }
  }
  std::fclose(file);
  return status;
}

bool ReadLabelText(const std::string& text, ProgramLabels& labels) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!AddLine(line, labels)) return false;
  }
  return true;
}

}  // namespace dap
