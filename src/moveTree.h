// The game's history: change records, the nodes of the move tree and its cursors.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <string_view>
#include <type_traits>
#include <vector>

class Piece;
class Game;

// One recorded change of the board. Squares are indexes x*10 + y; -11 is off the board. Kept in
// 16 bytes, so that a node holds one in place and a capture's two fit a small block.
struct change_t {
  change_t() = default;
  change_t(Piece* piece, int from, int to, bool capture = false, bool first = false, bool enPassant = false)
      : moded(piece),
        oldLoc(static_cast<std::int16_t>(from)),
        newLoc(static_cast<std::int16_t>(to)),
        captured(capture),
        firstMove(first),
        ep(enPassant) {}
  Piece* moded = nullptr;  // the piece that was changed (not owned)
  std::int16_t oldLoc = -11;
  std::int16_t newLoc = -11;
  bool captured = false;   // the change took `moded` off the board at oldLoc == newLoc
  bool firstMove = false;  // reverting clears `hasMoved`, re-applying sets it
  bool ep = false;         // re-applying makes `moded` the pawn that may be taken en passant
};

// Blocks of the size of two change records and their header come and go with every capture a
// trial records, so they have a pool of their own, as nodes have (moveTree.cpp).
inline constexpr std::size_t smallBlockSize = 8 + 2 * sizeof(change_t);
void* takeSmallBlock();
void giveSmallBlock(void* block) noexcept;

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

// A move text kept inline: coordinate notation is at most five characters.
class MoveText {
 public:
  MoveText() = default;
  explicit MoveText(std::string_view text) : length(static_cast<std::uint8_t>(std::min(text.size(), capacity))) {
    if (length >= 4) {
      // The usual case, four characters and perhaps a promotion letter, without a loop.
      std::memcpy(chars, text.data(), 4);
      if (length == 5) chars[4] = text[4];
    } else {
      std::copy_n(text.data(), length, chars);
    }
  }
  // Four characters and a promotion letter, or 0 for none: the same bytes as from the text.
  MoveText(char fromFile, char fromRank, char toFile, char toRank, char promotion)
      : chars{fromFile, fromRank, toFile, toRank, promotion}, length(promotion != 0 ? 5 : 4) {}
  [[nodiscard]] std::string_view view() const { return {chars, length}; }
  // The text's bit in a filter of 64: a hash of its first four characters.
  [[nodiscard]] std::uint64_t filterBit() const {
    std::uint32_t squares = 0;
    std::memcpy(&squares, chars, sizeof squares);
    return std::uint64_t{1} << ((squares * 0x9E3779B1U) >> 26);
  }
  [[nodiscard]] bool operator==(std::string_view text) const { return view() == text; }
  // Two texts built the same way hold the same bytes, so this compares six bytes, not strings.
  [[nodiscard]] friend bool operator==(const MoveText& a, const MoveText& b) {
    // The squares first: texts that differ, as the continuations of one node do, differ there.
    return std::memcmp(a.chars, b.chars, 4) == 0 && std::memcmp(&a, &b, sizeof(MoveText)) == 0;
  }

 private:
  static constexpr std::size_t capacity = 5;
  char chars[capacity] = {'N', 'U', 'L', 'L', '\0'};
  std::uint8_t length = 4;
};

// The piece that held a colour's king role before a node's edits, and the one after them.
struct KingRoles {
  Piece* before[2] = {nullptr, nullptr};
  Piece* after[2] = {nullptr, nullptr};
};

// One node of the move tree: the changes that turn the parent's position into this one.
class Move {
 public:
  Move() = default;
  explicit Move(Move* p) : turn(p == nullptr ? 0 : p->turn + 1), parent(p) {}
  // Releases the whole subtree without recursing once per ply.
  ~Move();
  Move(const Move&) = delete;
  Move& operator=(const Move&) = delete;

  // Releases every continuation of this node, and their subtrees.
  void releaseChoices();

  // Nodes come from blocks of many nodes and go back to a list of free ones: a reply records
  // dozens of them at once, and they all have one size.
  static void* operator new(std::size_t size);
  static void operator delete(void* node, std::size_t size) noexcept;

  // The king roles of a node whose edits placed a king, or null. They are kept beside the tree,
  // not in every node, because almost no node has them; they go when the node is released.
  [[nodiscard]] KingRoles* kingRoles() const { return (marks & kingRolesMark) != 0 ? recordedKingRoles() : nullptr; }
  // The node's king roles, made empty when it has none yet.
  KingRoles& ownKingRoles();

  // What the node's position is known to hold, once asked: whether the king of the side to
  // move is attacked, whether a pawn stands on the first or last rank. The position is the one
  // its records make, so a record added to the node forgets both (Game::addChange).
  enum class Known : std::uint8_t { nothing = 0, check = 1, attacked = 2, lastRanks = 4, pawnOnLastRanks = 8 };
  [[nodiscard]] bool knows(Known fact) const { return (marks & static_cast<std::uint8_t>(fact)) != 0; }
  void learn(Known fact, bool holds, Known holding) {
    marks = static_cast<std::uint8_t>(marks | static_cast<std::uint8_t>(fact) |
                                      (holds ? static_cast<std::uint8_t>(holding) : 0));
  }
  void forgetPosition() { marks &= kingRolesMark; }

  // Sets the node's text, which a built filter of its parent's continuations learns.
  void label(const MoveText& text) {
    id = text;
    if (parent != nullptr && parent->continuationTexts != 0) parent->continuationTexts |= text.filterBit();
  }

  // 64 bytes in all, one cache line: the fields the tree needs, the first record in place.
  bool foundChoices = false;
  MoveText id;  // the move text that led here, "NULL" until set by label

 private:
  static constexpr std::uint8_t kingRolesMark = 16;
  [[nodiscard]] KingRoles* recordedKingRoles() const;
  std::uint8_t marks = 0;  // Known facts, and kingRolesMark for a node with king roles

 public:
  std::uint32_t turn = 0;
  float score = 0.0F;  // never read; a float keeps the node within its cache line
  Move* parent = nullptr;
  CompactList<change_t, 1> changes;
  CompactList<Move*, 0> choices;  // owned
  // The filter of the continuations' texts: the bits of every text a continuation has, or 0
  // while it is not built. A lookup by text that visits them all builds it, so that later
  // lookups need not visit them again (Game::recordedContinuation).
  std::uint64_t continuationTexts = 0;
};

// The cursors of the tree: `current` is what the board shows, `actual` what the game committed to.
class MoveTree {
 public:
  explicit MoveTree(Game* g);
  ~MoveTree();
  MoveTree(const MoveTree&) = delete;
  MoveTree& operator=(const MoveTree&) = delete;

  Move* root = nullptr;  // owned
  Move* current = nullptr;
  Move* actual = nullptr;
  Game* gm = nullptr;
};
