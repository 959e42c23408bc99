// The two listings for people: the label list of every macro and the dump
// of MAIN, line by line with address, word, label, code text and remark.
//
// A dump has one row per line of the program and is written twice in a run
// (before and after translation), so rows are formatted by hand into a large
// buffer and written in big chunks instead of through fprintf with padded
// fields. The rows are exactly those of the formats named below.
#include "listing.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "makro.h"

namespace {

constexpr char kMain[] = "MAIN";

constexpr unsigned kModeBoth = 0;
constexpr unsigned kModeDump = 1;
constexpr unsigned kModeLabels = 2;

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

// Output gathered in a buffer and written with fwrite when it fills up and
// at the end.
class RowWriter {
 public:
  explicit RowWriter(std::FILE* out) : out_(out), buffer_(kBufferSize) {}
  ~RowWriter() { Flush(); }
  RowWriter(const RowWriter&) = delete;
  RowWriter& operator=(const RowWriter&) = delete;

  void Text(const char* text, std::size_t length) {
    if (length > kBufferSize - used_) {
      Flush();
      if (length > kBufferSize) {
        std::fwrite(text, 1, length, out_);
        return;
      }
    }
    std::memcpy(buffer_.data() + used_, text, length);
    used_ += length;
  }
  void Text(const char* text) { Text(text, std::strlen(text)); }
  void Char(char c) { *Room(1) = c; }
  void Blanks(std::size_t count) { std::memset(Room(count), ' ', count); }

  /// "0x%08lX" of the value's low 32 bits, two digits per step.
  void Hex(unsigned long value) {
    const std::uint32_t word = static_cast<std::uint32_t>(value);
    char* at = Room(10);
    at[0] = '0';
    at[1] = 'x';
    for (int i = 0; i < 4; ++i)
      std::memcpy(at + 2 + 2 * i, kHexPairs.text[(word >> (24 - 8 * i)) & 0xFF], 2);
  }

  /// "%Ns": right-aligned in `columns`, a longer text at its full length.
  void Right(const char* text, std::size_t columns) {
    std::size_t length = std::strlen(text);
    if (length < columns) Blanks(columns - length);
    Text(text, length);
  }

  /// "%-Ns": left-aligned in `columns`, a longer text at its full length.
  void Left(const char* text, std::size_t columns) {
    std::size_t length = std::strlen(text);
    Text(text, length);
    if (length < columns) Blanks(columns - length);
  }

 private:
  // Room for `count` bytes (at most the buffer size) at the end of the buffer.
  char* Room(std::size_t count) {
    if (count > kBufferSize - used_) Flush();
    char* at = buffer_.data() + used_;
    used_ += count;
    return at;
  }
  void Flush() {
    if (used_ > 0) std::fwrite(buffer_.data(), 1, used_, out_);
    used_ = 0;
  }

  std::FILE* out_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
};

unsigned long Word(long value) { return static_cast<std::uint32_t>(value); }

// "0x%08lX %s\n" for MAIN's labels, "0x%08lX %s/%s\n" for every other macro's.
void ShowLabels(RowWriter& out) {
  std::vector<const Label*> in_order;
  for (int m = 0; m < makros.anzahl; ++m) {
    Makro& makro = makros[m];
    // The list holds the newest label first; walk it forwards (one step per
    // label) and print it backwards, in the order of definition.
    in_order.clear();
    for (int i = 0; i < makro.LenghtLabelListe(); ++i) in_order.push_back(&makro.GetLabel(i));
    for (auto it = in_order.rbegin(); it != in_order.rend(); ++it) {
      out.Hex(Word((*it)->GetAdresse()));
      out.Char(' ');
      if (m != 0) {
        out.Text(makro.GetName());
        out.Char('/');
      }
      out.Text((*it)->GetName());
      out.Char('\n');
    }
  }
}

// "%10s%s": the label right-aligned and ":" after it, or a blank without one.
void LabelColumn(RowWriter& out, const ProgZeile& line) {
  const char* label = line.GetLabel();
  out.Right(label, kLabelColumns);
  out.Char(label[0] ? ':' : ' ');
}

// "0x%08lX: 0x%08lX ": the address and the word of a row.
void AddressAndWord(RowWriter& out, unsigned long adresse, unsigned long word) {
  out.Hex(adresse);
  out.Text(": ", 2);
  out.Hex(word);
  out.Char(' ');
}

// "%s\n": the remark that ends every row.
void RemarkColumn(RowWriter& out, const ProgZeile& line) {
  out.Text(line.GetRem());
  out.Char('\n');
}

// "0x%08lX: 0x%08lX %10s%s DC 0x%08lX %s\n"
void DataRow(RowWriter& out, const ProgZeile& line, unsigned long adresse) {
  const unsigned long word = line.GetHexCode();
  AddressAndWord(out, adresse, word);
  LabelColumn(out, line);
  out.Text(" DC ", 4);
  out.Hex(word);
  out.Char(' ');
  RemarkColumn(out, line);
}

// "0x%08lX:            %10s%s DS 0x%08lX %s\n"
void ReserveRow(RowWriter& out, const ProgZeile& line, unsigned long adresse,
                unsigned long lange) {
  out.Hex(adresse);
  out.Char(':');
  out.Blanks(kNoWordBlanks);
  LabelColumn(out, line);
  out.Text(" DS ", 4);
  out.Hex(lange);
  out.Char(' ');
  RemarkColumn(out, line);
}

// "                       %10s%s %s\n"
void RemarkRow(RowWriter& out, const ProgZeile& line) {
  out.Blanks(kNoAddressBlanks);
  LabelColumn(out, line);
  out.Char(' ');
  RemarkColumn(out, line);
}

// "0x%08lX: 0x%08lX %10s%s %-30s %s\n"
void CodeRow(RowWriter& out, const ProgZeile& line, unsigned long adresse) {
  AddressAndWord(out, adresse, line.GetHexCode());
  LabelColumn(out, line);
  out.Char(' ');
  out.Left(line.GetCode(), kCodeColumns);
  out.Char(' ');
  RemarkColumn(out, line);
}

enum class RowKind { kData, kReserve, kRemark, kCode };

RowKind KindOf(const char* art) {
  if (std::strcmp(art, "DC") == 0) return RowKind::kData;
  if (std::strcmp(art, "DS") == 0) return RowKind::kReserve;
  if (std::strcmp(art, "REM") == 0) return RowKind::kRemark;
  return RowKind::kCode;  // program, file and (before translation) call blocks
}

void ShowBlock(RowWriter& out, Block& block) {
  const RowKind kind = KindOf(block.GetArt());
  Liste<ProgZeile>& lines = block.GetProgZeileListe();
  for (int k = 0; k < lines.anzahl; ++k) {
    const ProgZeile& line = lines[k];
    const unsigned long adresse = Word(block.GetAdresse() + k);
    switch (kind) {
      case RowKind::kData:
        DataRow(out, line, adresse);
        break;
      case RowKind::kReserve:
        ReserveRow(out, line, adresse, Word(block.GetLange()));
        return;  // the fill value line is not shown
      case RowKind::kRemark:
        RemarkRow(out, line);
        break;
      case RowKind::kCode:
        CodeRow(out, line, adresse);
        break;
    }
  }
}

void ShowDump(RowWriter& out) {
  for (int m = 0; m < makros.anzahl; ++m) {
    Makro& makro = makros[m];
    if (std::strcmp(makro.GetName(), kMain) != 0) continue;
    for (int b = 0; b < makro.LenghtBlockListe(); ++b) ShowBlock(out, makro.GetBlock(b));
  }
}

}  // namespace

int ShowMakros(FILE* out, int mode) {
  const unsigned which = static_cast<unsigned>(mode);
  RowWriter writer(out);
  if (which == kModeBoth || which == kModeLabels) ShowLabels(writer);
  if (which == kModeBoth || which == kModeDump) ShowDump(writer);
  return 1;
}
