// The names and values of the batch mode's command line, for evaluate,
// setVariable and breakpoint conditions: numbers ($hex, 0xhex, %binary,
// decimal, each after any "-" signs), labels, a label with an offset
// (table+2), registers (R3, r3, R03), pc, and the memory word at an
// address or a name.
#pragma once

#include <optional>
#include <string>

#include "dlx.h"
#include "program_labels.h"

namespace dap {

/// An address or a value: a number, a label, or a label with an offset.
/// On failure `error` holds the message.
bool ResolveValue(const std::string& text, const ProgramLabels& labels, Word* value, std::string* error);

/// Something that holds a word: a register, pc, or a memory word.
struct Place {
  enum class Kind { kRegister, kPc, kMemory };
  Kind kind;
  Word where;  // the register number or the address
};

/// A register, pc, or else the memory word at a value's address.
bool ResolvePlace(const std::string& text, const ProgramLabels& labels, Place* place, std::string* error);
/// The register named (R0 .. R31, R00, r5), or -1.
int RegisterNumber(const std::string& text);

Word ReadPlace(const Place& place);
/// Writes the place as the commands do (memory through mem_write); false
/// for R0, which always holds 0.
bool WritePlace(const Place& place, Word value);

/// `WHAT OP VALUE` with OP one of = == != <> < <= > >=; values compared
/// as signed 32-bit numbers.
class Condition {
 public:
  static std::optional<Condition> Parse(const std::string& text, const ProgramLabels& labels, std::string* error);
  bool Holds() const;

 private:
  enum class Op { kEqual, kNotEqual, kLess, kLessEqual, kGreater, kGreaterEqual };
  Place what_{Place::Kind::kPc, 0};
  Op op_ = Op::kEqual;
  Word value_ = 0;
};

/// When the n-th hit of a breakpoint stops: "N" or ">=N" (from the n-th
/// on), "=N" or "==N" (that one only), ">N", "%N" (every n-th).
class HitCondition {
 public:
  static std::optional<HitCondition> Parse(const std::string& text, std::string* error);
  bool Stops(unsigned long hit) const;

 private:
  enum class Op { kFrom, kOnly, kAfter, kEvery };
  Op op_ = Op::kFrom;
  unsigned long count_ = 0;
};

/// The text with blanks trimmed at both ends.
std::string Trimmed(const std::string& text);

}  // namespace dap
