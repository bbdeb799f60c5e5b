// The memory of the move tree: the pool of its nodes, the pool of small blocks, and
// `CompactList`, the list that keeps a node's records and continuations in place or in one
// block, taking the blocks of the small size from that pool. It includes nothing of the engine.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define TARNWICK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARNWICK_ASAN 1
#endif
#endif
#ifdef TARNWICK_ASAN
#include <sanitizer/asan_interface.h>
#define TARNWICK_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define TARNWICK_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define TARNWICK_POISON(address, size) (static_cast<void>(address), static_cast<void>(size))
#define TARNWICK_UNPOISON(address, size) (static_cast<void>(address), static_cast<void>(size))
#endif

inline constexpr std::size_t cacheLineSize = 64;

// The size of a list's block (its 8-byte header) of two change records of the move tree, a
// capture's, each a pointer and 8 bytes (moveTree.h holds the records to it).
inline constexpr std::size_t smallBlockSize = 8 + 2 * (sizeof(void*) + 8);

// The state of the two pools, here so that taking and giving a block is inlined where nodes
// and lists are made and released; nodePool.cpp opens new blocks.
namespace pools {
struct FreeBlock {
  FreeBlock* next;
};
// Blocks of one size: the free ones given back, then the rest of the chunk in use.
struct Pool {
  FreeBlock* free = nullptr;
  char* cursor = nullptr;
  char* end = nullptr;
};
inline constinit Pool nodes;
// Nodes handed out and not yet given back. When the last one comes back (a game's tree is
// released before the next game's root is made), the free list is dropped and the blocks are
// handed out again in address order: a free list left by releasing a tree is scattered, and
// following it costs a cache miss per node, where walking a block is read ahead by the cache.
inline constinit std::size_t liveNodes = 0;
inline constinit std::size_t nextNodeBlock = 0;  // the index of the block after the one in use
inline constinit Pool smallBlocks;

// Moves the node cursor on to the next block of nodes of `size` bytes, allocating it when
// every block is in use. Kept out of takeNode, which then saves no registers on its usual path.
void openNextNodeBlock(std::size_t size);
// Allocates a new chunk of small blocks for the cursor.
void openSmallChunk();
}  // namespace pools

// Nodes are handed out from blocks of many nodes and go back to a list of free ones: a reply
// records dozens of them at once, and they all have one size, `size`, the same at every call.
// A node starts on a cache line of its own. The blocks are never handed back: a released tree's
// nodes serve the next game. Under AddressSanitizer a free node stays poisoned, so a use after
// release is reported.
[[nodiscard]] inline void* takeNode(std::size_t size) {
  ++pools::liveNodes;
  if (pools::FreeBlock* node = pools::nodes.free; node != nullptr) {
    TARNWICK_UNPOISON(node, size);
    pools::nodes.free = node->next;
    // Released nodes lie scattered; the next one is fetched while this one is being filled.
#ifndef TARNWICK_ASAN
    if (pools::nodes.free != nullptr) __builtin_prefetch(pools::nodes.free, 1);
#endif
    return node;
  }
  if (pools::nodes.cursor == pools::nodes.end) pools::openNextNodeBlock(size);
  void* node = pools::nodes.cursor;
  pools::nodes.cursor += size;
  TARNWICK_UNPOISON(node, size);  // a block handed out again was poisoned when freed
  return node;
}

inline void giveNode(void* node, std::size_t size) noexcept {
  if (--pools::liveNodes == 0) {
    // Every node is free: the blocks are handed out again from the first.
    pools::nodes = {};
    pools::nextNodeBlock = 0;
  } else {
    auto* freed = static_cast<pools::FreeBlock*>(node);
    freed->next = pools::nodes.free;
    pools::nodes.free = freed;
  }
  TARNWICK_POISON(node, size);
}

// Blocks of smallBlockSize come and go with every capture a trial records, so they have a pool
// of their own, as nodes have; under AddressSanitizer each is allocated on its own, so that
// misuse is reported.
[[nodiscard]] inline void* takeSmallBlock() {
#ifdef TARNWICK_ASAN
  return ::operator new(smallBlockSize);  // each block checked on its own
#else
  if (pools::FreeBlock* block = pools::smallBlocks.free; block != nullptr) {
    pools::smallBlocks.free = block->next;
    return block;
  }
  if (pools::smallBlocks.cursor == pools::smallBlocks.end) pools::openSmallChunk();
  void* block = pools::smallBlocks.cursor;
  pools::smallBlocks.cursor += smallBlockSize;
  return block;
#endif
}

inline void giveSmallBlock(void* block) noexcept {
#ifdef TARNWICK_ASAN
  ::operator delete(block);
#else
  auto* freed = static_cast<pools::FreeBlock*>(block);
  freed->next = pools::smallBlocks.free;
  pools::smallBlocks.free = freed;
#endif
}

// A growable list of plain records held in one pointer and, for the first `InlineCount`
// elements, in place: most nodes of the move tree hold one change record and no continuation,
// so they need no block of their own. It offers the part of std::vector that the engine and its
// tests use, converts to a std::vector and compares with one.
template <class T, std::size_t InlineCount>
class CompactList {
  static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= 8);
  // A block on the heap: this header, then the elements. The list points at a shared, never
  // written header instead while its elements fit in place.
  struct Header {
    std::uint32_t size;
    std::uint32_t capacity;
  };
  static constexpr std::array<Header, InlineCount + 1> inPlace = [] {
    std::array<Header, InlineCount + 1> sizes{};
    for (std::uint32_t i = 0; i <= InlineCount; ++i) sizes[i] = {i, InlineCount};
    return sizes;
  }();

 public:
  using value_type = T;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;
  using pointer = T*;
  using const_pointer = const T*;
  using iterator = T*;
  using const_iterator = const T*;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  CompactList() = default;
  CompactList(const CompactList& other) { assign(other.begin(), other.end()); }
  CompactList& operator=(const CompactList& other) {
    if (this != &other) {
      clear();
      assign(other.begin(), other.end());
    }
    return *this;
  }
  ~CompactList() { release(); }

  [[nodiscard]] size_type size() const { return header->size; }
  [[nodiscard]] bool empty() const { return header->size == 0; }
  [[nodiscard]] size_type capacity() const { return header->capacity; }
  [[nodiscard]] T* data() { return onHeap() ? heapElements() : slots.items; }
  [[nodiscard]] const T* data() const { return onHeap() ? heapElements() : slots.items; }
  iterator begin() { return data(); }
  iterator end() { return data() + size(); }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + size(); }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }
  reverse_iterator rbegin() { return reverse_iterator(end()); }
  reverse_iterator rend() { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
  T& operator[](size_type i) { return data()[i]; }
  const T& operator[](size_type i) const { return data()[i]; }
  T& front() { return data()[0]; }
  const T& front() const { return data()[0]; }
  T& back() { return data()[size() - 1]; }
  const T& back() const { return data()[size() - 1]; }

  // The names and behaviour of std::vector's members, so that callers need not know the difference.
  void push_back(const T& value) {  // NOLINT(readability-identifier-naming)
    if (header->size == header->capacity)
      grow(header->capacity == 0 ? firstBlock : 2 * static_cast<size_type>(header->capacity));
    if (onHeap()) {
      heapElements()[header->size++] = value;
    } else {
      slots.items[header->size] = value;
      header = shared(header->size + 1);
    }
  }
  template <class... Args>
  T& emplace_back(Args&&... args) {  // NOLINT(readability-identifier-naming)
    push_back(T{std::forward<Args>(args)...});
    return back();
  }
  void pop_back() {  // NOLINT(readability-identifier-naming)
    if (onHeap()) {
      --header->size;
    } else {
      header = shared(header->size - 1);
    }
  }
  // Keeps the block, as std::vector keeps its capacity.
  void clear() {
    if (onHeap()) {
      header->size = 0;
    } else {
      header = shared(0);
    }
  }
  void reserve(size_type wanted) {
    if (wanted > header->capacity) grow(wanted);
  }
  // Gives back the unused part of the block: a list that was reserved for more than it took.
  void shrink_to_fit() {  // NOLINT(readability-identifier-naming)
    if (!onHeap() || header->size == header->capacity) return;
    if (header->size <= InlineCount) {
      Header* const block = header;
      header = shared(0);
      for (std::uint32_t i = 0; i < block->size; ++i) push_back(reinterpret_cast<T*>(block + 1)[i]);
      freeBlock(block);
      return;
    }
    Header* const block = header;
    header = allocate(block->size);
    std::memcpy(static_cast<void*>(header + 1), block + 1,
                block->size * sizeof(T));  // NOLINT(bugprone-sizeof-expression)
    header->size = block->size;
    freeBlock(block);
  }

  operator std::vector<T>() const { return std::vector<T>(begin(), end()); }
  friend bool operator==(const CompactList& a, const CompactList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator==(const CompactList& a, const std::vector<T>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  struct NoSlots {
    static constexpr T* items = nullptr;
  };
  struct Slots {
    T items[InlineCount];
  };

  [[nodiscard]] bool onHeap() const { return header->capacity > InlineCount; }
  [[nodiscard]] T* heapElements() const { return reinterpret_cast<T*>(header + 1); }
  static Header* shared(size_type size) { return const_cast<Header*>(&inPlace[size]); }

  // The first block on the heap: a list without places of its own (the continuations) usually
  // grows to a position's worth of moves once it grows at all (one that chooseMove fills is
  // reserved and trimmed instead); one with places grows by few.
  static constexpr size_type firstBlock = InlineCount == 0 ? 16 : 2 * InlineCount;

  static Header* allocate(size_type capacity) {
    // The elements may themselves be pointers (the continuations).
    const std::size_t bytes = sizeof(Header) + capacity * sizeof(T);  // NOLINT(bugprone-sizeof-expression)
    void* block = bytes == smallBlockSize ? takeSmallBlock() : ::operator new(bytes);
    auto* made = static_cast<Header*>(block);
    made->size = 0;
    made->capacity = static_cast<std::uint32_t>(capacity);
    return made;
  }
  // Out of line: push_back, on every record and node, then stays short.
  [[gnu::noinline]] void grow(size_type wanted) {
    if (wanted <= InlineCount) return;
    Header* const grown = allocate(wanted);
    grown->size = header->size;
    if (header->size != 0) {
      std::memcpy(static_cast<void*>(grown + 1), data(),
                  header->size * sizeof(T));  // NOLINT(bugprone-sizeof-expression)
    }
    release();
    header = grown;
  }
  static void freeBlock(Header* block) {
    if (sizeof(Header) + block->capacity * sizeof(T) == smallBlockSize) {  // NOLINT(bugprone-sizeof-expression)
      giveSmallBlock(block);
    } else {
      ::operator delete(block);
    }
  }
  void release() {
    if (onHeap()) freeBlock(header);
    header = shared(0);
  }
  template <class It>
  void assign(It first, It last) {
    reserve(static_cast<size_type>(std::distance(first, last)));
    for (; first != last; ++first) push_back(*first);
  }

  Header* header = shared(0);
  [[no_unique_address]] std::conditional_t<InlineCount == 0, NoSlots, Slots> slots;
};
