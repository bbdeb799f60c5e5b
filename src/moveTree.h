// The game's history: change records, the nodes of the move tree and its cursors.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "nodePool.h"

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
static_assert(smallBlockSize == 8 + 2 * sizeof(change_t), "a capture's two records fill a small block");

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

  // Nodes come from the pool of nodes (takeNode) and go back to it: a reply records dozens of
  // them at once, and they all have one size.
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
