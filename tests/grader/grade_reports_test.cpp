// dlx-grade through the real binary on the fixture class: the summary
// table's bytes, every report form read back by a real parser and agreeing
// with the JSON lines, the feedback and kept files, and the statuses.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "grade_support.h"
#include "pty_session.h"

namespace {

using gradetest::ClassFolder;
using gradetest::ClassMarks;
using gradetest::Grade;
using gradetest::Join;

// Builds the expected table from ClassMarks() in its order, so the rows must come out in the order
// the submissions were given, whatever the number of workers.
std::string SummaryOfClass() {
  std::string text;
  for (const gradetest::Expected& expected : ClassMarks()) {
    char row[128];
    // The name is padded to 14 columns, the length of "class/single.s"; "class/wrong" has 11
    // characters and gets three blanks before the two that separate the columns. The 6 is the sum
    // of the points of the three tests, 2 + 3 + 1.
    std::snprintf(row, sizeof row, "%-14s  %ld/6  %s\n", (std::string("class/") + expected.name).c_str(),
                  expected.score, expected.marks);
    text += row;
  }
  return text + "(+ passed, x failed, s step limit, a does not assemble, m missing, n unknown name, ! internal error)\n";
}

TEST(GradeReports, SummaryTableMarksEveryKindOfSubmission) {
  const ClassFolder cls;
  // The grader runs in the fixture's root, so sum.toml and the class/ paths are relative to it and
  // appear in the report just as given.
  const auto run = Grade(Join({"-j", "4", "sum.toml"}, cls.Submissions()), cls.root());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");  // no terminal: no progress bar
  EXPECT_EQ(run.out, SummaryOfClass());
}

// On a terminal the progress bar counts up on standard error and is erased
// before the summary table ends.
TEST(GradeReports, ATerminalShowsAProgressBarThatIsErased) {
  const ClassFolder cls;
  // The session gives the grader a terminal, the condition under which it draws the bar; through
  // Grade the test above expects standard error to stay empty.
  testsupport::PtySession session(Join({DLX_GRADE_BIN, "-j", "2", "sum.toml"}, cls.Submissions()), cls.root());
  ASSERT_EQ(session.WaitExit(60), 0);
  const std::string& out = session.Output();
  // The bar has 30 cells for 14 submissions, so the first one done fills two of them: 30 / 14 is a
  // little over 2.
  EXPECT_NE(out.find("\r[##                            ] 1/14"), std::string::npos) << out;
  // After the full bar, the carriage return goes back to the start of the line and the escape
  // sequence clears to its end, so nothing of the bar is left on the screen.
  EXPECT_NE(out.find("\r[##############################] 14/14\r\x1b[K"), std::string::npos) << out;
  // The terminal turns line feeds into CR LF.
  std::string table = SummaryOfClass();
  std::string on_terminal;
  for (char c : table) on_terminal += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // Only the legend line is looked for, from "(+" to the end. The bar and the table share one
  // terminal, so bar output may fall between earlier parts of the table.
  EXPECT_NE(out.find(on_terminal.substr(on_terminal.find("(+"))), std::string::npos) << out;
}

// One line per test of every submission, from the JSON lines: what the
// other forms must say too.
std::vector<std::string> RowsFromJson(const std::string& text, bool outcome_only_passed, bool with_submission) {
  std::vector<std::string> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const nlohmann::json record = nlohmann::json::parse(line);
    for (const auto& test : record["tests"]) {
      std::string outcome = test["outcome"];
      // Folds every other outcome into "not passed", so that "failed" and "step limit" compare
      // equal for a form that cannot tell them apart.
      if (outcome_only_passed && outcome != "passed") outcome = "not passed";
      // Four fields joined by tabs: submission, test, outcome and score. Without the submission
      // the row still begins with a tab, which keeps the number of fields the same.
      rows.push_back((with_submission ? record["submission"].get<std::string>() : std::string()) + "\t" +
                     test["name"].get<std::string>() + "\t" + outcome + "\t" + std::to_string(test["score"].get<long>()));
    }
  }
  return rows;
}

// The line feeds are dropped and a final one adds no empty entry; an empty text gives an empty
// list, so callers that want the first line must allow for that.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Hands a report to the Python reader and returns the rows it prints, in the same tab-separated
// shape as RowsFromJson, so that the two can be compared line by line.
std::string ReadBack(const std::string& form, const std::string& report, const std::string& dir) {
  // Test names and their points as the fixture's tests file has them, which the feedback texts
  // below show too; a change to those tests must be repeated here.
  testsupport::WriteFileBytes(dir + "/names.txt",
                              "sums the given table\t2\nsums five other words\t3\nleaves the pointer past the table\t1\n");
  // The report travels through a file and standard input, so none of its bytes have to survive
  // quoting by the shell.
  testsupport::WriteFileBytes(dir + "/report.out", report);
  const auto run = testsupport::Run({"/bin/sh", "-c", "python3 " + std::string(SOURCE_ROOT) +
                                                     "/tests/grader/read_reports.py " + form +
                                                     " names.txt < report.out"},
                                    [&] {
                                      testsupport::RunOptions options;
                                      options.cwd = dir;
                                      return options;
                                    }());
  // A failing reader does not stop the test here; its output is still returned, and the caller's
  // comparison then fails as well.
  EXPECT_EQ(run.exit_code, 0) << form << ": " << run.err;
  return run.out;
}

TEST(GradeReports, EveryFormReadsBackAsTheJsonLinesSay) {
  const ClassFolder cls;
  const auto json = Grade(Join({"--report", "json", "sum.toml"}, cls.Submissions()), cls.root());
  ASSERT_EQ(json.exit_code, 0) << json.err;
  // The JSON report goes through the reader first. This shows that the reader and RowsFromJson
  // agree before the JSON rows are used to judge the other forms.
  EXPECT_EQ(Lines(ReadBack("json", json.out, cls.root())), RowsFromJson(json.out, false, true));
  struct Case {
    const char* form;
    bool only_passed;  // the form tells passed from not passed only
  };
  for (const Case& c : {Case{"csv", true}, Case{"junit", false}, Case{"tap", true}}) {
    SCOPED_TRACE(c.form);
    // Three workers here, while the JSON lines came from a run without -j: the rows must agree in
    // order as well as in content.
    const auto run = Grade(Join({"--report", c.form, "-j", "3", "sum.toml"}, cls.Submissions()), cls.root());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(Lines(ReadBack(c.form, run.out, cls.root())), RowsFromJson(json.out, c.only_passed, true));
  }
}

// Each line is byte for byte what the JSON library writes of it: the same
// members in the same order, no spaces, its escapes, and U+FFFD for the
// bytes of the binary submission that are no UTF-8.
TEST(GradeReports, JsonLinesAreWhatTheJsonLibraryWritesOfThem) {
  const ClassFolder cls;
  const auto run = Grade(Join({"--report", "json", "sum.toml"}, cls.Submissions()), cls.root());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::istringstream lines(run.out);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    // ordered_json keeps the members in the order they were read; plain json would sort them by
    // name, and dump() could then differ from the line. Parsing throws on invalid UTF-8, so raw
    // bytes in a line fail the test too.
    const nlohmann::ordered_json record = nlohmann::ordered_json::parse(line);
    EXPECT_EQ(record.dump(), line);
  }
  // Without the count, a report that is empty or cut short after a whole line would pass the loop.
  EXPECT_EQ(count, static_cast<int>(cls.Submissions().size()));
}

TEST(GradeReports, GradescopeResultsForOneSubmission) {
  const ClassFolder cls;
  const auto run = Grade({"--report=gradescope", "sum.toml", "class/wrong"}, cls.root());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // The rows start with a tab because the submission field is empty in this form.
  EXPECT_EQ(ReadBack("gradescope", run.out, cls.root()),
            "\tsums the given table\tfailed\t0\n\tsums five other words\tfailed\t0\n"
            "\tleaves the pointer past the table\tpassed\t1\n");
  const nlohmann::json results = nlohmann::json::parse(run.out);
  // The output lists both failed expectations, one per line, with each value in hexadecimal and
  // decimal: $28 is 2 * 16 + 8 = 40, and $29 is 41.
  EXPECT_EQ(results["tests"][0]["output"],
            "failed\n  R3: want $00000028 (40), got $00000029 (41)\n  result: want $00000028 (40), got $00000029 (41)");
  // A second submission is refused as a bad command line, with status 64 and nothing on standard
  // output, so no partial report can be taken for a result.
  const auto two = Grade({"--report", "gradescope", "sum.toml", "class/wrong", "class/passing"}, cls.root());
  EXPECT_EQ(two.exit_code, 64);
  EXPECT_EQ(two.out, "");
  EXPECT_EQ(Lines(two.err).at(0), "dlx-grade: the gradescope report is for one submission, not 2");
}

TEST(GradeReports, FeedbackTellsWhatWasWantedAndGot) {
  const ClassFolder cls;
  // With -o the summary goes to the file, and standard output must stay empty. Each feedback file
  // is named after the last part of the submission's path: class/wrong gives fb/wrong.txt.
  const auto run = Grade(Join({"--feedback", "fb", "-o", "report.txt", "sum.toml"}, cls.Submissions()), cls.root());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(testsupport::ReadFileBytes(cls.root() + "/report.txt"), SummaryOfClass());
  // Only the last test passes, and it is worth 1 point, hence 1 of 6. A passed test has no detail
  // lines below it, and a single point is written without the plural s.
  EXPECT_EQ(testsupport::ReadFileBytes(cls.root() + "/fb/wrong.txt"),
            "class/wrong: 1 of 6 points\n"
            "\nsums the given table (2 points): failed\n"
            "  R3: want $00000028 (40), got $00000029 (41)\n"
            "  result: want $00000028 (40), got $00000029 (41)\n"
            "\nsums five other words (3 points): failed\n"
            "  R3: want $0000000f (15), got $00000010 (16)\n"
            "\nleaves the pointer past the table (1 point): passed\n");
  // The assembler's message stands once at the end, not under each of the three tests that could
  // not run.
  EXPECT_EQ(testsupport::ReadFileBytes(cls.root() + "/fb/broken.txt"),
            "class/broken: 0 of 6 points\n"
            "\nsums the given table (2 points): does not assemble\n"
            "\nsums five other words (3 points): does not assemble\n"
            "\nleaves the pointer past the table (1 point): does not assemble\n"
            "\nThe assembler says:\n"
            "sum.s:16: error 1: Line 16: String 'ADDD' has not been found, but is requested.\n");
  const std::string nolabel = testsupport::ReadFileBytes(cls.root() + "/fb/nolabel.txt");
  EXPECT_NE(nolabel.find("(2 points): unknown name\n  unknown name \"result\"\n"), std::string::npos) << nolabel;
  const std::string runaway = testsupport::ReadFileBytes(cls.root() + "/fb/runaway.txt");
  EXPECT_NE(runaway.find("(2 points): step limit\n"), std::string::npos) << runaway;
  EXPECT_NE(runaway.find("  the step limit of 100000 steps ended the run\n"), std::string::npos) << runaway;
  // No student's feedback shows another's file: the refusal names the path only.
  EXPECT_NE(testsupport::ReadFileBytes(cls.root() + "/fb/linkmain.txt")
                .find("  the main source \"sum.s\" lies outside the submission\n"),
            std::string::npos);
  // For these four the feedback must contain the refusal and must not contain "DC 13"; the second
  // check alone would also pass on an empty file.
  for (const char* name : {"escape", "linkout", "linkmain", "absolute"}) {
    SCOPED_TRACE(name);
    const std::string text = testsupport::ReadFileBytes(cls.root() + "/fb/" + name + ".txt");
    EXPECT_NE(text.find("lies outside the submission"), std::string::npos) << text;
    EXPECT_EQ(text.find("DC 13"), std::string::npos) << text;
  }
}

TEST(GradeReports, KeepHoldsTheCodeFileAndLabelListOfEachAssembledSubmission) {
  const ClassFolder cls;
  const auto run = Grade({"--keep", "kept", "sum.toml", "class/passing", "class/broken", "class/single.s"}, cls.root());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // The passing fixture must assemble to the very bytes of the example's code file, so a change to
  // one of them needs the same change to the other.
  const std::string example_code = testsupport::ReadFileBytes(std::string(SOURCE_ROOT) + "/examples/sum.cod");
  EXPECT_EQ(testsupport::ReadFileBytes(cls.root() + "/kept/passing/sum.cod"), example_code);
  EXPECT_NE(testsupport::ReadFileBytes(cls.root() + "/kept/passing/sum.lab").find("0x00000009 halt\n"),
            std::string::npos);
  EXPECT_TRUE(testsupport::FileExists(cls.root() + "/kept/single/single.cod"));
  // The submission that does not assemble leaves not even an empty folder behind.
  EXPECT_FALSE(testsupport::FileExists(cls.root() + "/kept/broken"));
  // Without --keep nothing is written beside the submissions.
  EXPECT_EQ(Grade({"sum.toml", "class/passing"}, cls.root()).exit_code, 0);
  EXPECT_FALSE(testsupport::FileExists(cls.root() + "/class/passing/sum.cod"));
}

// Status 64 stands for a command line or tests file that cannot be used, 74 for an output that
// cannot be written. Only the first line of standard error is compared, so any text after it is
// free to change.
TEST(GradeReports, StatusesOfCommandLinesAndOutputs) {
  const ClassFolder cls;
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string first_line;
  };
  // The rows with status 74 fail in different ways: /dev/full opens but refuses the data, nofolder
  // does not exist, and sum.toml is a file where --feedback needs a folder. In the last row two
  // paths end in the same name, so both would become fb/passing.txt.
  const Case cases[] = {
      {{}, 64, "dlx-grade: no tests file"},
      {{"sum.toml"}, 64, "dlx-grade: no submission"},
      {{"--fast", "sum.toml", "class/passing"}, 64, "dlx-grade: unknown option \"--fast\""},
      {{"-j", "0", "sum.toml", "class/passing"}, 64, "dlx-grade: bad count \"0\" for \"-j\""},
      {{"--report", "xml", "sum.toml", "class/passing"}, 64,
       "dlx-grade: bad report form \"xml\" (text, csv, json, junit, tap or gradescope)"},
      {{"--timeout"}, 64, "dlx-grade: option \"--timeout\" needs a value"},
      {{"nosuch.toml", "class/passing"}, 64, "dlx-grade: cannot read the tests file \"nosuch.toml\""},
      {{"-o", "/dev/full", "sum.toml", "class/passing"}, 74,
       "dlx-grade: cannot write \"/dev/full\": No space left on device"},
      {{"-o", "nofolder/r.txt", "sum.toml", "class/passing"}, 74,
       "dlx-grade: cannot write \"nofolder/r.txt\": No such file or directory"},
      {{"--feedback", "sum.toml", "sum.toml", "class/passing"}, 74,
       "dlx-grade: cannot write \"sum.toml\": Not a directory"},
      {{"--feedback", "fb", "sum.toml", "class/passing", "other/passing"}, 64,
       "dlx-grade: \"class/passing\" and \"other/passing\" would write one feedback file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const auto run = Grade(c.args, cls.root());
    EXPECT_EQ(run.exit_code, c.status);
    // The check for an empty list comes first because taking element 0 of an empty vector is
    // undefined; a silent run then shows up as an ordinary mismatch.
    EXPECT_EQ(Lines(run.err).empty() ? "" : Lines(run.err)[0], c.first_line);
    // A refused command line must write no report at all. The rows with status 74 are not held to
    // this.
    if (c.status == 64) {
      EXPECT_EQ(run.out, "");
    }
  }
  const auto help = Grade({"-h"}, cls.root());
  EXPECT_EQ(help.exit_code, 0);
  // Searching backwards from position 0 can match only at the very start, so this tests that the
  // help begins with the usage line, on standard output and with status 0.
  EXPECT_EQ(help.out.rfind("Usage: dlx-grade ", 0), 0u);
}

}  // namespace
