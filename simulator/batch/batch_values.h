// The values a batch command line names: strict numbers in the
// simulator's notations, and names from a label list that the assembler
// wrote with -l.
#pragma once

#include <cstdint>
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

/// Whether a value of --expect or --set has its two parts, WHAT=VALUE:
/// an "=" with something before it.
bool HasTargetAndValue(std::string_view text);

/// The names of a label list, each with the address the list gives: the
/// labels and constants of the main program, and the labels of the macros
/// ("MUL/loop") with their addresses counted from the macro's start.
class LabelList {
 public:
  /// The address of `name`, or nullptr when the list has no such name.
  const Word* Find(const std::string& name) const;
  /// Keeps the last address given for a name: a constant defined twice is
  /// listed twice, and the assembler uses its later definition.
  void Add(const std::string& name, Word address) { addresses_[name] = address; }

 private:
  std::unordered_map<std::string, Word> addresses_;
};

enum class NameValue { kFound, kNoName, kBadOffset };

/// The value of `text` as a name of `labels`: the name itself, else NAME+N
/// or NAME-N at its last sign (a name may hold signs), N a number without
/// a sign. kBadOffset, with the offset's text in `bad_offset`, when NAME is
/// in the list and N starts like a number but is none.
NameValue ValueOfName(const std::string& text, const LabelList& labels, Word& value,
                      std::string& bad_offset);

enum class LabelListStatus { kRead, kCannotOpen, kNotLabelList };

/// A label list is read up to this size; a longer file is none.
inline constexpr std::uint64_t kMaxLabelListBytes = std::uint64_t{256} << 20;

/// Reads the label list at `path` (label_list.h) into `labels`: every
/// name, with the address the list gives, and empty lines. A line longer
/// than a label list's lines, or a file beyond kMaxLabelListBytes, is no
/// label list; so reading ends within a few kilobytes for a file of
/// another kind, whatever its size.
LabelListStatus ReadLabelList(const std::string& path, LabelList& labels);

/// The same for a label list held in memory.
LabelListStatus ReadLabelListText(std::string_view text, LabelList& labels);

}  // namespace tirrel
