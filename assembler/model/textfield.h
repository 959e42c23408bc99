// Text fields of the program model. A field of width W holds up to W
// characters; longer texts are cut silently.
//
// The model of a large source holds millions of fields, most of them short
// or empty, so a field does not reserve its width: it points to its text,
// kept once in a shared store of characters (see StoreText). Texts there
// never change; setting a field stores the new text, and copies of a field
// share one text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr std::size_t kNameWidth = 20;  // macro, label and instruction names
constexpr std::size_t kArtWidth = 30;   // block kinds
constexpr std::size_t kTextWidth = 80;  // code texts and remarks
constexpr std::size_t kArgWidth = 30;   // argument texts: 29 characters and the terminator

/// Copies at most `width` characters of `text` (null counts as empty) into
/// `field`, which has room for width + 1 characters.
inline void CopyText(char* field, std::size_t width, const char* text) {
  std::size_t n = 0;
  if (text)
    while (n < width && text[n]) ++n;
  std::memcpy(field, text ? text : "", n);
  field[n] = '\0';
}

/// The first `length` characters of `text` with a terminator, kept until the
/// program ends. The empty text takes no room.
const char* StoreText(const char* text, std::size_t length);
/// Releases every stored text and record at once; only when the model that
/// held them is gone.
void ReleaseTextStores();

/// A field of the model: a text of at most `Width` characters.
template <std::size_t Width>
class TextField {
 public:
  const char* Get() const { return text_; }

  /// Takes at most Width characters of `text` (null counts as empty).
  void Set(const char* text) {
    std::size_t n = 0;
    if (text)
      while (n < Width && text[n]) ++n;
    // Setting the text a field already holds (a rebuilt code text that came
    // out the same, say) stores nothing.
    if (std::strncmp(text_, text ? text : "", n) == 0 && text_[n] == '\0') return;
    text_ = StoreText(text, n);
  }

  /// Takes a text of static storage that is at most Width characters long
  /// (a block kind, say) as it is: nothing is stored.
  void SetConstant(const char* text) { text_ = text; }

 private:
  const char* text_ = "";
};

/// The largest record a SharedRecord holds.
constexpr std::size_t kLargestRecord = 255;

// Where the store keeps shared records: chunks of at most 4 MB, and in
// them slots at multiples of 4 bytes, each a count of holders and a size
// before the record's bytes. A slot is named by 32 bits: the chunk and
// the slot's place in it.
namespace record_store {
constexpr unsigned kPlaceBits = 20;
constexpr std::size_t kUnit = 4;
constexpr std::size_t kHeader = 5;
constexpr std::size_t kMaxChunks = std::size_t{1} << (32 - kPlaceBits);
extern char* chunks[kMaxChunks];
inline char* SlotAt(std::uint32_t name) {
  return chunks[name >> kPlaceBits] + (name & ((std::uint32_t{1} << kPlaceBits) - 1)) * kUnit;
}
}  // namespace record_store

/// Bytes kept in the store with a count of their holders, for the texts of
/// the model that change while it is built (a program line's): copies share
/// the bytes, and when the last holder lets go of them their room serves
/// the next record of that size. A record is named by 32 bits, so that a
/// holder costs no more than that; no record is named 0.
class SharedRecord {
 public:
  SharedRecord() = default;
  SharedRecord(const SharedRecord& other) : name_(other.name_) { Hold(name_); }
  SharedRecord& operator=(const SharedRecord& other) {
    Hold(other.name_);
    Drop(name_);
    name_ = other.name_;
    return *this;
  }
  ~SharedRecord() { Drop(name_); }

  /// The bytes held, or null.
  const char* Bytes() const {
    return name_ ? record_store::SlotAt(name_) + record_store::kHeader : nullptr;
  }
  /// Holds `size` bytes (none for null) in a slot with room for `room`
  /// (at most kLargestRecord): in place of the bytes held now when this is
  /// their only holder and they leave room enough, else in a fresh slot.
  /// `bytes` must not point into the store.
  void Set(const char* bytes, std::size_t size, std::size_t room) {
    if (bytes && name_ && SetInPlace(name_, bytes, size)) return;
    const std::uint32_t fresh = bytes ? Store(bytes, size, room) : 0;
    Drop(name_);
    name_ = fresh;
  }

 private:
  static bool SetInPlace(std::uint32_t held, const char* bytes, std::size_t size);
  static std::uint32_t Store(const char* bytes, std::size_t size, std::size_t room);
  static void Hold(std::uint32_t name);
  static void Drop(std::uint32_t name);

  std::uint32_t name_ = 0;
};
