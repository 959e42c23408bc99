// The located form of the diagnostics (-e): the place a diagnostic names,
// the message on one line, one note per macro call level, and the errors
// that no statement is behind.
#include <gtest/gtest.h>

#include <string>

#include "child_capture.h"
#include "diagnostics/global.h"
#include "diagnostics/located.h"
#include "diagnostics/source_place.h"

namespace {

// Issues located errors and warnings and compares the printed text with the expected one, then
// checks how nested scopes supply the place. File number 0 is the name given to SetMainSourceName;
// AddSourceFile and AddExpansion return the numbers that later places refer to. A PlaceScope has
// to be alive when the diagnostic is issued. The switches verbose, located and warning are global,
// so the error test sets them inside the child and the warning test puts its two back to 0.
SourcePlace At(int file, int line, int count) {
  SourcePlace place;
  place.file = file;
  place.line = line;
  place.count = count;
  return place;
}

TEST(LocatedDiagnostics, AnErrorNamesThePlaceOfItsStatementAndEachCallLevel) {
  const struct {
    const char* what;
    // False leaves the DiagnosticPlace at its default, and the message then starts with the main
    // source and no line number.
    bool placed;
    int number;
    const char* text;
    long line;
    std::string err;
  } cases[] = {
      {"no statement behind it: the main source alone", false, 102, "Odd", 1,
       "main.s: error 102: INTERNAL ERROR!!   Unknown block type 'Odd'.\n"},
      {"a message without a final line break", false, 2, "INC", 4,
       "main.s: error 2: Line 4: Instruction 'INC' requests too many arguments. INTERNAL ERROR!!\n"},
      {"a number without a text", false, 77, "x", 1, "main.s: error 77\n"},
      {"a line two calls deep", true, 104, "R99", 1,
       "lib.s:5: error 104: Wrong argument!   During translation of a block the argument 'R99'  "
       "is unknown in line 1!\n"
       "main.s:9: note: in the expansion of macro 'INNER' called here\n"
       "main.s:12: note: in the expansion of macro 'OUTER' called here\n"},
  };
  for (const auto& c : cases) {
    for (int verbose_on : {0, 1}) {
      SCOPED_TRACE(std::string(c.what) + (verbose_on ? ", verbose" : ""));
      auto result = childcapture::RunInChild([&] {
        verbose = verbose_on;
        located = 1;
        SetMainSourceName("main.s");
        const int lib = AddSourceFile("lib.s");
        const int outer = AddExpansion(At(0, 12, 14), "OUTER", -1);
        const int inner = AddExpansion(At(0, 9, 11), "INNER", outer);
        DiagnosticPlace place;
        if (c.placed) place = DiagnosticPlace{At(lib, 5, 7), inner};
        const PlaceScope statement(place);
        verbose_error(c.number, c.text, c.line);
      });
      EXPECT_EQ(result.exit_code, c.number);
      EXPECT_EQ(result.err, c.err);
      // The located text goes to standard error in both runs; verbose adds output on standard
      // output.
      EXPECT_EQ(result.out.empty(), !verbose_on);
    }
  }
}

TEST(LocatedDiagnostics, WarningsTakeTheLocatedFormOnlyWhenShown) {
  const struct {
    int located_on;
    int warning_on;
    // The located switch alone prints nothing. The value kept is the low 16 bits: 65536 - 40000 =
    // 25536, which is 0x63C0.
    std::string err;
  } cases[] = {
      {0, 0, ""},
      {1, 0, ""},
      {0, 1,
       "\nWarning number 20 occured:\n"
       "Line 7: Value -40000 of '-40000' does not fit into 16 bits; 0x63C0 is kept.\n"},
      {1, 1,
       "lib.s:3: warning 20: Line 7: Value -40000 of '-40000' does not fit into 16 bits; 0x63C0 "
       "is kept.\n"
       "main.s:2: note: in the expansion of macro 'SET' called here\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.located_on) + " " + std::to_string(c.warning_on));
    SetMainSourceName("main.s");
    const int lib = AddSourceFile("lib.s");
    const int call = AddExpansion(At(0, 2, 2), "SET", -1);
    located = c.located_on;
    warning = c.warning_on;
    ::testing::internal::CaptureStderr();
    {
      const PlaceScope statement(DiagnosticPlace{At(lib, 3, 7), call});
      verbose_warn_value(20, "-40000", 7, -40000);
    }
    std::string err = ::testing::internal::GetCapturedStderr();
    // Both switches are cleared before the comparison, so later tests start with them off.
    located = 0;
    warning = 0;
    EXPECT_EQ(err, c.err);
  }
}

TEST(LocatedDiagnostics, AScopeNamesItsPlaceOnlyWhileItLasts) {
  SetMainSourceName("main.s");
  SetScanning(nullptr);
  EXPECT_FALSE(CurrentPlace().place.Known());
  {
    const PlaceScope outer(DiagnosticPlace{At(0, 4, 4), -1});
    {
      const PlaceScope inner(DiagnosticPlace{At(0, 9, 9), 3});
      EXPECT_EQ(CurrentPlace().place.line, 9);
      EXPECT_EQ(CurrentPlace().expansion, 3);
    }
    EXPECT_EQ(CurrentPlace().place.line, 4);
    EXPECT_EQ(CurrentPlace().expansion, -1);
  }
  EXPECT_FALSE(CurrentPlace().place.Known());
}

}  // namespace
