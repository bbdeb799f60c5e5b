// The game's history: change records, the nodes of the move tree and its cursors.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

class Piece;
class Game;

// One recorded change of the board. Squares are indexes x*10 + y; -11 is off the board.
struct change_t {
  Piece* moded = nullptr;  // the piece that was changed (not owned)
  std::int32_t oldLoc = -11;
  std::int32_t newLoc = -11;
  bool captured = false;   // the change took `moded` off the board at oldLoc == newLoc
  bool firstMove = false;  // reverting clears `hasMoved`, re-applying sets it
  bool ep = false;         // re-applying makes `moded` the pawn that may be taken en passant
};

// A move text kept inline: coordinate notation is at most five characters.
class MoveText {
 public:
  MoveText() = default;
  explicit MoveText(std::string_view text);
  [[nodiscard]] std::string_view view() const { return {chars, length}; }
  [[nodiscard]] bool operator==(std::string_view text) const { return view() == text; }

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
  Move();
  explicit Move(Move* p);
  // Releases the whole subtree without recursing once per ply.
  ~Move();
  Move(const Move&) = delete;
  Move& operator=(const Move&) = delete;

  // Releases every continuation of this node, and their subtrees.
  void releaseChoices();

  bool foundChoices = false;
  MoveText id;  // the move text that led here, "NULL" until set
  std::uint32_t turn = 0;
  double score = 0.0;
  Move* parent = nullptr;
  std::vector<change_t> changes;
  std::vector<Move*> choices;      // owned
  KingRoles* kingRoles = nullptr;  // owned; only for nodes whose edits placed a king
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
