// The texts of the language server. The instruction rows are those of the
// README's instruction table.
#include "lsp_texts.h"

#include <strings.h>

namespace lsp {
namespace texts {

namespace {

const InstructionRow kRows[] = {
    {"LW", "Rd Rs imm", "Rd := the word at address Rs + imm", "I, opcode `$23`", 2},
    {"SW", "Rd Rs imm", "the word at address Rs + imm := Rd", "I, opcode `$2B`", 2},
    {"ADDI", "Rd Rs imm", "Rd := Rs + imm", "I, opcode `$0B`", 1},
    {"SGTI", "Rd Rs imm", "Rd := 1 if Rs > imm, else 0", "I, opcode `$19`", 1},
    {"SEQI", "Rd Rs imm", "Rd := 1 if Rs = imm, else 0", "I, opcode `$1A`", 1},
    {"SGEI", "Rd Rs imm", "Rd := 1 if Rs >= imm, else 0", "I, opcode `$1B`", 1},
    {"SLTI", "Rd Rs imm", "Rd := 1 if Rs < imm, else 0", "I, opcode `$1C`", 1},
    {"SNEI", "Rd Rs imm", "Rd := 1 if Rs is not imm, else 0", "I, opcode `$1D`", 1},
    {"SLEI", "Rd Rs imm", "Rd := 1 if Rs <= imm, else 0", "I, opcode `$1E`", 1},
    {"BEQZ", "Rs target", "branch to target if Rs = 0", "I, opcode `$04`, imm = distance", 1},
    {"BNEZ", "Rs target", "branch to target if Rs is not 0", "I, opcode `$05`, imm = distance", 1},
    {"JR", "Rs", "jump to the address in Rs", "I, opcode `$16`", 1},
    {"JALR", "Rs", "R31 := the address of the next instruction, then jump to the address in Rs", "I, opcode `$17`", 1},
    {"SLLI", "Rd Rs", "Rd := Rs shifted left by one bit", "R, function `$00`", 1},
    {"SRLI", "Rd Rs", "Rd := Rs shifted right by one bit, a 0 entering at the top", "R, function `$02`", 1},
    {"ADD", "Rd Rs1 Rs2", "Rd := Rs1 + Rs2", "R, function `$23`", 1},
    {"SUB", "Rd Rs1 Rs2", "Rd := Rs1 - Rs2", "R, function `$22`", 1},
    {"AND", "Rd Rs1 Rs2", "Rd := Rs1 and Rs2, bit by bit", "R, function `$26`", 1},
    {"OR", "Rd Rs1 Rs2", "Rd := Rs1 or Rs2, bit by bit", "R, function `$25`", 1},
    {"XOR", "Rd Rs1 Rs2", "Rd := Rs1 xor Rs2, bit by bit", "R, function `$24`", 1},
    {"MOVE", "Rd Rs", "Rd := Rs", "the word of `ADDI Rd Rs 0`", 1},
    {"NOP", "", "nothing", "the word of `ADDI R0 R0 0`, `$2C000000`", 1},
};

}  // namespace

const InstructionRow* FindInstructionRow(const char* mnemonic) {
  for (const InstructionRow& row : kRows)
    if (strcasecmp(row.name, mnemonic) == 0) return &row;
  return nullptr;
}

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

const char* const kRenameNotASymbol = "Only a label, a constant or a macro can be renamed.";
const char* const kRenameIllegalName =
    "'%s' is not a legal name: a letter, then up to 19 characters other than blank, tab, *, :, #, <, = and >.";
const char* const kRenameKeywordStart =
    "'%s' begins like a keyword (MA, ME, DS, ds, DC, dc, DX, dx): written after blanks it would be read as one.";
const char* const kRenameMnemonic = "'%s' is a mnemonic: a macro of that name could never be called.";
const char* const kRenameTaken = "'%s' is already the name of a label or constant.";
const char* const kRenameMacroTaken = "'%s' is already the name of a macro.";

const char* const kAssemblyTimedOut = "The assembly was stopped after %d ms.";
const char* const kAssemblyCrashed = "The assembly ended on signal %d.";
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
