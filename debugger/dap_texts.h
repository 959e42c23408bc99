// Every text tirrel-dap writes, beside those it takes from the simulator
// (register names, disassembly, the loader's lines). printf-style where
// values go in. The manual page tirrel-dap(1) shows each of them.
#pragma once

namespace dap::texts {

// The two literals join into one string of two lines, each with its own newline.
inline constexpr char kUsage[] =
    "Usage: tirrel-dap\n"
    "A Debug Adapter Protocol server for tirrel on standard input and output.\n";

// Names the client shows.
inline constexpr char kThreadName[] = "DLX";
inline constexpr char kScopeRegisters[] = "Registers";
inline constexpr char kScopeLabels[] = "Labels";
inline constexpr char kScopeMemory[] = "Memory";
// Padded to two digits, so 5 becomes R05 and sorts before R10 as text.
inline constexpr char kRegisterName[] = "R%02lu";
inline constexpr char kPcName[] = "PC";
inline constexpr char kExecutedName[] = "Executed";
inline constexpr char kBusName[] = "Bus XSes";
// Eight hex digits with leading zeros: 0x1f gives $0000001f. The argument has to be an unsigned
// long; a value of another type needs a cast.
inline constexpr char kMemoryName[] = "$%08lx";
inline constexpr char kHexValue[] = "$%08lx";
// Takes a signed long: where long has 64 bits, the 32-bit value $ffffffff shows as -1 only if it
// was sign-extended first.
inline constexpr char kDecimalValue[] = "%ld";
// A std::uint64_t count needs a cast here, as that type is not unsigned long on every platform.
inline constexpr char kCounterValue[] = "%lu";
// Written with 0x, the prefix strtoul accepts in base 16, where the displayed values have a $.
inline constexpr char kAddressReference[] = "0x%08lx";
// Bare digits without a prefix: 0x20 gives 00000020.
inline constexpr char kInstructionBytes[] = "%08lx";
// The address, then a text: 0x40 and "main" give "$00000040: main".
inline constexpr char kFrameName[] = "$%08lx: %s";
inline constexpr char kChangedAttribute[] = "changed";

// Stops: the reasons are the protocol's, the texts say why.
inline constexpr char kReasonEntry[] = "entry";
inline constexpr char kReasonStep[] = "step";
inline constexpr char kReasonBreakpoint[] = "breakpoint";
// Clients compare a reason as a whole string, so its blank and small letters must stay.
inline constexpr char kReasonFunctionBreakpoint[] = "function breakpoint";
inline constexpr char kReasonInstructionBreakpoint[] = "instruction breakpoint";
inline constexpr char kReasonDataBreakpoint[] = "data breakpoint";
inline constexpr char kReasonPause[] = "pause";
inline constexpr char kFinalLoop[] = "the program reached its final loop";
inline constexpr char kAtStart[] = "the start of the recorded history";
// Three values in this order: the address, the word before the write, the word after it.
inline constexpr char kDataWritten[] = "M[$%08lx] written: $%08lx -> $%08lx";
inline constexpr char kPaused[] = "paused";

// Error responses.
inline constexpr char kUnknownRequest[] = "unknown request \"%s\"";
inline constexpr char kNotLaunched[] = "no program is loaded: launch one first";
inline constexpr char kAlreadyLaunched[] = "a program is loaded already";
inline constexpr char kRunning[] = "the program is running: pause it first";
inline constexpr char kNoProgram[] = "launch needs \"program\", the path of a code file or a source";
inline constexpr char kBadArgument[] = "bad argument \"%s\"";
inline constexpr char kNoMemory[] = "not enough memory for the simulation";
inline constexpr char kBadLabels[] = "File <%s> not a label list.";
inline constexpr char kCannotOpenLabels[] = "Cannot open file \"%s\".";
inline constexpr char kBadNumber[] = "bad number \"%s\"";
inline constexpr char kUnknownName[] = "unknown name \"%s\"";
inline constexpr char kNotSettable[] = "\"%s\" cannot be set";
inline constexpr char kBadCondition[] = "bad condition \"%s\" (WHAT OP VALUE)";
// The doubled percent sign is printf's escape: the reader sees %N.
inline constexpr char kBadHitCondition[] = "bad hit condition \"%s\" (N, =N, >N, >=N or %%N)";
inline constexpr char kNoSuchVariables[] = "no variables with reference %ld";
inline constexpr char kNoSuchLabel[] = "the program has no label \"%s\"";
inline constexpr char kNotPartOfProgram[] = "\"%s\" is not part of the program";
inline constexpr char kNoWordAtLine[] = "no word of the program at or after this line";
inline constexpr char kNoSourceLines[] = "the program is a code file: it has no source lines";
inline constexpr char kBadMemoryReference[] = "bad memory reference \"%s\"";
inline constexpr char kBadBase64[] = "the data is no base64 text";
// The limit comes in as an argument, so no number in this text has to follow the code.
inline constexpr char kTooMuchMemory[] = "at most %lu bytes at a time";
// The number between the colons is a long: "a.s", 12 and "text" give "a.s:12: text".
inline constexpr char kAssemblyError[] = "%s:%ld: %s";
inline constexpr char kAssemblyFailed[] = "the assembly ended without a code file";
inline constexpr char kNotWatchable[] = "\"%s\" is no memory word: only memory words can be watched";

// Framing: messages that cannot be read; written as output events.
inline constexpr char kMalformedMessage[] = "tirrel-dap: malformed message: %s\n";
// The 64 KiB repeats kMaxHeaderBytes of framing.h; a change to one needs a change to the other.
inline constexpr char kHeaderTooLong[] = "tirrel-dap: a header longer than 64 KiB, skipped\n";
// Also sent when the field is there but its value is not a plain number of at most 12 digits.
inline constexpr char kNoContentLength[] = "tirrel-dap: a header without Content-Length, skipped\n";
// The size is a %s because the reader hands over the length as text in `detail`. The 64 MiB
// repeats kMaxContentBytes and has to change with it.
inline constexpr char kContentTooLong[] = "tirrel-dap: a message of %s bytes, more than 64 MiB, skipped\n";
inline constexpr char kNotARequest[] = "not a request";

}  // namespace dap::texts
