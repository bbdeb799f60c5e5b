// Positions for rule tests and perft: a game set up from FEN, a whole-board snapshot to compare
// positions, and perft with its per-move divide.
#pragma once

#include <gtest/gtest.h>
#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Game;
class Move;
class Piece;

namespace tarnwick::test {

// Sets `game` up from a FEN record with the game's own reader, taking any position edit mode
// can make; fails, naming the fault, when the reader refuses it.
[[nodiscard]] ::testing::AssertionResult setUpFen(Game& game, std::string_view fen);

// What one square shows: its occupant and the occupant's own record of where it stands and
// whether it has moved.
struct SquareState {
  Piece* piece = nullptr;
  int x = -1;
  int y = -1;
  bool hasMoved = false;
  bool operator==(const SquareState&) const = default;
};

// Everything that taking a move back must restore: the grid with each piece's fields, the
// en-passant pawn, the two kings and the move tree's current node.
struct Snapshot {
  std::array<SquareState, 64> squares{};  // index x * 8 + y
  Piece* enpasantable = nullptr;
  std::array<Piece*, 2> kings{};
  Move* current = nullptr;
  bool operator==(const Snapshot&) const = default;
};

[[nodiscard]] Snapshot takeSnapshot(const Game& game);
// A readable form for failure messages: occupied squares with their fields, then the rest.
std::ostream& operator<<(std::ostream& out, const Snapshot& snapshot);

// The side to move's legal moves, in the engine's own order (pieces in board order, each
// piece's candidates in its list order); each is tried with Game::move and taken back.
[[nodiscard]] std::vector<std::string> legalMoves(Game& game);
// The legal moves after `moves` (each expected to be legal) from the start position.
[[nodiscard]] std::vector<std::string> legalMovesAfter(const std::vector<std::string>& moves);

struct PerftResult {
  std::uint64_t nodes = 0;
  // Returns from a move (moveBack, or a refused move) after which the snapshot differed from
  // the one before it, and the line of moves that led to the first of them.
  std::uint64_t restoreFaults = 0;
  std::string firstFault;
};

// Counts the leaf nodes `depth` plies deep using only the engine's operations: getPieces and
// getMoves for the side to move, Game::move with each text, moveBack. The game is back in its
// starting position when it returns.
[[nodiscard]] PerftResult perft(Game& game, int depth);

// The perft count below each legal first move, in the engine's order; for finding a fault by
// comparing with another program's divide ("e2e4: 600" lines, as formatDivide prints them).
using Divide = std::vector<std::pair<std::string, std::uint64_t>>;
[[nodiscard]] Divide divide(Game& game, int depth);
[[nodiscard]] std::string formatDivide(const Divide& counts);

}  // namespace tarnwick::test
