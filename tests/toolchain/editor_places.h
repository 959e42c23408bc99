// Places of the highlighting fixture and what each editor must make of
// them: the same table serves the Vim test and the TextMate grammar test.
#pragma once

#include <string>

namespace editorplaces {

const std::string kFixture = std::string(SOURCE_ROOT) + "/tests/fixtures/editors/highlight.s";

struct Place {
  int line;            // counted from 1
  int column;          // counted from 1
  const char* text;    // what stands there, to show the fixture has not moved
  const char* vim;     // Vim's highlight group
  const char* scope;   // the innermost TextMate scope
};

const Place kPlaces[] = {
    {1, 1, "* highlight.s", "morwenComment", "comment.line.asterisk.morwen"},
    {3, 9, "PC =", "morwenSetPc", "keyword.control.directive.setpc.morwen"},
    {3, 14, "0", "morwenNumber", "constant.numeric.decimal.morwen"},
    {4, 1, "start:", "morwenLabel", "entity.name.label.morwen"},
    {4, 9, "add", "morwenInstruction3", "keyword.other.mnemonic.morwen"},
    {4, 13, "r1", "morwenRegister", "variable.language.register.morwen"},
    {4, 33, "* mnemonics", "morwenComment", "comment.line.asterisk.morwen"},
    {5, 9, "Addi", "morwenInstruction3", "keyword.other.mnemonic.morwen"},
    {5, 20, "0x1F", "morwenNumber", "constant.numeric.hex.morwen"},
    {6, 20, "-5", "morwenNumber", "constant.numeric.decimal.morwen"},
    {7, 17, "d0x1F", "morwenRegister", "variable.language.register.morwen"},
    {7, 23, "010", "morwenNumber", "constant.numeric.octal.morwen"},
    // the third argument of ADD on the following line
    {9, 14, "R3", "morwenRegister", "variable.language.register.morwen"},
    // at the start of a line a keyword followed by letters is a word ...
    {10, 1, "MAX", "morwenCall", "entity.name.function.call.morwen"},
    // ... after blanks it is cut off from them
    {11, 9, "MA", "morwenMacroStart", "keyword.control.directive.macro.morwen"},
    {11, 11, "X", "morwenMacroName", "entity.name.function.macro.morwen"},
    {12, 1, "count: =", "morwenConstant", "entity.name.constant.morwen"},
    {13, 1, "x:=1", "morwenConstant", "entity.name.constant.morwen"},
    {13, 4, "1", "morwenNumber", "constant.numeric.decimal.morwen"},
    {14, 9, "DS", "morwenReserve", "keyword.control.directive.reserve.morwen"},
    {14, 14, "0xFF", "morwenNumber", "constant.numeric.hex.morwen"},
    {15, 9, "dc", "morwenData", "keyword.control.directive.data.morwen"},
    {15, 12, "12abc", "morwenNumber", "constant.numeric.decimal.morwen"},
    // mixed-case spellings of keywords are ordinary words
    {16, 9, "Ds", "morwenCall", "entity.name.function.call.morwen"},
    // "=" right after the letters needs a blank after it
    {17, 1, "PC=5", "morwenCall", "entity.name.function.call.morwen"},
    {18, 1, "pc=", "morwenSetPc", "keyword.control.directive.setpc.morwen"},
    {19, 12, "TWICE", "morwenMacroName", "entity.name.function.macro.morwen"},
    {19, 19, "2", "morwenCountDigit", "constant.numeric.decimal.morwen"},
    {20, 13, "$1", "morwenParameter", "variable.parameter.macro.morwen"},
    // the assembler replaces $1 to $8 only
    {20, 19, "$9", "morwenArgument1", "meta.argument.morwen"},
    {21, 9, "ME", "morwenMacroEnd", "keyword.control.directive.macro.morwen"},
    {22, 9, "TWICE", "morwenCall", "entity.name.function.call.morwen"},
    // R32 is no register, R31 is
    {22, 15, "R32", "morwenCallArguments", "meta.argument.morwen"},
    {22, 19, "R31", "morwenRegister", "variable.language.register.morwen"},
    {23, 1, "#include", "morwenInclude", "keyword.control.directive.include.morwen"},
    {23, 10, "table.inc", "morwenFileName", "string.unquoted.filename.morwen"},
    {24, 9, "DX", "morwenFile", "keyword.control.directive.file.morwen"},
    {24, 12, "out.cod", "morwenFileName", "string.unquoted.filename.morwen"},
    {25, 9, "NOP", "morwenInstruction0", "keyword.other.mnemonic.morwen"},
    // the blanks after NOP belong to it, so DSX meets none: a word
    {26, 9, "DSX", "morwenGluedWord", "entity.name.function.call.morwen"},
    // a parameter, and a keyword, at the end of a line
    {28, 18, "$3", "morwenParameter", "variable.parameter.macro.morwen"},
    // a whole keyword after NOP is still a keyword
    {30, 1, "ME", "morwenMacroEnd", "keyword.control.directive.macro.morwen"},
};

}  // namespace editorplaces
