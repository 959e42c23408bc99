// The memory of the list nodes: a pool per node type that cuts nodes from
// large chunks, because a big source makes a million nodes one by one.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <new>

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
