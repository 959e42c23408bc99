// Every text the assembler prints. The spelling of each text is part of the
// program's behaviour (scripts and users compare it), misspellings included.
#include "diagnostics/messages.h"

#include <cstdint>
#include <cstdio>

namespace msg {

// The statuses named under -z, 0 and 64, match kExitCompleteZero and kExitUsageFailure in
// exit_status.h, so the text has to change along with them.
const char* const kUsage =
    "MORWEN V2.0\n"
    "\n"
    "Call: morwen [options] <input file> <output file>\n"
    "\n"
    "Valid options are:\n"
    "   [-h]          This help page\n"
    "   [-l <file>]   Output labels to <file>\n"
    "   [-d <file>]   Dump output to <file>\n"
    "   [-v]          Verbose mode\n"
    "   [-e]          Messages with <file>:<line>: on standard error\n"
    "   [-w]          Show warnings\n"
    "   [-I <dir>]    Look for includes in <dir> too\n"
    "   [-z]          Exit status 0 when the run is complete, 64 with this text\n"
    "\n";
const char* const kMissingArguments = "Error: Missing arguments!";
const char* const kUnknownOption = "Error: Unknown option!";
// From here on many texts are printf formats. Callers in other files see only the declaration, so
// the compiler cannot check their arguments against the conversions: number, type and order must
// stay as they are.
const char* const kCannotOpen = "Cannot open %s !\n";
const char* const kCannotWrite = "Cannot write %s !\n";
const char* const kIsTheInputFile = "Cannot write %s: it is the input file !\n";
const char* const kIsTheCodeFile = "Cannot write %s: it is the code file !\n";
const char* const kIsAnIncludedFile = "Cannot write %s: it is an included file !\n";
const char* const kIsNoOutput = "Cannot write %s: it is not a file morwen writes !\n";
const char* const kIllegalOption = "%s: illegal option -- %c\n";
const char* const kOptionNeedsArgument = "%s: option requires an argument -- %c\n";
const char* const kOutOfMemory = "Out of memory!\n";
const char* const kRelativeJumpNotice = "DEBUG: Internal error on a relative jump!!";

const char* const kErrorHeader = "\nError number %d occured!\n";
const char* const kWarningHeader = "\nWarning number %i occured:\n";

// The %ld needs a long, which is why WriteLocated casts the line number before passing it.
const char* const kLocatedLine = "%s:%ld: ";
const char* const kLocatedFile = "%s: ";
// Neither this piece nor kLocatedText ends the line, because the text may be left out when it is
// empty; WriteLocated adds the line break itself.
const char* const kLocatedNumber = "%s %d";
const char* const kLocatedText = ": %s";
// WriteLocated recognises an error by this pointer, so callers must hand over the constant and not
// an equal string.
const char* const kLocatedError = "error";
const char* const kLocatedWarning = "warning";
const char* const kExpansionNote = "%s:%ld: note: in the expansion of macro '%s' called here\n";
const char* const kCommaNote = "%s:%ld: note: operands are separated by blanks, not commas\n";

namespace {

// The args column must agree with the conversions in the format: FormatInto chooses the snprintf
// arguments by it alone, and a mismatch is undefined behaviour. The long is not always a line
// number. In the rows for a wrong argument type, a wrong index and a code that is too long it
// carries that type, index or maximum length.
const Message kErrors[] = {
    {kErrorUnknownWord, Args::kLineText, "Line %ld: String '%s' has not been found, but is requested.\n"},
    {kErrorTooManyArguments, Args::kLineText,
     "Line %ld: Instruction '%s' requests too many arguments.\nINTERNAL ERROR!!"},
    {kErrorWrongArgument, Args::kLineText, "Line %ld: Instruction has the following wrong argument: '%s'.\n"},
    {kErrorUndefinedValue, Args::kLineText, "Line %ld: Argument of wrong type or undefined constant: '%s'\n"},
    {kErrorMacroRedefined, Args::kLineText, "Line %ld: Redefinition of macro '%s'.\n"},
    {kErrorIncludeNotOpened, Args::kLineText, "Line %ld: Includefile '%s' could not be opened for reading.\n"},
    {kErrorSetPcAtLabel, Args::kLineText, "Line %ld: Command 'set PC' at label '%s' could not be executed.\n"},
    {kErrorMainCalled, Args::kLine, "Line %ld: The macro MAIN is called in an invalid recursion.\n"},
    {kErrorNestedMacro, Args::kLineText, "Line %ld: Definition of a macro inside the macro '%s' !\n"},
    {kErrorMacroNotFinished, Args::kLineText,
     "Line %ld: Expected end of file, but a the definition of macro '\n%s' is not finished.\n"},
    {kErrorLineEndsBeforeArguments, Args::kLineText,
     "Line %ld: End of line before all arguments of instruction '%s' have been read.\n"},
    {kErrorIncludeOverflow, Args::kLineText,
     "Overflow in line %ld!\nThere have been too many INCLUDES inside each other.\n"
     "'%s' could not be read anymore!\n"},
    {kErrorMacroCallsItself, Args::kLineText, "Line %ld: Macro '%s' calls itself, so it can never be expanded.\n"},
    {kErrorProgramTooBig, Args::kLine, "Line %ld: The program grows beyond 4194304 words.\n"},
    {kErrorLabelRedefined, Args::kLineText, "Line %ld: Redefinition of label '%s'.\n"},
    {kErrorDataValue, Args::kLineText,
     "Line %ld: Argument '%s' of DC or DS instruction could not be evaluated.\n"},
    {kErrorArgumentType, Args::kLine, "INTERNAL ERROR!!  \nUnknown argument type '%ld'.\n"},
    {kErrorBlockType, Args::kText, "INTERNAL ERROR!!  \nUnknown block type '%s'.\n"},
    {kErrorInvalidBlock, Args::kLine, "INTERNAL ERROR!!  \nLine %ld: Invalid block.\n"},
    {kErrorMacroArgument, Args::kTextLine,
     "Wrong argument!  \nDuring translation of a block the argument '%s'\n is unknown in line %ld!\n"},
    {kErrorMainArgument, Args::kText,
     "Wrong argument!  \nIn MAIN no instructions with replacable arguments are allowed.\n"
     "This is not allowed: '%s' !\n"},
    {kErrorNotTranslated, Args::kText, "INTERNAL ERROR!!  \nMacro '%s' has not been translated!\n"},
    {kErrorWrongIndex, Args::kLine, "INTERNAL ERROR!!  \nWrong index (%ld) for lists.\n"},
    {kErrorCodeTooLong, Args::kTextLine,
     "INTERNAL ERROR!!  \nInstruction '%s'\nis too long. Maximum of length: %ld\n"},
};

// Warnings need a table of their own because their numbers overlap with those of errors: 1, 7 and
// 10 occur in both. In the forms with a value, the value comes before the text, as the formats
// expect. For kWarningRemTooLong the long is the comment's length in characters.
const Message kWarnings[] = {
    {kWarningNoBlockForStatement, Args::kLineText, "Line %li: PC was not set before instruction '%s' was read!\n"},
    {kWarningNoBlockForLabel, Args::kLineText, "Line %li: PC was not set before label '%s' was read!\n"},
    {kWarningRemTooLong, Args::kTextLine, "Comment '%s' is too long (%li characters)\n"},
    {kWarningValueCut, Args::kLineValueTextBits,
     "Line %li: Value %li of '%s' does not fit into 16 bits; 0x%04lX is kept.\n"},
    {kWarningDistanceCut, Args::kLineValueText,
     "Line %li: Distance %li to label '%s' does not fit into 16 bits; the jump misses the label.\n"},
    {kWarningSignExtended, Args::kLineValueTextBitsSigned,
     "Line %li: Value %li of '%s' is stored as 0x%04lX and reads back as %li.\n"},
    {kWarningCommaOperand, Args::kLineText,
     "Line %li: '%s': operands are separated by blanks, not commas\n"},
};

// Nearly all rows take no argument, so whatever text and line the caller passes for them is
// ignored.
const Message kProgress[] = {
    {kProgressDefiningInstructions, Args::kNone, "Defining instructions...\n"},
    {kProgressLexerWorking, Args::kNone, "Lexer is working...\n"},
    {kProgressLexerDone, Args::kNone, "Lexer done.\n"},
    {kProgressTranslating, Args::kNone, "Translation running...\n"},
    {kProgressCode, Args::kNone, "Outputting the code...\n"},
    {kProgressDump, Args::kNone, "Outputting the dump...\n"},
    {kProgressLabels, Args::kNone, "Outputting the labels...\n"},
    {kProgressFinished, Args::kNone, "Finished!\n"},
    {kProgressIncludeEndsInMacro, Args::kLineText, "Line %ld: End of file before end of macrodefinition '%s'.\n"},
    {kProgressFirstDump, Args::kNone, "Outputting the dump before translation starts.\n"},
    {kProgressFirstLabels, Args::kNone, "Outputting the labels before translation starts.\n"},
};

// N is deduced from the array, so a row can be added to a table without keeping a count anywhere.
// The search is linear and the first row with the number wins, so a duplicate further down would
// never be found.
template <std::size_t N>
const Message* FindIn(const Message (&table)[N], int number) {
  for (const Message& message : table)
    if (message.number == number) return &message;
  // An unknown number is no failure here; the reporting functions in global.cpp turn the null into
  // an empty text or print nothing.
  return nullptr;
}

}  // namespace

const Message* FindError(int number) { return FindIn(kErrors, number); }
const Message* FindWarning(int number) { return FindIn(kWarnings, number); }
const Message* FindProgress(int number) { return FindIn(kProgress, number); }

namespace {

// printf with the message's arguments in the order its format expects them.
int FormatInto(char* buffer, std::size_t size, const Message& message, const char* text,
               long line, long value) {
  // Every enumerator has its case and there is no default, so a compiler that warns about
  // unhandled enumerators can point here when a new form is added to Args.
  switch (message.args) {
    case Args::kLine:
      return std::snprintf(buffer, size, message.format, line);
    case Args::kText:
      return std::snprintf(buffer, size, message.format, text);
    case Args::kLineText:
      return std::snprintf(buffer, size, message.format, line, text);
    case Args::kTextLine:
      return std::snprintf(buffer, size, message.format, text, line);
    case Args::kLineValueText:
      return std::snprintf(buffer, size, message.format, line, value, text);
    // The mask keeps the low 16 bits: 70000 is 0x11170 and is shown as 0x1170, while -1 is shown
    // as 0xFFFF.
    case Args::kLineValueTextBits:
      return std::snprintf(buffer, size, message.format, line, value, text,
                           static_cast<unsigned long>(value) & 0xFFFFul);
    case Args::kLineValueTextBitsSigned: {
      const unsigned long bits = static_cast<unsigned long>(value) & 0xFFFFul;
      // Going through the signed 16-bit type extends the sign: 40000 is stored as 0x9C40 and reads
      // back as 40000 - 65536 = -25536. Values from 0 to 32767 come back unchanged.
      const long read_back = static_cast<std::int16_t>(static_cast<std::uint16_t>(bits));
      return std::snprintf(buffer, size, message.format, line, value, text, bits, read_back);
    }
    case Args::kNone:
      break;
  }
  // A text without arguments is printed through "%s" and not used as the format, so a percent sign
  // in it would come out literally.
  return std::snprintf(buffer, size, "%s", message.format);
}

}  // namespace

std::string FormatMessage(const Message& message, const char* text, long line, long value) {
  // Passing null to %s is undefined, so it is replaced before any formatting.
  if (!text) text = "";
  char buffer[256];
  // snprintf returns the length the whole text needs, without the terminator, even when the buffer
  // is too small; a negative result means the formatting failed and gives an empty text.
  int length = FormatInto(buffer, sizeof buffer, message, text, line, value);
  if (length < 0) return std::string();
  // The comparison is strict because the terminator needs a byte too: 255 characters still fit
  // into the buffer, 256 take the second pass.
  if (static_cast<std::size_t>(length) < sizeof buffer) return std::string(buffer, length);
  // A long text argument: format again into room of the exact size.
  std::string result(static_cast<std::size_t>(length) + 1, '\0');
  // The second pass must get the same arguments, since the size was measured with them. For 300
  // characters the string has 301 places, the last one taken by snprintf's terminator, which
  // pop_back then removes.
  FormatInto(&result[0], result.size(), message, text, line, value);
  result.pop_back();
  return result;
}

}  // namespace msg
