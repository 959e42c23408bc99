// The texts of the language server. The instruction rows come from the
// shared instruction table (common/instruction_table.h).
#include "lsp_texts.h"

#include <strings.h>

#include <cstdio>
#include <string>
#include <vector>

#include "instruction_table.h"

namespace lsp {
namespace texts {

namespace {

// The form column of a hover row: the form and code, for a target how it
// is stored, for an alias the word it stands for.
const char* const kFormImmediate = "I, opcode `$%02X`";
// A code of 10 in an immediate row gives "I, opcode `$0A`"; a register row says "function" in its
// place.
const char* const kFormRegister = "R, function `$%02X`";
const char* const kFormTargetNote = ", imm = distance";
const char* const kFormAlias = "the word of `%s`";
const char* const kFormAliasWord = ", `$%08lX`";

// Fills a format that has one conversion with one value. The value goes through a variable
// argument list, so its type must fit the conversion. A result beyond 95 characters is cut, not
// written past the buffer.
template <typename Value>
std::string Printed(const char* format, Value value) {
  char text[96];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string FormOf(const dlx::Instruction& row) {
  if (dlx::IsAlias(row)) {
    // An alias shows the word it stands for, and its base code in eight hex digits only when it
    // has no operands to fill in.
    std::string form = Printed(kFormAlias, row.alias_of);
    if (dlx::OperandCount(row) == 0) form += Printed(kFormAliasWord, static_cast<unsigned long>(dlx::BaseCode(row)));
    return form;
  }
  std::string form = Printed(row.form == dlx::Form::kImmediate ? kFormImmediate : kFormRegister, row.code);
  for (dlx::Operand operand : row.operands)
    if (operand == dlx::Operand::kTarget) form += kFormTargetNote;
  return form;
}

std::string OperandsOf(const dlx::Instruction& row) {
  std::string operands;
  // The blank goes in front of each operand but the first, so a row without operands gives an
  // empty string.
  for (int i = 0; i < dlx::OperandCount(row); ++i)
    operands += std::string(i ? " " : "") + dlx::OperandName(row.operands[i]);
  return operands;
}

// The texts of one hover row, kept for the server's lifetime.
struct HoverTexts {
  // The row holds bare pointers into the two strings beside it. A short string may keep its
  // characters inside the object, so copying or moving a HoverTexts would leave the row pointing
  // at the old place.
  std::string operands;
  std::string form;
  InstructionRow row;
};

std::vector<HoverTexts> BuildRows() {
  // Sized before any c_str() is taken: a vector that grew by push_back would move its elements and
  // break the pointers in the rows. Returning the vector does not move the elements.
  std::vector<HoverTexts> rows(dlx::kInstructionCount);
  for (std::size_t i = 0; i < dlx::kInstructionCount; ++i) {
    const dlx::Instruction& instruction = dlx::kInstructions[i];
    HoverTexts& texts = rows[i];
    texts.operands = OperandsOf(instruction);
    texts.form = FormOf(instruction);
    // Taken only after both strings have their final text. A row without a hover text of its own
    // shows the table's general effect.
    texts.row = {instruction.mnemonic, texts.operands.c_str(),
                 instruction.hover_effect ? instruction.hover_effect : instruction.effect,
                 texts.form.c_str(), static_cast<int>(dlx::BusAccesses(instruction))};
  }
  return rows;
}

}  // namespace

// The table is built on the first call and kept, so the pointer returned stays valid. The search
// goes row by row and stops at the first match.
const InstructionRow* FindInstructionRow(const char* mnemonic) {
  static const std::vector<HoverTexts> rows = BuildRows();
  for (const HoverTexts& texts : rows)
    if (strcasecmp(texts.row.name, mnemonic) == 0) return &texts.row;
  return nullptr;
}

// Takes five strings and then one int, in that order. The first cell joins three of them without a
// blank, so any gap between them must come in the arguments.
const char* const kHoverInstruction =
    "| Instruction | What it does | Form and code | Bus accesses |\n"
    "|---|---|---|---|\n"
    "| `%s%s%s` | %s | %s | %d |";
const char* const kHoverLabel = "label `%s`: address 0x%08lX in the last assembly";
const char* const kHoverLabelNoAddress = "label `%s`: no address yet, the last assembly did not reach it";
const char* const kHoverConstant = "constant `%s` = 0x%08lX in the last assembly";
const char* const kHoverConstantNoValue = "constant `%s`: no value yet, the last assembly did not reach it";
const char* const kHoverDefinedAt = "defined in %s, line %d";
const char* const kHoverMacro = "```\n%s\n```";
// The arguments are a string, two unsigned longs, a long, an unsigned long and a long; an int in
// place of one of them would not match its conversion.
const char* const kHoverNumber = "`%s` = 0x%08lX = %lu (signed %ld); as an immediate it keeps 0x%04lX = %ld";
const char* const kHoverRegister = "register R%d";
const char* const kHoverParameter = "parameter $%d of macro `%s`";
const char* const kHoverInclude = "include file %s";

const char* const kDetailMnemonic = "instruction %s";
const char* const kDetailRegister = "register";
const char* const kDetailLabel = "label";
const char* const kDetailConstant = "constant";
const char* const kDetailMacro = "macro with %d parameters";
const char* const kDetailMacroOne = "macro with 1 parameter";
const char* const kDetailParameter = "parameter %d of the call";

// RenameRequest compares refusals with this text to tell a program that lacks the name from one
// that must refuse the rename, so no other refusal may read the same.
const char* const kRenameNotASymbol = "Only a label, a constant or a macro can be renamed.";
const char* const kRenameIllegalName =
    "'%s' is not a legal name: a letter, then up to 19 characters other than blank, tab, *, :, #, <, = and >.";
const char* const kRenameKeywordStart =
    "'%s' begins like a keyword (MA, ME, DS, ds, DC, dc, DX, dx): written after blanks it would be read as one.";
const char* const kRenameMnemonic = "'%s' is a mnemonic: a macro of that name could never be called.";
const char* const kRenameTaken = "'%s' is already the name of a label or constant.";
const char* const kRenameMacroTaken = "'%s' is already the name of a macro.";

const char* const kAssemblyEnded = "The assembly ended with status %s.";
const char* const kNoteExpansion = "in the expansion of macro '%s' called here";
const char* const kNoteComma = "operands are separated by blanks, not commas";
const char* const kInExpansion = "in the expansion of macro '%s' called here: %s";
const char* const kInIncludedFile = "in the included file %s: %s";
const char* const kDiagnosticSource = "morwen";

const char* const kParseError = "Parse error";
const char* const kInvalidRequest = "Invalid request";
const char* const kMethodNotFound = "Method not found: %s";
const char* const kShutDown = "The server has been shut down";
const char* const kNoContentLength = "Message without Content-Length";
const char* const kContentTooLong = "Content-Length %s is beyond the limit";
const char* const kHeaderTooLong = "Message header too long";
const char* const kNestedTooDeep = "Message nested deeper than %d levels";
const char* const kRequestCancelled = "Request cancelled";
const char* const kInvalidParams = "Invalid params";
const char* const kServerName = "morwen-lsp";
const char* const kUsage =
    "Usage: morwen-lsp\n"
    "A language server for the source language of morwen, speaking the Language\n"
    "Server Protocol on standard input and output. See morwen-lsp(1).\n";

}  // namespace texts
}  // namespace lsp
