// Every text the simulator writes, as printf-style formats where values go
// in. The bytes are part of the user interface: change none of them.
#pragma once

namespace tirrel::msg {

// Kept as unsigned long because the version formats use %lu and variadic arguments are not
// converted to the type a format expects.
inline constexpr unsigned long kVersionMajor = 2;
inline constexpr unsigned long kVersionMinor = 2;

// Start-up.
inline constexpr char kBanner[] = "\n* DLX Processor Simulation Software V%lu.%lu *\n\n";
inline constexpr char kBannerEnd[] = "\n";
inline constexpr char kUsage[] =
    "Usage: tirrel [-[h]] [.COD-File]\n"
    "       tirrel --run [--steps N] [--until WHERE] [--labels FILE] [--dump WHERE:COUNT]... "
    "[--expect WHAT=VALUE]... [--set WHAT=VALUE]... [--quiet] [--report text|json] [--trace FILE] CODE-FILE\n";
// InitMem prints this when the EPROM or even the smallest RAM of 1024 words cannot be had. Missing
// decoded entries do not lead here, as the simulator can run without them.
inline constexpr char kNoMemory[] = "Not enough free EPROM/RAM for simulation.\n";
// Both values are passed as long. A word has four bytes, so InitMem divides the word count by 256
// to get KB: 65536 longwords are 256 KB.
inline constexpr char kAllocatedEprom[] =
    "Allocated %ld longwords (%ld KB) for simulation EPROM.\n";
// Shows the size actually obtained after any halving: the full 1048576 longwords are 4096 KB, one
// halving gives 524288 and 2048 KB.
inline constexpr char kAllocatedRam[] = "Allocated %ld longwords (%ld KB) for simulation RAM.\n";
inline constexpr char kDefaultCodeFile[] = "eprom.cod";
inline constexpr char kPressReturnStart[] = "\nPress Return to continue (h for help)....";

// Standard output could not be written: one line on standard error.
inline constexpr char kOutputFailed[] = "Cannot write standard output: %s\n";

// Loader.
inline constexpr char kCannotOpen[] = "Cannot open file \"%s\".\n";
// Printed at the first non-empty line outside a block that starts with no block keyword. Words
// from earlier blocks are already in memory by then.
inline constexpr char kNotCodeFile[] = "File <%s> not a CODE file.\n";
inline constexpr char kFileRead[] =
    "File <%s> read. Baseaddress: $%08lx, Codesize: %lu longword%s\n";
inline constexpr char kPlural[] = "s";
inline constexpr char kSingular[] = "";

// Screen.
inline constexpr char kRowAtPc[] = "$%08lx:  > %-24s R%02lu = $%08lx    R%02lu = $%08lx\n";
// Has the same widths as kRowAtPc, with a blank in place of the ">" mark, so that the columns line
// up. The 24 columns for the instruction hold the longest disassembly, such as "lw
// R31,$ffff(R31)" with 21 characters.
inline constexpr char kRow[] = "$%08lx:    %-24s R%02lu = $%08lx    R%02lu = $%08lx\n";
inline constexpr char kBlankLine[] =
    "                                                                            \n";
inline constexpr char kStatusPc[] = "      PC: $%08lx    $%08lx: $%08lx $%08lx $%08lx $%08lx\n";
inline constexpr char kStatusPcCmd[] =
    "  PC Cmd: $%08lx    $%08lx: $%08lx $%08lx $%08lx $%08lx\n";
inline constexpr char kStatusExecuted[] =
    "Executed: %-10lu   $%08lx: $%08lx $%08lx $%08lx $%08lx\n";
inline constexpr char kStatusBus[] = "Bus XSes: %-10lu   $%08lx: $%08lx $%08lx $%08lx $%08lx\n";
inline constexpr char kStatusMode[] = "    Mode: %-10s   $%08lx: $%08lx $%08lx $%08lx $%08lx\n";
// This and kModeRegister must stay within the 10 columns that kStatusMode reserves.
inline constexpr char kModeOffset[] = "$imm(Reg)";
inline constexpr char kModeRegister[] = "Reg,$imm";
inline constexpr char kBeforePrompt[] = "\n";
inline constexpr char kPrompt[] = " Command: ";
// ANSI sequences: ESC [H moves the cursor home and ESC [2J erases the screen. The "[" also ends
// the \x1b escape, which would swallow any hex digit that followed it directly.
inline constexpr char kClearScreen[] = "\x1b[H\x1b[2J";

// Commands and their dialogues.
inline constexpr char kCarriageReturn[] = "\r";
inline constexpr char kPressReturn[] = "Press Return to continue....";
// The arguments are a long, a string and an unsigned long. Where long has 64 bits, a 32-bit value
// must be sign-extended before it is passed for %ld: $ffffffff prints as -1 only then, and as
// 4294967295 otherwise.
inline constexpr char kConversion[] = "Conversion: %ld = %s ($%08lx)";
inline constexpr char kStartAddress[] = "\rStart address: ";
inline constexpr char kEndAddress[] = "\r  End address (use \"+<n>\" = number of bytes): ";
inline constexpr char kValue[] = "\rValue: ";

// Runs.
inline constexpr char kRunGo[] = "  : Running until PC=$%08lx... Press any key to stop.";
// The step count is an int here and in kRunNext, unlike the long values of most other formats.
inline constexpr char kRunFast[] = "  : Running %d steps (fast)... Press any key to stop.";
inline constexpr char kRunNext[] = "  : Running %d steps... Press any key to stop.";
// Returns to column 1 and overwrites one character there. The run messages begin with two blanks,
// so the spinner does not cover their text.
inline constexpr char kSpinnerRun[] = "\r%c";
inline constexpr char kSpinnerNext[] = "\n%c";
// Four frames, the first a single backslash. The array has a fifth element, the terminating NUL,
// so an index must wrap at 4 and not at the array size.
inline constexpr char kCycle[] = "\\|/-";

// Help: the title takes the version numbers; the body is written as it stands.
inline constexpr char kHelpTitle[] = "Tirrel V%lu.%lu Help\n-----------------------\n";
// Must not be used as a printf format: the "% f" in its last line would be taken as a conversion
// that has no argument.
inline constexpr char kHelpBody[] =
    "<CR>    Step     Execute 1 step.\n\n"
    "n <n>   Next     Execute n steps.\n"
    "r <n>   Run      Execute n steps (fast).\n"
    "g <n>   Go To    Run until PC = n.\n"
    "j <n>   Jump     Force jump to location n.\n\n"
    "reset   Reset    (pc=0x00000000).\n"
    "init    Init     Initialize memory, register.\n"
    "l file  Load     Load <file> to memory (cod-format).\n"
    "f <n>   Fill     Fill memory with value n. You are asked for start and\n"
    "                 end address. Begin end address with \"+\" to specify length.\n"
    "s <rd>  Set      Set Register <rd> to a value.\n\n"
    "p <n>   Print    Print n in decimal and hex.\n"
    "d <n>   Dump     Set memory dump location to n.\n"
    "m       Mode     Switch between disassemble modes.\n"
    "c       Clear    Reset executed steps and bus accesses back to 0.\n\n"
    "q/quit  Quit     Free resources and quit.\n"
    "-------------------------------------------------------\n"
    "Numbers may be specified in the international format:\n"
    "Start with $, 0x or % for hexadecimal or binary numbers.";

// Disassembly: the format of each instruction is its row's in the shared
// instruction table (common/instruction_table.h); these are the words
// outside it. The operands start in column 8.
inline constexpr char kImmediate[] = "$%lx";
inline constexpr char kDisNop[] = "nop    ($%08lx)";
inline constexpr char kDisUndefined[] = "????   ($%08lx)";

// Batch runs (tirrel --run): the wrong command lines, one line each.
inline constexpr char kBatchUnknownOption[] = "tirrel: unknown option \"%s\"\n";
inline constexpr char kBatchMissingValue[] = "tirrel: option \"%s\" needs a value\n";
inline constexpr char kBatchBadNumber[] = "tirrel: bad number \"%s\"\n";
inline constexpr char kBatchUnknownName[] = "tirrel: unknown name \"%s\"\n";
inline constexpr char kBatchBadDump[] = "tirrel: bad dump \"%s\" (WHERE:COUNT)\n";
// The limit comes first in the arguments, then the text of the option.
inline constexpr char kBatchDumpTooLong[] = "tirrel: dump longer than %lu words \"%s\"\n";
inline constexpr char kBatchBadExpect[] = "tirrel: bad expectation \"%s\" (WHAT=VALUE)\n";
inline constexpr char kBatchBadReport[] = "tirrel: bad report form \"%s\" (text or json)\n";
inline constexpr char kBatchNoCodeFile[] = "tirrel: no code file\n";
inline constexpr char kBatchTwoCodeFiles[] = "tirrel: more than one code file \"%s\"\n";
inline constexpr char kBatchRunFirst[] = "tirrel: --run must come first\n";
inline constexpr char kBatchNoValueWanted[] = "tirrel: option \"%s\" takes no value\n";
inline constexpr char kBatchBadSet[] = "tirrel: bad setting \"%s\" (WHAT=VALUE)\n";
// R0 is always 0 in the simulated processor, so a value for it could not be kept.
inline constexpr char kBatchSetR0[] = "tirrel: R0 cannot be set \"%s\"\n";
// Stores to unmapped addresses are dropped by the memory map, so such a setting would have no
// effect.
inline constexpr char kBatchSetOutsideMemory[] = "tirrel: no memory at \"%s\"\n";
inline constexpr char kBatchTraceOverInput[] =
    "tirrel: the trace \"%s\" would overwrite an input file\n";

// Batch runs: files that cannot be used, and output that cannot be written.
inline constexpr char kBatchNotLabelList[] = "File <%s> not a label list.\n";
inline constexpr char kBatchCannotCreate[] = "Cannot create file \"%s\".\n";
inline constexpr char kBatchCannotWriteTrace[] = "tirrel: cannot write the trace \"%s\"\n";
inline constexpr char kBatchTraceToStandardError[] = "-";

// Batch runs: the text report.
inline constexpr char kReportStop[] = "Stop: %s\n";
inline constexpr char kReportPc[] = "PC: $%08lx\n";
inline constexpr char kReportExecuted[] = "Executed: %lu\n";
inline constexpr char kReportBus[] = "Bus XSes: %lu\n";
inline constexpr char kReportSection[] = "\n";
// Register numbers have two digits here, R05, whereas the disassembly writes R5.
inline constexpr char kReportRegisters[] = "R%02lu = $%08lx    R%02lu = $%08lx\n";
inline constexpr char kReportDumpAddress[] = "$%08lx:";
// Carries its own leading blank, so words can follow kReportDumpAddress one after another and
// kReportDumpEnd closes the line.
inline constexpr char kReportDumpWord[] = " $%08lx";
inline constexpr char kReportDumpEnd[] = "\n";
inline constexpr char kReportSet[] = "Set %s = $%08lx (%ld)\n";
// Takes six arguments: the name, each of the two values twice, first as unsigned long and then as
// long, and the verdict. A wanted 5 and a found -1 read "want $00000005 (5), got $ffffffff (-1)".
inline constexpr char kReportExpect[] = "Expect %s: want $%08lx (%ld), got $%08lx (%ld), %s\n";
inline constexpr char kReportOk[] = "ok";
inline constexpr char kReportFailed[] = "FAILED";
inline constexpr char kStopHalt[] = "halt";
inline constexpr char kStopUntil[] = "until";
inline constexpr char kStopSteps[] = "steps";

// Batch runs: the JSON report's field names, a stable format.
inline constexpr char kJsonStop[] = "stop";
// The field names are bare; quotes and colons have to come from the code that writes the report.
inline constexpr char kJsonPc[] = "pc";
inline constexpr char kJsonExecuted[] = "executed";
inline constexpr char kJsonBusAccesses[] = "bus_accesses";
inline constexpr char kJsonRegisters[] = "registers";
inline constexpr char kJsonMemory[] = "memory";
inline constexpr char kJsonAddress[] = "address";
inline constexpr char kJsonWords[] = "words";
inline constexpr char kJsonExpect[] = "expect";
inline constexpr char kJsonWhat[] = "what";
inline constexpr char kJsonWant[] = "want";
inline constexpr char kJsonGot[] = "got";
// The same text as kReportOk but a separate constant, because this one is a field name and that
// one a verdict.
inline constexpr char kJsonOk[] = "ok";
// A run that ends with status 3 or 64 and --report json: the status and
// the line on standard error, as a JSON string.
inline constexpr char kJsonErrorReport[] = "{\"error\": {\"status\": %d, \"message\": %s}}\n";

// Batch runs: one trace line per step; the change is left off when the
// step changed nothing.
inline constexpr char kTraceStep[] = "%lu $%08lx $%08lx %s\n";
// Only this form pads the instruction to 24 columns, so a kTraceStep line has no trailing blanks.
inline constexpr char kTraceStepChanged[] = "%lu $%08lx $%08lx %-24s %s\n";
// This and kTraceMemory have no line end, since their text goes into the last %s of
// kTraceStepChanged.
inline constexpr char kTraceRegister[] = "R%02lu = $%08lx";
inline constexpr char kTraceMemory[] = "M[$%08lx] = $%08lx";

}  // namespace tirrel::msg
