// Where the program came from: the files of the source, the place of each
// statement in them, the macro calls that brought a line in, and the place
// that a diagnostic names at this moment.
#pragma once

#include <cstdint>
#include <string>

/// The place of a statement: a file of the source (an index into the files
/// read, the main source first), the line in that file, and the scanner's
/// running line count, which the message texts show.
struct SourcePlace {
  std::int32_t file = -1;  ///< -1: no statement behind it
  std::int32_t line = 0;
  std::int32_t count = 0;
  bool Known() const { return file >= 0; }
};

/// Forgets every file read before; `name` becomes file 0, the main source.
void SetMainSourceName(const char* name);
/// Forgets every file but the main source.
void KeepOnlyMainSource();
/// Adds a file read through an include, named as it was opened; returns its index.
int AddSourceFile(const std::string& name);
/// The name of file `file` ("" for an index that names no file).
const char* SourceFileName(int file);
/// How many files have been read, the main source counted.
int SourceFileCount();

/// One macro call being expanded: where the call stands, the macro it
/// calls, and the call that the calling macro was itself expanded for.
struct Expansion {
  SourcePlace call;
  const char* macro;
  int outer;  ///< -1 at the main program
};

/// Records a call; returns its number, the `outer` of the calls inside it.
int AddExpansion(SourcePlace call, const char* macro, int outer);
const Expansion& ExpansionAt(int number);
/// Forgets every call recorded, for a new source.
void ForgetExpansions();

/// What a diagnostic names: a place (or none) and the innermost call that
/// brought its line in (or -1).
struct DiagnosticPlace {
  SourcePlace place;
  int expansion = -1;
};

/// The place of the statement at work: the line being translated, else
/// the scanner's position while the source is read, else none.
DiagnosticPlace CurrentPlace();

/// While the scanner reads, its position, as `scan_place` tells it, is
/// what a diagnostic names; nullptr when reading ends.
using ScanPlaceFunction = SourcePlace (*)();
void SetScanning(ScanPlaceFunction scan_place);

/// Makes a diagnostic name this place until the scope ends.
class PlaceScope {
 public:
  explicit PlaceScope(const DiagnosticPlace& place);
  ~PlaceScope();
  PlaceScope(const PlaceScope&) = delete;
  PlaceScope& operator=(const PlaceScope&) = delete;

 private:
  DiagnosticPlace before_;
  bool was_set_;
};
