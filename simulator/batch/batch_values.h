// The values a batch command line names: strict numbers in the
// simulator's notations, and names from a label list that the assembler
// wrote with -l.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "dlx.h"

namespace tirrel {

using dlx::Word;

/// The whole text as a number: any "-" signs (each flips the sign), then
/// "$" or "0x" and hex digits, "%" and binary digits, or decimal digits.
/// False for any other text and for a magnitude beyond 32 bits.
bool ParseBatchNumber(std::string_view text, Word& value);

/// Whether a text that is no number was meant as one (it starts like one),
/// so that it is reported as a bad number rather than an unknown name.
bool LooksLikeNumber(std::string_view text);

/// The labels and constants of the main program, by name.
class LabelList {
 public:
  /// The address of `name`, or nullptr when the list has no such name.
  const Word* Find(const std::string& name) const;
  /// Keeps the first address given for a name.
  void Add(const std::string& name, Word address) { addresses_.emplace(name, address); }

 private:
  std::unordered_map<std::string, Word> addresses_;
};

enum class LabelListStatus { kRead, kCannotOpen, kNotLabelList };

/// Reads the label list at `path` into `labels`: lines "0x%08lX name" for
/// the main program (taken), "0x%08lX macro/name" for macros (skipped,
/// their addresses count from the macro's start), and empty lines.
LabelListStatus ReadLabelList(const std::string& path, LabelList& labels);

}  // namespace tirrel
