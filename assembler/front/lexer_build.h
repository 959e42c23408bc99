// The building steps that the scanner's rules call: each recognised piece of
// a statement changes the program model (makros) at once, and every address
// is fixed while the source is read.
#pragma once

#include <cstdint>
#include <cstdio>

#include "model/befehl.h"
#include "model/block.h"
#include "front/lexer.h"
#include "front/source_input.h"
#include "model/makro.h"
#include "diagnostics/exit_status.h"
#include "diagnostics/message_numbers.h"
#include "diagnostics/source_place.h"
#include "model/textfield.h"

// Building state: the macro and block being filled and the address counter.
extern char akt_makro_name[kNameWidth + 1];
extern char pre_makro_name[kNameWidth + 1];  ///< the main program's name while a definition is open
extern Makro* akt_makro;
extern long akt_block_nr;  ///< -1 while the macro has no block
extern long pre_block_nr;
extern Block* akt_block;  ///< null while the macro has no block
extern std::uint32_t pc;
extern std::uint32_t pre_pc;
extern int read_label;  ///< the last line of the current block is a pending label line
extern int pre_read_label;
extern int append_rem;  ///< a comment on this source line joins the last line's remark
extern char akt_befehl_name[kNameWidth + 1];
extern const Befehl* akt_befehl;

// Argument collection.
void StartBuilding();
void ExpectArguments(int count);
bool AllArgumentsRead();
void StoreArgument(const char* text);
/// An operand of an instruction or macro call: stored as an argument, and
/// a comma in it is remembered for the note of the errors that follow.
void StoreOperand(const char* text);
/// Evaluates a value (number or label of MAIN) as the next argument; error 4.
void EvaluateArgument(const char* text);
/// Size and fill value of a reserve: false when the fill value is not a
/// value (it becomes 0 and the caller puts the text back).
bool EvaluateReserveArgument(const char* text);
/// "*", ":" or a line end after a reserve's size: the fill value is 0.
void EndReserveArguments(const char* text);
/// "*" or ":" among a statement's arguments: error 3 unless all are read.
void RequireAllArguments(const char* text);
[[noreturn]] void UnexpectedCharacter(const char* text);
/// An error of the statement being read, named at the line it begins on
/// (its text still gives the scanner's running line count).
[[noreturn]] void StatementError(int number, const char* text);
/// Error 10: the main source ended inside the definition whose header
/// began at the line named.
[[noreturn]] void MacroNotFinished();
/// The main source ended before the statement of this word had all its
/// values: error 11, naming the source's last line.
[[noreturn]] void StatementCutOffAtEnd(const char* word);
/// The include keyword: the statement that a missing name cuts off.
void IncludeStart();
[[noreturn]] void WrongArgument(const char* text);

// Building steps, one per recognised statement part.
void SetPc();
void Reserve();
void DataWord();
void CheckNoMacroOpen();
void MacroStart(const char* count_text);
void MacroEnd();
void FileDirectiveStart();
void FileDirectiveName(const char* name);
void ConstantStart(const char* text);
void ConstantValue(const char* text);
void ConstantEnd();
/// The name of the constant being defined.
const char* ConstantName();
void DefineLabel(const char* text);
void Comment(const char* text);
void CommentLineEnd();
void StatementWord(const char* word);
void StatementEnd();
void LineEnd();

/// True while a macro definition is being read.
bool MacroDefinitionOpen();
