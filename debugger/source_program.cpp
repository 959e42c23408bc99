/*
 * Tells code files from sources and turns a source into code text, label text and a source map.
 * AssembleSource runs the assembler library on the file; when that does not complete, the result
 * carries only the error text, gathered from the diagnostics or else from the assembler's error
 * output.
 */
#include "source_program.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "dap_texts.h"
#include "dlx.h"
#include "library/assemble.h"

namespace dap {
namespace {

bool EndsWithCodeSuffix(const std::string& path) {
  constexpr char kSuffix[] = ".cod";
  // The size of the array counts the closing zero, which is no part of the suffix.
  constexpr std::size_t kLength = sizeof kSuffix - 1;
  return path.size() >= kLength && strcasecmp(path.c_str() + path.size() - kLength, kSuffix) == 0;
}

std::string Located(const std::string& file, long line, const std::string& text) {
  char buffer[1024];
  std::snprintf(buffer, sizeof buffer, texts::kAssemblyError, file.c_str(), line, text.c_str());
  return buffer;
}

// The errors of an assembly that did not complete; an assembly that ended
// without a numbered error (a source that cannot be read) says why on
// standard error.
std::string ErrorsOf(const morwen::AssemblyResult& result, const std::string& path) {
  std::string errors;
  for (const morwen::Diagnostic& record : result.diagnostics) {
    if (record.kind != morwen::Diagnostic::Kind::kError) continue;
    if (!errors.empty()) errors += '\n';
    errors += Located(record.file.empty() ? path : record.file, record.line, record.text);
  }
  if (errors.empty()) {
    // Only the first line is kept; without a line end, find gives npos and substr takes the whole
    // text.
    errors = result.err.substr(0, result.err.find('\n'));
    if (errors.empty()) errors = Located(path, 0, texts::kAssemblyFailed);
  }
  return errors;
}

}  // namespace

bool IsCodeFile(const std::string& path) {
  if (EndsWithCodeSuffix(path)) return true;
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return true;  // the loader says that it cannot be opened
  char line[64] = "";
  // Blank lines ahead of the keyword are skipped. At the end of the file fgets leaves the buffer
  // as it was, so an empty or blank file matches no keyword and counts as a source.
  while (std::fgets(line, sizeof line, file) && (line[0] == '\n' || line[0] == '\r')) {
  }
  std::fclose(file);
  for (const char* keyword : {dlx::kKeywordCode, dlx::kKeywordData, dlx::kKeywordDs}) {
    if (std::strncmp(line, keyword, std::strlen(keyword)) == 0) return true;
  }
  return false;
}

AssembledProgram AssembleSource(const std::string& path, const std::vector<std::string>& include_folders) {
  morwen::AssemblyOptions options;
  options.labels = true;
  options.include_directories = include_folders;
  const morwen::AssemblyResult result = morwen::Assemble(path, options);
  AssembledProgram program;
  if (!result.Complete()) {
    program.error = ErrorsOf(result, path);
    return program;
  }
  program.complete = true;
  program.code = result.code;
  program.labels = result.labels;
  std::vector<std::string> files;
  // The order is kept because the word places name their files by index into this list. Every file
  // is added, so that one without words is still known as part of the program.
  for (const std::string& file : result.files) {
    files.push_back(SourceMap::Canonical(file));
    program.places.AddFile(files.back());
  }
  auto file_of = [&](int index) { return index >= 0 && static_cast<std::size_t>(index) < files.size() ? files[index] : std::string(); };
  for (const morwen::WordPlace& place : result.places) {
    // A word with no file of its own cannot be mapped to a line and is left out.
    if (place.file < 0) continue;
    const SourceLine own{file_of(place.file), place.line};
    // A word that nothing else brought in is its own outer place.
    const SourceLine outer = place.outer_file >= 0 ? SourceLine{file_of(place.outer_file), place.outer_line} : own;
    program.places.Add(place.address, own, outer);
  }
  return program;
}

}  // namespace dap
