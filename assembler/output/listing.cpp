// The two listings for people: the label list of every macro and the dump
// of MAIN, line by line with address, word, label, code text and remark.
//
// A dump has one row per line of the program and is written twice in a run
// (before and after translation), so rows are formatted by hand into a large
// buffer and written in big chunks instead of through fprintf with padded
// fields. The rows are exactly those of the formats named below.
#include "output/listing.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "label_list.h"

#include "model/block_kind.h"
#include "model/makro.h"
#include "model/textfield.h"

namespace {

// Dump columns: "%10s" for the label, "%-30s" for the code text.
constexpr std::size_t kLabelColumns = 10;
constexpr std::size_t kCodeColumns = 30;
// "0x%08lX:            " of a reserve row: the address and the blanks that
// stand where other rows show the word.
constexpr std::size_t kNoWordBlanks = 12;
// "                       " of a comment row: where address and word stand.
constexpr std::size_t kNoAddressBlanks = 23;

constexpr std::size_t kBufferSize = 1 << 16;

// The two upper-case hexadecimal digits of every byte value.
struct HexPairs {
  char text[256][2];
};
constexpr HexPairs MakeHexPairs() {
  HexPairs pairs{};
  const char digits[] = "0123456789ABCDEF";
  for (int i = 0; i < 256; ++i) {
    pairs.text[i][0] = digits[i >> 4];
    pairs.text[i][1] = digits[i & 0xF];
  }
  return pairs;
}
constexpr HexPairs kHexPairs = MakeHexPairs();

// Every text of the model stays within its field, so a row is never longer
// than this: address, word, two names and two texts at their widths.
constexpr std::size_t kLongestRow = 2 * kNameWidth + 2 * kTextWidth + 64;

// Rows gathered in a buffer and written with fwrite when it fills up and at
// the end. Each row is written through a pointer into room for one whole
// row, so the characters of a row need no checks of their own.
class RowWriter {
 public:
  // The buffer is not cleared: rows only read what they wrote, and a short
  // listing then touches a page of it, not all sixteen.
  explicit RowWriter(std::FILE* out) : out_(out), buffer_(new char[kBufferSize]) {}
  ~RowWriter() { Flush(); }
  RowWriter(const RowWriter&) = delete;
  RowWriter& operator=(const RowWriter&) = delete;

  /// Where the next row goes; it may take up to kLongestRow bytes.
  char* Row() {
    if (kBufferSize - used_ < kLongestRow) Flush();
    return buffer_.get() + used_;
  }
  /// Ends the row that Row began; `end` is just after its last character.
  void Done(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }

 private:
  void Flush() {
    if (used_ > 0) std::fwrite(buffer_.get(), 1, used_, out_);
    used_ = 0;
  }

  std::FILE* out_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

// The Put functions write at `at` and return the position after what they
// wrote.

char* PutChar(char* at, char c) {
  *at = c;
  return at + 1;
}

char* PutBlanks(char* at, std::size_t count) {
  std::memset(at, ' ', count);
  return at + count;
}

// The text of a field of `width` characters. The model keeps its texts by
// length, so only the text's own characters may be read.
char* PutText(char* at, const char* text, std::size_t width, std::size_t* length = nullptr) {
  std::size_t n = strnlen(text, width);
  std::memcpy(at, text, n);
  if (length) *length = n;
  return at + n;
}

/// "0x%08lX" of the value's low 32 bits, two digits per step.
char* PutHex(char* at, unsigned long value) {
  const std::uint32_t word = static_cast<std::uint32_t>(value);
  at[0] = '0';
  at[1] = 'x';
  for (int i = 0; i < 4; ++i)
    std::memcpy(at + 2 + 2 * i, kHexPairs.text[(word >> (24 - 8 * i)) & 0xFF], 2);
  return at + 10;
}

/// "%Ns": right-aligned in `columns`, a longer text at its full length.
char* PutRight(char* at, const char* text, std::size_t width, std::size_t columns) {
  std::size_t n = strnlen(text, width);
  if (n < columns) at = PutBlanks(at, columns - n);
  std::memcpy(at, text, n);
  return at + n;
}

/// "%-Ns": left-aligned in `columns`, a longer text at its full length.
char* PutLeft(char* at, const char* text, std::size_t width, std::size_t columns) {
  std::size_t n = 0;
  at = PutText(at, text, width, &n);
  return n < columns ? PutBlanks(at, columns - n) : at;
}

unsigned long Word(long value) { return static_cast<std::uint32_t>(value); }

// The label list, in the form of label_list.h: MAIN's labels by their
// names, every other macro's with the macro's name before them.
void ShowLabels(RowWriter& out) {
  static_assert(dlx::label_list::kLongestWrittenLine(kNameWidth) <= kLongestRow);
  std::vector<const Label*> in_order;
  for (int m = 0; m < makros.anzahl; ++m) {
    Makro& makro = makros[m];
    const std::string_view macro =
        m == 0 ? std::string_view() : std::string_view(makro.GetName(), strnlen(makro.GetName(), kNameWidth));
    // The list holds the newest label first; walk it forwards (one step per
    // label) and print it backwards, in the order of definition.
    in_order.clear();
    for (int i = 0; i < makro.LenghtLabelListe(); ++i) in_order.push_back(&makro.GetLabel(i));
    for (auto it = in_order.rbegin(); it != in_order.rend(); ++it) {
      const char* name = (*it)->GetName();
      out.Done(dlx::label_list::WriteLine(out.Row(), static_cast<dlx::Word>((*it)->GetAdresse()), macro,
                                          std::string_view(name, strnlen(name, kNameWidth))));
    }
  }
}

// "%10s%s": the label right-aligned and ":" after it, or a blank without one.
char* PutLabelColumn(char* at, const ProgZeile& line) {
  const char* label = line.GetLabel();
  at = PutRight(at, label, kNameWidth, kLabelColumns);
  return PutChar(at, label[0] ? ':' : ' ');
}

// "0x%08lX: 0x%08lX ": the address and the word of a row.
char* PutAddressAndWord(char* at, unsigned long adresse, unsigned long word) {
  at = PutHex(at, adresse);
  at = PutChar(at, ':');
  at = PutChar(at, ' ');
  at = PutHex(at, word);
  return PutChar(at, ' ');
}

// "%s\n": the remark that ends every row.
char* PutRemarkColumn(char* at, const ProgZeile& line) {
  at = PutText(at, line.GetRem(), kTextWidth);
  return PutChar(at, '\n');
}

// "0x%08lX: 0x%08lX %10s%s DC 0x%08lX %s\n"
char* PutDataRow(char* at, const ProgZeile& line, unsigned long adresse) {
  const unsigned long word = line.GetHexCode();
  at = PutAddressAndWord(at, adresse, word);
  at = PutLabelColumn(at, line);
  std::memcpy(at, " DC ", 4);
  at = PutHex(at + 4, word);
  at = PutChar(at, ' ');
  return PutRemarkColumn(at, line);
}

// "0x%08lX:            %10s%s DS 0x%08lX %s\n"
char* PutReserveRow(char* at, const ProgZeile& line, unsigned long adresse,
                    unsigned long lange) {
  at = PutHex(at, adresse);
  at = PutChar(at, ':');
  at = PutBlanks(at, kNoWordBlanks);
  at = PutLabelColumn(at, line);
  std::memcpy(at, " DS ", 4);
  at = PutHex(at + 4, lange);
  at = PutChar(at, ' ');
  return PutRemarkColumn(at, line);
}

// "                       %10s%s %s\n"
char* PutRemarkRow(char* at, const ProgZeile& line) {
  at = PutBlanks(at, kNoAddressBlanks);
  at = PutLabelColumn(at, line);
  at = PutChar(at, ' ');
  return PutRemarkColumn(at, line);
}

// "0x%08lX: 0x%08lX %10s%s %-30s %s\n"
char* PutCodeRow(char* at, const ProgZeile& line, unsigned long adresse) {
  at = PutAddressAndWord(at, adresse, line.GetHexCode());
  at = PutLabelColumn(at, line);
  at = PutChar(at, ' ');
  at = PutLeft(at, line.GetCode(), kTextWidth, kCodeColumns);
  at = PutChar(at, ' ');
  return PutRemarkColumn(at, line);
}

enum class RowKind { kData, kReserve, kRemark, kCode };

RowKind KindOf(const char* art) {
  switch (ClassifyKind(art)) {
    case BlockKind::kData: return RowKind::kData;
    case BlockKind::kReserve: return RowKind::kReserve;
    case BlockKind::kRemark: return RowKind::kRemark;
    default: return RowKind::kCode;  // program, file and (before translation) call blocks
  }
}

void ShowBlock(RowWriter& out, Block& block) {
  const RowKind kind = KindOf(block.GetArt());
  Liste<ProgZeile>& lines = block.GetProgZeileListe();
  for (int k = 0; k < lines.anzahl; ++k) {
    const ProgZeile& line = lines[k];
    const unsigned long adresse = Word(block.GetAdresse() + k);
    char* at = out.Row();
    switch (kind) {
      case RowKind::kData:
        out.Done(PutDataRow(at, line, adresse));
        break;
      case RowKind::kReserve:
        out.Done(PutReserveRow(at, line, adresse, Word(block.GetLange())));
        return;  // the fill value line is not shown
      case RowKind::kRemark:
        out.Done(PutRemarkRow(at, line));
        break;
      case RowKind::kCode:
        out.Done(PutCodeRow(at, line, adresse));
        break;
    }
  }
}

void ShowDump(RowWriter& out) {
  for (int m = 0; m < makros.anzahl; ++m) {
    Makro& makro = makros[m];
    if (!IsMainName(makro.GetName())) continue;
    for (int b = 0; b < makro.LenghtBlockListe(); ++b) ShowBlock(out, makro.GetBlock(b));
  }
}

}  // namespace

int ShowMakros(FILE* out, int mode) {
  RowWriter writer(out);
  if (mode == kListBoth || mode == kListLabels) ShowLabels(writer);
  if (mode == kListBoth || mode == kListDump) ShowDump(writer);
  return 1;
}
