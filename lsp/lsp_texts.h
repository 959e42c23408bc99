// Every text the language server sends, in one place.
#pragma once

namespace lsp {
namespace texts {

// One row of the instruction table, as the README shows it.
struct InstructionRow {
  const char* name;
  const char* operands;  ///< blank-separated, empty for none
  const char* does;
  const char* form;
  int bus_accesses;
};
/// The row of a mnemonic (any letter case), or null.
const InstructionRow* FindInstructionRow(const char* mnemonic);

extern const char* const kHoverInstruction;     // the table's head and one row
extern const char* const kHoverLabel;           // name, address
extern const char* const kHoverLabelNoAddress;  // name
extern const char* const kHoverConstant;        // name, value
extern const char* const kHoverConstantNoValue;  // name
extern const char* const kHoverDefinedAt;       // file, line
extern const char* const kHoverMacro;           // header line
extern const char* const kHoverNumber;          // text, hex, decimal, signed, 16 bits, their value
extern const char* const kHoverRegister;        // number
extern const char* const kHoverParameter;       // number, macro
extern const char* const kHoverInclude;         // path

extern const char* const kDetailMnemonic;   // operands
extern const char* const kDetailRegister;
extern const char* const kDetailLabel;
extern const char* const kDetailConstant;
extern const char* const kDetailMacro;      // parameter count (not 1)
extern const char* const kDetailMacroOne;
extern const char* const kDetailParameter;  // number

extern const char* const kRenameNotASymbol;
extern const char* const kRenameIllegalName;    // name
extern const char* const kRenameKeywordStart;   // name
extern const char* const kRenameMnemonic;       // name
extern const char* const kRenameTaken;          // name
extern const char* const kRenameMacroTaken;     // name

extern const char* const kAssemblyEnded;     // morwen's status
extern const char* const kNoteExpansion;     // macro
extern const char* const kNoteComma;
extern const char* const kInExpansion;       // macro, message
extern const char* const kInIncludedFile;    // file, message
extern const char* const kDiagnosticSource;  // "morwen"

extern const char* const kParseError;
extern const char* const kInvalidRequest;
extern const char* const kMethodNotFound;     // method
extern const char* const kShutDown;
extern const char* const kNoContentLength;
extern const char* const kContentTooLong;     // the length given
extern const char* const kHeaderTooLong;
extern const char* const kNestedTooDeep;      // the limit
extern const char* const kRequestCancelled;
extern const char* const kInvalidParams;
extern const char* const kServerName;
extern const char* const kUsage;

}  // namespace texts
}  // namespace lsp
