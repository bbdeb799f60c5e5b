/*
 * Sets up positions, lists legal moves and counts move trees through the game's own operations.
 * Legality is found by trying: each candidate is played with Game::move and, if accepted, taken
 * back, so the game passed in is changed during a call and returned to its position after it. The
 * perft walk also compares snapshots around each trial, which turns a wrong restore into a counted
 * fault with the line that led to it.
 */
#include "fen.h"

#include <cctype>
#include <sstream>

#include "board.h"
#include "game.h"
#include "piece.h"

namespace tarnwick::test {

namespace {
// Counts from zero: (4, 0) is "e1". Coordinates off the board give "off" instead of a stray
// character.
std::string squareText(int x, int y) {
  if (!Piece::onBoard(x, y)) return "off";
  return {static_cast<char>('a' + x), static_cast<char>('1' + y)};
}

std::string joined(const std::vector<std::string>& line) {
  if (line.empty()) return "the start";
  std::string text;
  for (const std::string& move : line) text += (text.empty() ? "" : " ") + move;
  return text;
}

class PerftWalk {
 public:
  explicit PerftWalk(Game& g) : game(g) {}

  // Each node keeps its own snapshot and checks it after listing the moves and after each trial.
  // Depth 0 is a leaf and counts 1, so a position without legal moves above that depth adds 0.
  std::uint64_t count(int depth) {
    if (depth == 0) return 1;
    const Snapshot before = takeSnapshot(game);
    PieceList pieces;
    game.getBoard()->getPieces(game.getTurn(), pieces);
    MoveList moves;
    for (Piece* piece : pieces) piece->getMoves(moves);
    if (takeSnapshot(game) != before) fault("listing the moves changed the position");
    std::uint64_t nodes = 0;
    for (const std::string& text : moves) {
      line.push_back(text);
      if (game.move(text)) {
        nodes += count(depth - 1);
        game.moveBack();
        if (takeSnapshot(game) != before) fault("taking back " + text + " did not restore the position");
      } else if (takeSnapshot(game) != before) {
        fault("the refused move " + text + " changed the position");
      }
      // Removed only after the checks, so that a fault's line includes the move that caused it.
      line.pop_back();
    }
    return nodes;
  }

  PerftResult result;

 private:
  void fault(const std::string& what) {
    // Later faults are only counted; the text stays that of the first, as one bad restore can
    // bring on many more.
    if (result.restoreFaults++ == 0) result.firstFault = what + ", in the line " + joined(line);
  }

  Game& game;
  std::vector<std::string> line;
};
}  // namespace

::testing::AssertionResult setUpFen(Game& game, std::string_view fen) {
  std::string fault;
  if (!game.setupFen(fen, &fault, FenPositions::editable)) return ::testing::AssertionFailure() << fault << ": " << fen;
  return ::testing::AssertionSuccess();
}

Snapshot takeSnapshot(const Game& game) {
  Snapshot snapshot;
  const Board& board = *game.getBoard();
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) {
      Piece* piece = board.getPiece(x, y);
      // Both the grid square and the piece's own coordinates are recorded, so a piece that
      // disagrees with the grid shows up in a comparison.
      if (piece != nullptr) snapshot.squares[x * 8 + y] = {piece, piece->getX(), piece->getY(), piece->hasMoved};
    }
  }
  snapshot.enpasantable = game.enpasantable;
  snapshot.kings = {game.getKing(0), game.getKing(1)};
  snapshot.current = game.moveTree->current;
  return snapshot;
}

std::ostream& operator<<(std::ostream& out, const Snapshot& snapshot) {
  auto name = [](Piece* piece) -> std::string {
    if (piece == nullptr) return "none";
    std::ostringstream text;
    // The address tells apart two pieces of the same kind, which the comparison also treats as
    // different.
    text << piece->toShortString() << "@" << static_cast<const void*>(piece);
    return text.str();
  };
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) {
      const SquareState& square = snapshot.squares[x * 8 + y];
      if (square.piece == nullptr) continue;
      out << squareText(x, y) << "=" << name(square.piece) << "(at " << squareText(square.x, square.y)
          << (square.hasMoved ? ", moved" : "") << ") ";
    }
  }
  return out << "en passant " << name(snapshot.enpasantable) << ", kings " << name(snapshot.kings[0]) << " "
             << name(snapshot.kings[1]) << ", node " << static_cast<const void*>(snapshot.current);
}

std::vector<std::string> legalMoves(Game& game) {
  PieceList pieces;
  game.getBoard()->getPieces(game.getTurn(), pieces);
  MoveList candidates;
  for (Piece* piece : pieces) piece->getMoves(candidates);
  std::vector<std::string> legal;
  for (const std::string& text : candidates) {
    if (game.move(text)) {
      legal.push_back(text);
      game.moveBack();
    }
  }
  return legal;
}

std::vector<std::string> legalMovesAfter(const std::vector<std::string>& moves) {
  Game game;
  for (const std::string& move : moves) {
    EXPECT_TRUE(game.move(move)) << move;
    game.commitMove();
  }
  return legalMoves(game);
}

PerftResult perft(Game& game, int depth) {
  PerftWalk walk(game);
  walk.result.nodes = walk.count(depth);
  return walk.result;
}

// `depth` must be at least 1, because the move played here uses up one ply and the walk stops at
// exactly 0. With depth 1 each legal move counts 1. Restore faults found by these walks are not
// reported; perft returns them.
Divide divide(Game& game, int depth) {
  Divide counts;
  for (const std::string& text : legalMoves(game)) {
    PerftWalk walk(game);
    game.move(text);
    counts.emplace_back(text, walk.count(depth - 1));
    game.moveBack();
  }
  return counts;
}

std::string formatDivide(const Divide& counts) {
  std::string text;
  std::uint64_t total = 0;
  for (const auto& [move, nodes] : counts) {
    text += move + ": " + std::to_string(nodes) + "\n";
    total += nodes;
  }
  return text + "\nNodes searched: " + std::to_string(total) + "\n";
}

}  // namespace tarnwick::test
