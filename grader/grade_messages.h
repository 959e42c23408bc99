// Every text dlx-grade writes, as printf-style formats where values go in.
// The bytes are part of the user interface: tests and the manual page pin
// them.
#pragma once

namespace grader::msg {

// Written as it is, without formatting, to standard output for --help and to standard error after
// a usage error. The report forms are listed again in kBadReport.
inline constexpr char kUsage[] =
    "Usage: dlx-grade [-j N] [--timeout SECONDS] [--memory MB] "
    "[--report text|csv|json|junit|tap|gradescope] [-o FILE] [--feedback DIR] [--keep DIR] "
    "TESTS SUBMISSION...\n";

// The command line.
inline constexpr char kUnknownOption[] = "dlx-grade: unknown option \"%s\"\n";
inline constexpr char kMissingValue[] = "dlx-grade: option \"%s\" needs a value\n";
// Shared by whole counts and by --timeout, hence the text as typed: "--jobs 0" gives bad count "0"
// for "-j".
inline constexpr char kBadCount[] = "dlx-grade: bad count \"%s\" for \"%s\"\n";
inline constexpr char kBadReport[] =
    "dlx-grade: bad report form \"%s\" (text, csv, json, junit, tap or gradescope)\n";
inline constexpr char kNoTests[] = "dlx-grade: no tests file\n";
inline constexpr char kNoSubmission[] = "dlx-grade: no submission\n";
inline constexpr char kGradescopeOne[] = "dlx-grade: the gradescope report is for one submission, not %zu\n";
// The same call fills this or kSameKeep, so both need the same two holes: the earlier submission,
// then the later one. With --feedback and --keep together this one is used.
inline constexpr char kSameFeedback[] =
    "dlx-grade: \"%s\" and \"%s\" would write one feedback file\n";
inline constexpr char kSameKeep[] = "dlx-grade: \"%s\" and \"%s\" would keep their files in one folder\n";
inline constexpr char kNoMemory[] = "dlx-grade: no memory\n";
inline constexpr char kCannotWrite[] = "dlx-grade: cannot write \"%s\": %s\n";
inline constexpr char kStandardOutput[] = "standard output";
inline constexpr char kCannotStartWorker[] = "dlx-grade: cannot start a worker: %s\n";

// The tests file: a located line per error.
inline constexpr char kCannotReadTests[] = "dlx-grade: cannot read the tests file \"%s\"\n";
// Supplies the place and the line feed, so the texts below have neither.
inline constexpr char kLocated[] = "%s:%ld:%ld: error: %s\n";
inline constexpr char kUnknownKey[] = "unknown key \"%s\"";
inline constexpr char kWantsText[] = "\"%s\" wants a text";
inline constexpr char kWantsNumber[] = "\"%s\" wants a number or a text";
inline constexpr char kWantsPoints[] = "\"%s\" wants a whole number of 0 or more";
inline constexpr char kWantsTable[] = "\"%s\" wants a table of WHAT = VALUE";
inline constexpr char kWantsTexts[] = "\"%s\" wants a text or a list of texts";
inline constexpr char kWantsTests[] = "\"test\" wants a list of tables ([[test]])";
inline constexpr char kNoTest[] = "no test ([[test]] with a name)";
inline constexpr char kNoName[] = "a test wants a \"name\"";
inline constexpr char kDuplicateName[] = "duplicate test name \"%s\"";
inline constexpr char kNotAFolder[] = "the include folder \"%s\" is not a folder";
inline constexpr char kMainNotPlain[] = "the main source \"%s\" must be a plain name inside the submission";

// Outcomes of a test, as the reports name them.
inline constexpr char kPassed[] = "passed";
inline constexpr char kFailed[] = "failed";
inline constexpr char kStepLimit[] = "step limit";
inline constexpr char kNotAssembled[] = "does not assemble";
inline constexpr char kMissing[] = "missing";
inline constexpr char kUnknownName[] = "unknown name";
inline constexpr char kInternalError[] = "internal error";

// Why a submission was not graded.
inline constexpr char kNoSuchSubmission[] = "no such file or folder \"%s\"";
inline constexpr char kNoMainNamed[] = "no main source \"%s\" in the folder";
inline constexpr char kNoSourceFile[] = "no .s file at the top of the folder";
inline constexpr char kManySourceFiles[] = "more than one .s file at the top of the folder, and the tests name no main";
inline constexpr char kRefusedInclude[] = "the include \"%s\" lies outside the submission";
inline constexpr char kRefusedMain[] = "the main source \"%s\" lies outside the submission";
inline constexpr char kStepLimitMessage[] = "the step limit of %lu steps ended the run";
inline constexpr char kWorkerSignal[] = "internal error: the worker ended by signal %d";
inline constexpr char kWorkerExit[] = "internal error: the worker ended with status %d";
// %g wants a double and drops needless zeros: a limit of 10 reads "10", 2.5 reads "2.5".
inline constexpr char kWorkerTimeout[] = "internal error: took longer than %g seconds";
inline constexpr char kWorkerNoMemory[] = "internal error: out of memory";
inline constexpr char kWorkerGarbled[] = "internal error: the worker's result cannot be read";

// The summary table on standard output.
inline constexpr char kSummaryRow[] = "%-*s  %*ld/%ld  %s\n";
// One mark for each outcome from kPassed to kInternalError, in that order; a new outcome needs a
// mark here too.
inline constexpr char kSummaryLegend[] =
    "(+ passed, x failed, s step limit, a does not assemble, m missing, n unknown name, ! internal error)\n";
// The carriage return without a line feed redraws the bar in place. The 30 must match kWidth in
// Progress::Done, which fills count * 30 / total signs: 5 of 12 gives 12 signs and 18 blanks.
inline constexpr char kProgress[] = "\r[%-30s] %zu/%zu";
// Goes back to the line's start and erases to its end, so that the bar does not stay in front of
// what is written next.
inline constexpr char kProgressEnd[] = "\r\033[K";

// The feedback file of one submission.
inline constexpr char kFeedbackHead[] = "%s: %ld of %ld points\n";
inline constexpr char kFeedbackTest[] = "\n%s (%ld point%s): %s\n";
inline constexpr char kFeedbackExpect[] = "  %s: want %s, got %s\n";
// Takes one word twice, in hex and signed. The 08 is a least width and cuts nothing: where long
// has 64 bits, -1 must be reduced to 32 bits for the first hole, or it prints sixteen digits.
inline constexpr char kFeedbackValue[] = "$%08lx (%ld)";
inline constexpr char kFeedbackMessage[] = "  %s\n";
inline constexpr char kFeedbackAssembler[] = "\nThe assembler says:\n%s";
inline constexpr char kFeedbackSuffix[] = ".txt";
// Stem falls back on it for an empty name too, as when nothing follows the last slash.
inline constexpr char kKeptFolder[] = "submission";  // for a submission named "." or ".."

}  // namespace grader::msg
