// NameIndex: elements by name, beside the list that holds them. An
// open-addressing table of pointers to elements that live in list nodes
// (which never move), compared by the elements' own names, so the table
// keeps no text of its own. `Names` says how a name hashes and compares:
//   static std::size_t Hash(const char* name);
//   static bool Same(const T& element, const char* name);
//   static const char* Of(const T& element);
//   static bool HashIsName(std::size_t hash);  // equal hashes mean equal names
// T may be const, for an index that hands out elements only to be read.
// An index belongs to one list: it remembers how many nodes that list had
// released when it was filled, and Follows tells whether it may still be
// used, so that it never hands out a pointer into a released node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "model/textfield.h"

template <class T, class Names>
class NameIndex {
 public:
  void Clear() {
    slots_.clear();
    used_ = 0;
  }

  /// Room for `count` elements without growing.
  void Reserve(std::size_t count) {
    std::size_t size = kFirstSize;
    while (size < 2 * count) size *= 2;
    if (size <= slots_.size()) return;
    std::vector<Slot> old(size);
    old.swap(slots_);
    for (const Slot& entry : old)
      if (entry.element) slots_[SlotOf(Names::Of(*entry.element), entry.hash)] = entry;
  }

  /// The element of that name, or null.
  T* Find(const char* name) const {
    if (slots_.empty()) return nullptr;
    if (!name) name = "";
    return slots_[SlotOf(name, Names::Hash(name))].element;
  }

  /// Adds the element; an entry of the same name is replaced only when `replace`.
  void Put(T* element, bool replace) {
    if (2 * (used_ + 1) > slots_.size()) Reserve(slots_.empty() ? 1 : slots_.size());
    const char* name = Names::Of(*element);
    const std::size_t hash = Names::Hash(name);
    Slot& slot = slots_[SlotOf(name, hash)];
    if (!slot.element) {
      slot = {hash, element};
      ++used_;
    } else if (replace) {
      slot.element = element;
    }
  }

  /// Empties the index and ties it to the list's present state.
  template <class List>
  void StartFor(const List& list) {
    Clear();
    releases_ = list.Releases();
  }
  /// Whether no node of the list was released since StartFor.
  template <class List>
  bool Follows(const List& list) const {
    return releases_ == list.Releases();
  }

 private:
  struct Slot {
    std::size_t hash = 0;
    T* element = nullptr;  // null: the slot is empty
  };
  static constexpr std::size_t kFirstSize = 16;

  // The slot holding that name, or the empty slot where it would go. The
  // stored hash spares most name comparisons.
  std::size_t SlotOf(const char* name, std::size_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = static_cast<std::size_t>((std::uint64_t{hash} * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    while (slots_[slot].element &&
           (slots_[slot].hash != hash ||
            (!Names::HashIsName(hash) && !Names::Same(*slots_[slot].element, name))))
      slot = (slot + 1) & mask;
    return slot;
  }

  std::vector<Slot> slots_;  // size a power of two
  std::size_t used_ = 0;
  unsigned long releases_ = 0;
};

/// Names of elements with GetName that compare with case, as far as a name
/// field keeps them (labels, macros). The hash is FNV-1a.
template <class T>
struct CaseSensitiveNames {
  static std::size_t Hash(const char* name) {
    std::uint64_t hash = 14695981039346656037ull;
    for (std::size_t n = 0; n < kNameWidth && name[n]; ++n) {
      hash ^= static_cast<unsigned char>(name[n]);
      hash *= 1099511628211ull;
    }
    // On a 32-bit host both halves count.
    return static_cast<std::size_t>(hash ^ hash >> 32);
  }
  static bool Same(const T& element, const char* name) {
    return std::strncmp(element.GetName(), name, kNameWidth) == 0;
  }
  static const char* Of(const T& element) { return element.GetName(); }
  static bool HashIsName(std::size_t) { return false; }
};
