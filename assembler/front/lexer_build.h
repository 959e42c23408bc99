// The building steps that the scanner's rules call: each recognised piece of
// a statement changes the program model (makros) at once, and every address
// is fixed while the source is read.
#pragma once

#include <cstdint>
#include <cstdio>

#include "model/befehl.h"
#include "model/block.h"
#include "front/lexer.h"
#include "model/makro.h"
#include "diagnostics/message_numbers.h"
#include "diagnostics/source_place.h"
#include "model/textfield.h"

/// Exit status when the scanner's input machinery fails.
constexpr int kExitScannerFailure = 2;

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

/// Reads up to `max` bytes of source into `buffer`, dropping the carriage
/// return of every CR LF pair. Returns the count (0 at the end), or -1 on a
/// read error.
int ReadSourceChunk(std::FILE* in, char* buffer, int max);
/// Before a new input is read: it counts as ending with a line end until a
/// character of it has been read. Returns the last character read before.
char ForgetLastInputByte();
/// Back to an earlier input: its last character read, as Forget returned it.
void RestoreLastInputByte(char byte);
/// Whether the last character read was a line end.
bool InputEndedWithLineEnd();

/// Where the scanner reads now: the file and its line.
SourcePlace ScanPlace();
/// Reading goes on in the included file `file`, from its first line.
/// Returns the place of the include line, to go back to.
SourcePlace EnterSourceFile(int file);
/// Back in the including file, on its include line.
void ResumeSourceFile(const SourcePlace& include_line);
/// The main source has ended: diagnostics no longer name the scanner's place.
void EndScanning();

// Argument collection.
void StartBuilding();
void ExpectArguments(int count);
bool AllArgumentsRead();
void StoreArgument(const char* text);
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
