// The building steps of the scanner's rules and the scanner's shared state.
// Every step works on the current macro and its current block through
// pointers to the stored elements (list nodes never move), so a statement
// costs the same wherever it stands in the source.
#include <cstdlib>
#include <cstring>

#include "model/block_kind.h"
#include "diagnostics/comma_note.h"
#include "diagnostics/global.h"
#include "front/lexer_build.h"
#include "model/program_size.h"
#include "translation/scanit.h"

long src_line_number = 1;
int arg_list_anzahl = 0;
int arg_number = 0;
char argument[kMaxArguments][kArgWidth];
unsigned long translated_arg[kMaxArguments];

char akt_makro_name[kNameWidth + 1] = "";  // MAIN's name from StartBuilding on
char pre_makro_name[kNameWidth + 1] = "";
Makro* akt_makro = nullptr;
long akt_block_nr = -1;
long pre_block_nr = 0;
Block* akt_block = nullptr;
std::uint32_t pc = 0;
std::uint32_t pre_pc = 0;
int read_label = 0;
int pre_read_label = 0;
int append_rem = 0;
char akt_befehl_name[kNameWidth + 1] = "";
const Befehl* akt_befehl = nullptr;

int yywrap() { return 1; }

namespace {

constexpr char kConstantRemarkStart[] = "=  ";
// A constant definition keeps its name and its remark in these argument slots.
constexpr int kConstantNameSlot = 2;
constexpr int kConstantRemarkSlot = 3;
constexpr std::size_t kArgTextWidth = kArgWidth - 1;

Makro* main_makro = nullptr;  // MAIN's element in makros

// Where the statement being read began; its lines are made there even when
// its arguments go on over further lines, and its errors name it.
SourcePlace statement_place;
// Where the header of the macro being defined began.
SourcePlace macro_header_place;
// The line with the first comma among the operands of the instruction or
// call being read, and of the one before it.
SourcePlace comma_now;
SourcePlace comma_before;

bool InMain() { return akt_makro == main_makro; }

bool IsKind(const Block* block, BlockKind kind) {
  return block && HasKind(block->GetArt(), kind);
}

int LastLineIndex() { return akt_block->GetProgZeileListe().anzahl - 1; }

ProgZeile TextLine(const char* code, const char* rem, const char* label, int flag,
                   const SourcePlace& place = statement_place) {
  ProgZeile line(0, code, rem, label, flag);
  line.SetOrigin(place);
  return line;
}

// Decimal text of a 32-bit value as the source would write it (-1, not 4294967295).
ProgZeile NumberLine(std::uint32_t value) {
  ProgZeile line(0, static_cast<long>(static_cast<std::int32_t>(value)), "", "", 0);
  line.SetOrigin(statement_place);
  return line;
}

// Copies the text up to `stop` (or its end), cut to the field width.
void CopyUntil(char* field, std::size_t width, const char* text, char stop) {
  std::size_t n = 0;
  while (n < width && text[n] && text[n] != stop) ++n;
  std::memcpy(field, text, n);
  field[n] = '\0';
}

// The pending label line is taken to be the last line of the current block.
// A comment or constant between the label and its statement makes that
// another line; the label line then stays behind without a mnemonic, and
// translation refuses it.
ProgZeile& LastLine() { return akt_block->GetProgZeile(LastLineIndex()); }

void DropLastLine() { akt_block->EraseProgZeile(LastLineIndex()); }

// A statement that takes over a pending label line stands where the
// statement begins, not where the label was.
void FillLabelLine(const ProgZeile& line, int part) {
  akt_block->ReplaceProgZeile(line, LastLineIndex(), part);
  LastLine().SetOrigin(statement_place);
}

void MovePendingLabelLine(Block& fresh) {
  fresh.AppendProgZeile(LastLine());
  append_rem = 1;
  DropLastLine();
}

void OpenBlock(const char* kind, long adresse, long lange, bool move_label) {
  ++akt_block_nr;
  akt_makro->AppendBlock(Block(adresse, lange, kind));
  Block* fresh = &akt_makro->GetBlock(akt_block_nr);
  if (move_label && read_label) MovePendingLabelLine(*fresh);
  akt_block = fresh;
}

void FillOrAddStatementLine(const char* text) {
  if (read_label) {
    FillLabelLine(TextLine(text, "", "", 0), 2);
  } else {
    append_rem = 1;
    akt_block->AppendProgZeile(TextLine(text, "", "", 0));
  }
}

// The whole matched text is evaluated; only its stored copy is cut.
bool EvaluateValue(const char* text, unsigned long* value) {
  return TranslateArgs(text, kArgValue, value, kMainName) == 1;
}

void ExpectStatementArguments(int count, const char* word) {
  if (count > kMaxArguments) verbose_error(kErrorTooManyArguments, word, src_line_number);
  ExpectArguments(count);
}

void FillValueZero() {
  argument[1][0] = '0';
  argument[1][1] = '\0';
  translated_arg[1] = 0;
  arg_number = 2;
}

void CallMacro(const char* word) {
  if (IsMainName(akt_befehl_name))
    verbose_error(kErrorMainCalled, word, src_line_number);
  Makro* called = FindMakro(akt_befehl_name);
  if (!called) verbose_error(kErrorUnknownWord, word, src_line_number);
  // Its length, and so its expansion, would never come to an end.
  if (called == akt_makro) verbose_error(kErrorMacroCallsItself, akt_makro_name, src_line_number);
  if (InMain()) GrowProgram(MacroWeight(*called), src_line_number);
  char kind[kArtWidth + 1];
  std::snprintf(kind, sizeof kind, "%s%s", kCallPrefix, called->GetName());
  bool label_line = read_label;
  OpenBlock(kind, pc, 0, true);
  if (label_line) {
    LastLine().SetOrigin(statement_place);
  } else {
    append_rem = 1;
    akt_block->AppendProgZeile(TextLine("", akt_befehl_name, "", 0));
  }
  read_label = 0;
  ExpectStatementArguments(called->GetParaZahl(), word);
}

}  // namespace

void StartBuilding() {
  CopyText(akt_makro_name, kNameWidth, kMainName);
  pre_makro_name[0] = '\0';
  akt_block_nr = -1;
  pre_block_nr = 0;
  akt_block = nullptr;
  pc = pre_pc = 0;
  read_label = pre_read_label = append_rem = 0;
  akt_befehl_name[0] = '\0';
  akt_befehl = nullptr;
  src_line_number = 1;
  StartSourceInput();
  statement_place = ScanPlace();
  comma_now = comma_before = SourcePlace();
  ForgetCommaOperands();
  arg_list_anzahl = arg_number = 0;
  ForgetMakroIndex();
  ForgetProgramSizes();
  makros.Append(Makro(kMainName, 0));
  akt_makro = main_makro = &makros[makros.anzahl - 1];
}

void ExpectArguments(int count) {
  statement_place = ScanPlace();
  arg_list_anzahl = count;
  arg_number = 0;
}

bool AllArgumentsRead() { return arg_number >= arg_list_anzahl; }

void StoreArgument(const char* text) {
  if (arg_number >= kMaxArguments) return;
  CopyText(argument[arg_number], kArgTextWidth, text);
  ++arg_number;
}

void StatementError(int number, const char* text) {
  const PlaceScope statement(DiagnosticPlace{statement_place, -1});
  verbose_error(number, text, src_line_number);
}

void MacroNotFinished() {
  const PlaceScope header(DiagnosticPlace{macro_header_place, -1});
  verbose_error(kErrorMacroNotFinished, akt_makro_name, src_line_number);
}

void StoreOperand(const char* text) {
  if (!comma_now.Known() && std::strchr(text, ',')) {
    comma_now = ScanPlace();
    RecordCommaOperand(statement_place, comma_now);
    SetCommaInSight(comma_now);
    // Also when no error follows: "ADD R1,R2 R3 R4" is a whole instruction.
    if (warning) verbose_warn(kWarningCommaOperand, text, comma_now.count);
  }
  StoreArgument(text);
}

void EvaluateArgument(const char* text) {
  if (!EvaluateValue(text, &translated_arg[arg_number]))
    StatementError(kErrorUndefinedValue, text);
  StoreArgument(text);
}

bool EvaluateReserveArgument(const char* text) {
  if (EvaluateValue(text, &translated_arg[arg_number])) {
    StoreArgument(text);
    return true;
  }
  if (arg_number == 0) StatementError(kErrorUndefinedValue, text);
  FillValueZero();
  return false;
}

void EndReserveArguments(const char* text) {
  if (arg_number == 0) verbose_error(kErrorUnknownWord, text, src_line_number);
  FillValueZero();
}

void RequireAllArguments(const char* text) {
  if (!AllArgumentsRead()) StatementError(kErrorWrongArgument, text);
}

void UnexpectedCharacter(const char* text) {
  verbose_error(kErrorUnknownWord, text, src_line_number);
}

void StatementCutOffAtEnd(const char* word) {
  // A line end ending the source closes its last line; no line follows it.
  long last_line = src_line_number;
  if (InputEndedWithLineEnd() && last_line > 1) --last_line;
  const PlaceScope statement(DiagnosticPlace{statement_place, -1});
  verbose_error(kErrorLineEndsBeforeArguments, word, last_line);
}

void IncludeStart() { statement_place = ScanPlace(); }

void WrongArgument(const char* text) { StatementError(kErrorWrongArgument, text); }

void SetPc() {
  std::uint32_t value = static_cast<std::uint32_t>(translated_arg[0]);
  // The label keeps its old address; its line is dropped.
  if (read_label) {
    DropLastLine();
    read_label = 0;
  }
  OpenBlock(kKindProgram, static_cast<long>(value), 0, false);
  pc = value;
}

void Reserve() {
  std::uint32_t size = static_cast<std::uint32_t>(translated_arg[0]);
  std::uint32_t fill = static_cast<std::uint32_t>(translated_arg[1]);
  bool label_line = read_label;
  OpenBlock(kKindReserve, static_cast<long>(pc), static_cast<long>(size), true);
  if (label_line) {
    FillLabelLine(NumberLine(size), 2);
  } else {
    append_rem = 1;
    akt_block->AppendProgZeile(NumberLine(size));
  }
  akt_block->AppendProgZeile(NumberLine(fill));
  akt_block->SetLange(static_cast<long>(size));
  read_label = 0;
  pc += size;
}

void DataWord() {
  if (!akt_block) verbose_warn(kWarningNoBlockForStatement, kKindData, src_line_number);
  if (!IsKind(akt_block, BlockKind::kData)) OpenBlock(kKindData, static_cast<long>(pc), 0, true);
  if (InMain()) GrowProgram(1, src_line_number);
  FillOrAddStatementLine(argument[0]);
  read_label = 0;
  ++pc;
}

bool MacroDefinitionOpen() { return IsMainName(pre_makro_name); }

void CheckNoMacroOpen() {
  if (MacroDefinitionOpen()) verbose_error(kErrorNestedMacro, akt_makro_name, src_line_number);
}

void MacroStart(const char* count_text) {
  const char* name = argument[0];
  if (FindMakro(name)) StatementError(kErrorMacroRedefined, name);
  macro_header_place = statement_place;
  const char* digit = count_text;
  while (*digit < '0' || *digit > '9') ++digit;  // the rule matched exactly one digit
  CopyText(pre_makro_name, kNameWidth, akt_makro_name);
  CopyText(akt_makro_name, kNameWidth, name);
  pre_block_nr = akt_block_nr;
  akt_block_nr = 0;
  pre_pc = pc;
  pc = 0;
  pre_read_label = read_label;
  read_label = 0;
  makros.Append(Makro(name, 0));
  akt_makro = &makros[makros.anzahl - 1];
  akt_makro->SetParaZahl(*digit - '0');
  akt_makro->AppendBlock(Block(0, 0, kKindProgram));
  akt_block = &akt_makro->GetBlock(0);
}

void MacroEnd() {
  if (!MacroDefinitionOpen()) verbose_error(kErrorNestedMacro, pre_makro_name, src_line_number);
  RecordMacroSizes(*akt_makro);
  CopyText(akt_makro_name, kNameWidth, kMainName);
  pre_makro_name[0] = '\0';
  akt_block_nr = pre_block_nr;
  pre_block_nr = 0;
  pc = pre_pc;
  pre_pc = 0;
  read_label = pre_read_label;
  pre_read_label = 0;
  akt_makro = main_makro;
  // A definition may come before MAIN's first statement: then MAIN has no
  // block yet, and its next statement opens one.
  akt_block = akt_block_nr >= 0 ? &akt_makro->GetBlock(akt_block_nr) : nullptr;
}

void FileDirectiveStart() {
  statement_place = ScanPlace();
  OpenBlock(kKindFile, static_cast<long>(pc), 1, true);
}

void FileDirectiveName(const char* name) {
  if (InMain()) GrowProgram(1, src_line_number);
  ProgZeile line = TextLine(name, "", "", 1);
  if (read_label) {
    FillLabelLine(line, 2);
    akt_block->ReplaceProgZeile(line, LastLineIndex(), 5);
    read_label = 0;
  } else {
    append_rem = 1;
    akt_block->AppendProgZeile(line);
  }
  ++pc;
}

void ConstantStart(const char* text) {
  statement_place = ScanPlace();
  CopyUntil(argument[kConstantNameSlot], kArgTextWidth, text, ':');
  CopyText(argument[kConstantRemarkSlot], kArgTextWidth, kConstantRemarkStart);
  OpenBlock(kKindRemark, static_cast<long>(pc), 0, false);
}

void ConstantValue(const char* text) {
  if (!EvaluateValue(text, &translated_arg[0])) StatementError(kErrorUndefinedValue, text);
  char* remark = argument[kConstantRemarkSlot];
  std::size_t used = std::strlen(remark);
  CopyText(remark + used, kArgTextWidth - used, text);
}

const char* ConstantName() { return argument[kConstantNameSlot]; }

void ConstantEnd() {
  const char* name = argument[kConstantNameSlot];
  long value = static_cast<std::int32_t>(static_cast<std::uint32_t>(translated_arg[0]));
  // No test for an earlier entry: the newest constant of a name wins.
  akt_makro->InsertLabel(Label(value, name, 0), 0);
  append_rem = 1;
  akt_block->AppendProgZeile(TextLine("", argument[kConstantRemarkSlot], name, 0));
}

void DefineLabel(const char* text) {
  char name[kNameWidth + 1];
  CopyUntil(name, kNameWidth, text, ':');
  if (akt_makro->FindLabel(name)) verbose_error(kErrorLabelRedefined, name, src_line_number);
  long adresse = static_cast<long>(pc);
  akt_makro->InsertLabel(Label(adresse, name, 0), 0);
  if (read_label) return;  // the pending line keeps the first label's name
  if (!akt_block) {
    verbose_warn(kWarningNoBlockForLabel, name, src_line_number);
    return;
  }
  akt_block->AppendProgZeile(TextLine("", "", name, 0, ScanPlace()));
  append_rem = 1;
  read_label = 1;
}

void Comment(const char* text) {
  bool in_rem = IsKind(akt_block, BlockKind::kRemark);
  if (!akt_block || (!in_rem && (!append_rem || akt_block->GetProgZeileListe().anzahl == 0))) {
    OpenBlock(kKindRemark, static_cast<long>(pc), 0, false);
    append_rem = 0;
    in_rem = true;
  }
  if (in_rem)
    akt_block->AppendProgZeile(TextLine("", text, "", 0, ScanPlace()));
  else
    akt_block->ReplaceProgZeile(TextLine("", text, "", 0), LastLineIndex(), 3);
}

void CommentLineEnd() {
  append_rem = 0;
  ++src_line_number;
}

void LineEnd() {
  append_rem = 0;
  ++src_line_number;
  // Empty lines between comments stay in their block, so listings keep them.
  if (IsKind(akt_block, BlockKind::kRemark) && akt_block->GetProgZeileListe().anzahl > 0)
    akt_block->AppendProgZeile(TextLine("", "", "", 0, ScanPlace()));
}

void StatementWord(const char* word) {
  statement_place = ScanPlace();
  comma_before = comma_now;
  comma_now = SourcePlace();
  SetCommaInSight(comma_before);
  CopyText(akt_befehl_name, kNameWidth, word);
  if (!IsKind(akt_block, BlockKind::kProgram)) {
    if (!akt_block) verbose_warn(kWarningNoBlockForStatement, word, src_line_number);
    OpenBlock(kKindProgram, static_cast<long>(pc), 0, true);
  }
  const Befehl* row = FindBefehl(akt_befehl_name);
  if (!row) {
    CallMacro(word);
    return;
  }
  akt_befehl = row;
  if (InMain()) GrowProgram(1, src_line_number);
  ++pc;
  FillOrAddStatementLine(row->GetName());
  read_label = 0;
  ExpectStatementArguments(row->GetParaZahl(), word);
}

void StatementEnd() {
  ProgZeile& line = akt_block->GetProgZeile(static_cast<int>(akt_block->GetLange() - 1));
  line.AppendCodes(argument, arg_list_anzahl);
  if (!IsKind(akt_block, BlockKind::kCall)) return;
  pc += MacroLength(*FindMakro(akt_befehl_name));
  OpenBlock(kKindProgram, static_cast<long>(pc), 0, false);
}
