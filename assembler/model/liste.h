// Liste: the one container of the program model. A singly linked chain of
// copies, addressed by index from 0, with a cursor that makes walks by
// ascending index cost one step per element. A bad index is error 201.
//
// The cursor is only an accelerator: where it rests after an operation is
// invisible to callers, so Insert and Erase leave it near the place they
// touched, and the tail pointer makes appending and reaching the last
// element one step.
#pragma once

#include <new>

#include "diagnostics/global.h"
#include "diagnostics/message_numbers.h"
#include "model/node_pool.h"

template <class T>
class Liste {
  struct Knoten {
    explicit Knoten(const T& e) : element(e) {}
    T element;
    Knoten* next = nullptr;
  };
  using Pool = NodePool<Knoten>;

  static Knoten* NewNode(const T& element) {
    if (!kPooledNodes) return new Knoten(element);
    void* memory = Pool::Take();
    try {
      return new (memory) Knoten(element);
    } catch (...) {
      Pool::Give(memory);
      throw;
    }
  }
  static void DeleteNode(Knoten* node) {
    if (!kPooledNodes) {
      delete node;
      return;
    }
    node->~Knoten();
    Pool::Give(node);
  }

 public:
  Liste() = default;
  Liste(const Liste& other) { copy(other); }
  ~Liste() { dest(); }
  Liste& operator=(const Liste& other) {
    if (this != &other) {
      dest();
      copy(other);
    }
    return *this;
  }

  /// Stores a copy at position n (0 .. anzahl); returns n, or -1.
  int Insert(const T& element, int n) {
    if (n < 0 || n > anzahl) return -1;
    Knoten* node = NewNode(element);
    if (n == 0) {
      node->next = anfang;
      anfang = node;
    } else {
      Knoten* before = NodeAt(n - 1);
      node->next = before->next;
      before->next = node;
    }
    if (!node->next) ende = node;
    ++anzahl;
    akt_knoten = node;
    akt_index = n;
    return n;
  }

  int Append(const T& element) { return Insert(element, anzahl); }

  /// Removes the element at n; returns 1, or 0 for a bad index.
  int Erase(int n) {
    if (n < 0 || n >= anzahl) return 0;
    Knoten* before = n == 0 ? nullptr : NodeAt(n - 1);
    Knoten* gone = before ? before->next : anfang;
    (before ? before->next : anfang) = gone->next;
    if (gone == ende) ende = before;
    DeleteNode(gone);
    ++releases;
    --anzahl;
    akt_knoten = before ? before : anfang;
    akt_index = before ? n - 1 : 0;
    return 1;
  }

  T& operator[](int i) {
    CheckIndex(i);
    return NodeAt(i)->element;
  }

  const T& operator[](int i) const {
    CheckIndex(i);
    if (i == anzahl - 1) return ende->element;
    const Knoten* node = anfang;
    for (int k = 0; k < i; ++k) node = node->next;
    return node->element;
  }

  /// The smallest index whose element equals `probe`, or -1.
  int Search(const T& probe) {
    for (int i = 0; i < anzahl; ++i)
      if ((*this)[i] == probe) return i;
    return -1;
  }

  /// Makes this empty list a copy of `other`.
  void copy(const Liste& other) {
    for (const Knoten* node = other.anfang; node; node = node->next) {
      Knoten* fresh = NewNode(node->element);
      (ende ? ende->next : anfang) = fresh;
      ende = fresh;
      ++anzahl;
    }
    akt_knoten = anfang;
    akt_index = 0;
  }

  /// Releases every node; the list is empty afterwards.
  void dest() {
    if (anfang) ++releases;
    while (anfang) {
      Knoten* next = anfang->next;
      DeleteNode(anfang);
      anfang = next;
    }
    ende = akt_knoten = nullptr;
    anzahl = akt_index = 0;
  }

  /// How often nodes were released: a pointer to an element taken earlier
  /// may only be used while this stays the same.
  unsigned long Releases() const { return releases; }

  int operator==(const Liste& other) const {
    if (anzahl != other.anzahl) return 0;
    int equal = 1;
    const Knoten* a = anfang;
    for (const Knoten* b = other.anfang; a; a = a->next, b = b->next)
      if (!(a->element == b->element)) equal = 0;
    return equal;
  }

 private:
  void CheckIndex(int i) const {
    if (i < 0 || i >= anzahl) verbose_error(kErrorWrongIndex, "NONE", i);
  }

  // Node at a valid index, from the cursor when it lies at or before it.
  Knoten* NodeAt(int i) {
    if (i == anzahl - 1) {
      akt_knoten = ende;
    } else {
      if (i < akt_index || !akt_knoten) {
        akt_knoten = anfang;
        akt_index = 0;
      }
      while (akt_index < i) {
        akt_knoten = akt_knoten->next;
        ++akt_index;
      }
    }
    akt_index = i;
    return akt_knoten;
  }

  // Pointers first and the two counts side by side: a block holds a list,
  // and a large source holds many blocks.
  Knoten* anfang = nullptr;
  Knoten* akt_knoten = nullptr;
  Knoten* ende = nullptr;
  unsigned long releases = 0;
  int akt_index = 0;

 public:
  int anzahl = 0;  // number of elements, readable by every user
};
