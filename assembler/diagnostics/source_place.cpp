/*
 * Keeps the tables of source files and macro calls, and picks the place a diagnostic names.
 * Callers hold indexes into both tables, so emptying one makes its old numbers stale. A live
 * PlaceScope overrides the scanner's callback.
 */
#include "diagnostics/source_place.h"

#include <vector>

namespace {

std::vector<std::string>& Files() {
  static std::vector<std::string> files(1);
  return files;
}

std::vector<Expansion>& Expansions() {
  static std::vector<Expansion> expansions;
  return expansions;
}

ScanPlaceFunction scanning = nullptr;
bool scope_set = false;
DiagnosticPlace scoped;

}  // namespace

void SetMainSourceName(const char* name) {
  Files().assign(1, name ? name : "");
}

void KeepOnlyMainSource() { Files().resize(1); }

int AddSourceFile(const std::string& name) {
  Files().push_back(name);
  return static_cast<int>(Files().size()) - 1;
}

const char* SourceFileName(int file) {
  if (file < 0 || static_cast<std::size_t>(file) >= Files().size()) return "";
  return Files()[static_cast<std::size_t>(file)].c_str();
}

int AddExpansion(SourcePlace call, const char* macro, int outer) {
  Expansions().push_back(Expansion{call, macro, outer});
  return static_cast<int>(Expansions().size()) - 1;
}

// The number is not checked: it must come from AddExpansion since the last ForgetExpansions, and
// the next AddExpansion may move the element.
const Expansion& ExpansionAt(int number) { return Expansions()[static_cast<std::size_t>(number)]; }

// The swap also frees the storage, which clear() would keep.
void ForgetExpansions() { std::vector<Expansion>().swap(Expansions()); }

int SourceFileCount() { return static_cast<int>(Files().size()); }

DiagnosticPlace CurrentPlace() {
  if (scope_set) return scoped;
  DiagnosticPlace none;
  if (scanning) none.place = scanning();
  return none;
}

void SetScanning(ScanPlaceFunction scan_place) { scanning = scan_place; }

// Saves flag and place together, so the end of an inner scope restores the outer one.
PlaceScope::PlaceScope(const DiagnosticPlace& place) : before_(scoped), was_set_(scope_set) {
  scoped = place;
  scope_set = true;
}

PlaceScope::~PlaceScope() {
  scoped = before_;
  scope_set = was_set_;
}
