// Every text the assembler prints, in one place.
#pragma once

#include <string>

#include "diagnostics/message_numbers.h"

namespace msg {

/// The usage text, line by line as printed.
extern const char* const kUsage;
extern const char* const kMissingArguments;  // "Error: Missing arguments!"
extern const char* const kUnknownOption;     // "Error: Unknown option!"
extern const char* const kCannotOpen;        // "Cannot open %s !\n"
extern const char* const kCannotWrite;       // "Cannot write %s !\n"
extern const char* const kIsTheInputFile;    // "Cannot write %s: it is the input file !\n"
extern const char* const kIsTheCodeFile;     // "Cannot write %s: it is the code file !\n"
extern const char* const kIsAnIncludedFile;  // "Cannot write %s: it is an included file !\n"
extern const char* const kIsNoOutput;        // "Cannot write %s: it is not a file morwen writes !\n"
extern const char* const kIllegalOption;     // "%s: illegal option -- %c\n"
extern const char* const kOptionNeedsArgument;  // "%s: option requires an argument -- %c\n"
extern const char* const kOutOfMemory;       // "Out of memory!\n", always printed
extern const char* const kRelativeJumpNotice;  // "DEBUG: Internal error on a relative jump!!"

/// The header printed before every error text: "\nError number %d occured!\n".
extern const char* const kErrorHeader;
extern const char* const kWarningHeader;  // "\nWarning number %i occured:\n"

// The located form (-e): the place, then the kind and number, then the text.
extern const char* const kLocatedLine;    // "%s:%ld: "
extern const char* const kLocatedFile;    // "%s: "
extern const char* const kLocatedNumber;  // "%s %d"
extern const char* const kLocatedText;    // ": %s"
extern const char* const kLocatedError;   // "error"
extern const char* const kLocatedWarning;  // "warning"
/// One line per macro call level below a located diagnostic.
extern const char* const kExpansionNote;
/// Below a located error on a statement with an operand that holds a comma:
/// "%s:%ld: note: operands are separated by blanks, not commas\n".
extern const char* const kCommaNote;

// Which of the two arguments a message prints, and in which order.
// The value V of a warning about a value follows the line number in the
// last three forms; the last two add its kept 16 bits, and the last the
// number those bits read back as when sign-extended.
enum class Args {
  kNone,
  kLine,
  kText,
  kLineText,
  kTextLine,
  kLineValueText,
  kLineValueTextBits,
  kLineValueTextBitsSigned,
};

struct Message {
  int number;
  Args args;
  const char* format;  // printf format with the arguments in the order of `args`
};

/// The error, warning or progress message of that number, or null.
const Message* FindError(int number);
const Message* FindWarning(int number);
const Message* FindProgress(int number);

/// The message's text with its arguments filled in (a null text counts as
/// empty), exactly as it is printed.
std::string FormatMessage(const Message& message, const char* text, long line, long value = 0);

}  // namespace msg
