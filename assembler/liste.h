// Liste: the one container of the program model. A singly linked chain of
// copies, addressed by index from 0, with a cursor that makes walks by
// ascending index cost one step per element. A bad index is error 201.
//
// The cursor is only an accelerator: where it rests after an operation is
// invisible to callers, so Insert and Erase leave it near the place they
// touched, and the tail pointer makes appending and reaching the last
// element one step.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <new>

#include "global.h"

constexpr int kErrorWrongIndex = 201;

// Under AddressSanitizer every node comes from the ordinary allocator, so
// that a use of a released node is caught; a pool would hide it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooledNodes = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooledNodes = false;
#else
constexpr bool kPooledNodes = true;
#endif
#else
constexpr bool kPooledNodes = true;
#endif

/// Memory for the nodes of all lists of one node type. A source of a million
/// lines makes a million nodes, one by one: they are cut from large chunks
/// (later chunks asking the system for huge pages, which spares most page
/// faults), and a released node is kept for the next one. Chunks are never
/// returned: the model lives until the program ends. The state is plain
/// pointers, constant-initialised, so lists of static lifetime may use the
/// pool before and after any other static object.
template <class Node>
class NodePool {
 public:
  static void* Take() {
    if (free_nodes) {
      FreeNode* node = free_nodes;
      free_nodes = node->next;
      return node;
    }
    if (left == 0) NewChunk();
    void* node = next_node;
    next_node += kNodeSize;
    --left;
    return node;
  }

  static void Give(void* memory) {
    FreeNode* node = static_cast<FreeNode*>(memory);
    node->next = free_nodes;
    free_nodes = node;
  }

 private:
  struct FreeNode {
    FreeNode* next;
  };
  // Each chunk starts with a link to the one before, so every chunk stays
  // reachable from `chunks` (leak checkers see none of them as lost).
  struct ChunkHead {
    ChunkHead* before;
  };

  // Nodes sit side by side at their own alignment: a program line's node
  // then takes 200 bytes rather than 208.
  static constexpr std::size_t kAlign =
      alignof(Node) > alignof(FreeNode) ? alignof(Node) : alignof(FreeNode);
  static constexpr std::size_t kNodeSize =
      ((sizeof(Node) > sizeof(FreeNode) ? sizeof(Node) : sizeof(FreeNode)) + kAlign - 1) &
      ~(kAlign - 1);
  static constexpr std::size_t kHeadSize = (sizeof(ChunkHead) + kAlign - 1) & ~(kAlign - 1);
  static constexpr std::size_t kFirstChunk = std::size_t{1} << 16;
  static constexpr std::size_t kHugePage = std::size_t{1} << 21;
  static constexpr std::size_t kLargestChunk = std::size_t{1} << 25;

  // Chunks double in size, so a short list costs little and a long one few
  // chunks; from the size of a huge page on they are aligned to it.
  static void NewChunk() {
    std::size_t size = chunk_size ? chunk_size : kFirstChunk;
    if (size < kLargestChunk) chunk_size = 2 * size;
    const std::size_t align = size >= kHugePage ? kHugePage : kAlign;
    void* memory = std::aligned_alloc(align, size);
    if (!memory) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    if (size >= kHugePage) madvise(memory, size, MADV_HUGEPAGE);
#endif
    ChunkHead* head = static_cast<ChunkHead*>(memory);
    head->before = chunks;
    chunks = head;
    next_node = static_cast<char*>(memory) + kHeadSize;
    left = (size - kHeadSize) / kNodeSize;
  }

  static inline FreeNode* free_nodes = nullptr;
  static inline ChunkHead* chunks = nullptr;
  static inline char* next_node = nullptr;
  static inline std::size_t left = 0;
  static inline std::size_t chunk_size = 0;
};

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
  virtual ~Liste() { dest(); }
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
    while (anfang) {
      Knoten* next = anfang->next;
      DeleteNode(anfang);
      anfang = next;
    }
    ende = akt_knoten = nullptr;
    anzahl = akt_index = 0;
  }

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

  Knoten* anfang = nullptr;
  Knoten* akt_knoten = nullptr;
  int akt_index = 0;
  Knoten* ende = nullptr;

 public:
  int anzahl = 0;  // number of elements, readable by every user
};
