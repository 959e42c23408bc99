// The code file writer: walks the blocks of MAIN after translation and
// writes one section for every block that carries words.
#include "output/ausgabe.h"

#include <cstdint>

#include "model/block_kind.h"
#include "dlx.h"
#include "diagnostics/global.h"
#include "model/makro.h"
#include "diagnostics/source_place.h"

namespace {

constexpr int kNumberLineLength = 11;  // "0x", eight digits, line end

// fwrite without taking the stream's lock, where the C library offers it:
// the assembler has one thread, and it writes a million words one by one.
std::size_t WriteBytes(const char* bytes, std::size_t count, std::FILE* out) {
#ifdef __GLIBC__
  return fwrite_unlocked(bytes, 1, count, out);
#else
  return std::fwrite(bytes, 1, count, out);
#endif
}

// One number line, "0x%08lX\n" of the value's low 32 bits, written by hand
// because a program of a million words writes a million of them. Returns the
// number of characters written, or -1.
int WriteNumber(std::FILE* out, unsigned long value) {
  static const char kDigits[] = "0123456789ABCDEF";
  const std::uint32_t word = static_cast<std::uint32_t>(value);
  char text[kNumberLineLength] = {'0', 'x'};
  for (int i = 0; i < 8; ++i) text[2 + i] = kDigits[(word >> (28 - 4 * i)) & 0xF];
  text[10] = '\n';
  return WriteBytes(text, sizeof text, out) == sizeof text ? kNumberLineLength : -1;
}

// Keyword, address and count lines; their write results are not looked at.
void WriteHeader(std::FILE* out, const char* keyword, long adresse, long count) {
  std::fputs(keyword, out);
  std::fputc('\n', out);
  WriteNumber(out, static_cast<std::uint32_t>(adresse));
  WriteNumber(out, static_cast<std::uint32_t>(count));
}

// The section of one block; false when a word (or the file name) could not
// be written.
bool WriteSection(std::FILE* out, Makro& main, int index) {
  Block& block = main.GetBlock(index);
  const char* art = block.GetArt();
  const long lines = block.GetProgZeileListe().anzahl;
  switch (ClassifyKind(art)) {
    case BlockKind::kProgram:
      if (block.GetLange() <= 0 || lines == 0) return true;
      WriteHeader(out, dlx::kKeywordCode, block.GetAdresse(), lines);
      return Block_Output(main.GetName(), index, out, 0) != 0;
    case BlockKind::kReserve:
      WriteHeader(out, dlx::kKeywordDs, block.GetAdresse(), block.GetLange());
      return Line_Output(main.GetName(), index, 1, out, 0) >= 1;  // the fill value
    case BlockKind::kData:
      WriteHeader(out, dlx::kKeywordData, block.GetAdresse(), lines);
      return Block_Output(main.GetName(), index, out, 0) != 0;
    case BlockKind::kFile:
      WriteHeader(out, dlx::kKeywordFile, block.GetAdresse(), block.GetLange());
      return std::fprintf(out, "%s\n", block.GetProgZeile(0).GetCode()) >= 0;
    case BlockKind::kCall: {
      const ProgZeile& call_line = block.GetProgZeile(0);
      const PlaceScope call(DiagnosticPlace{call_line.GetOrigin(), block.GetExpansion()});
      verbose_error(kErrorNotTranslated, art, 1);
    }
    default:
      return true;  // comments and constants carry no words
  }
}

}  // namespace

int File_Output(FILE* out, int mode) {
  Makro& main = MakroNamed(kMainName);
  int result = 1;
  if (mode != 0) return result;
  for (int i = 0; i < main.LenghtBlockListe(); ++i)
    if (!WriteSection(out, main, i)) result = 0;
  return result;
}

int Block_Output(const char* makro, int block, FILE* out, int mode) {
  Block& holder = MakroNamed(makro).GetBlock(block);
  int result = 1;
  for (int i = 0; i < holder.GetProgZeileListe().anzahl; ++i)
    if (Line_Output(makro, block, i, out, mode) < 1) result = 0;
  return result;
}

int Line_Output(const char* makro, int block, int line, FILE* out, int mode) {
  ProgZeile& zeile = MakroNamed(makro).GetBlock(block).GetProgZeile(line);
  if (mode != 0) return 0;
  return WriteNumber(out, zeile.GetHexCode());
}
