// The 8x8 board and the engine's notation for squares and moves.
#pragma once

#include <string>
#include <vector>

class Piece;
class Game;

using PieceList = std::vector<Piece*>;

// Square index: x*10 + y (x the file 0..7 = a..h, y the rank 0..7 = 1..8).
// Move code: from*100 + to. No-move marker: a text beginning with "...---...".
inline constexpr const char* noMove = "...---...";

class Board {
 public:
  explicit Board(Game* g);
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  void clearBoard();
  // Puts `piece` (or nothing) on (x, y) and sets its location.
  void placePiece(Piece* piece, int x, int y);
  // The game owns every piece, so the occupant of (x, y) is handed back to it, not destroyed.
  void removePiece(int x, int y);
  [[nodiscard]] Piece* getPiece(int x, int y) const { return pieces[x][y]; }
  void clearSpace(int x, int y) { pieces[x][y] = nullptr; }
  // The first piece met stepping from (x, y) by (stepX, stepY), (x, y) itself not counted, or
  // null when the line runs off the board first.
  [[nodiscard]] Piece* firstAlong(int x, int y, int stepX, int stepY) const {
    for (x += stepX, y += stepY; x >= 0 && x <= 7 && y >= 0 && y <= 7; x += stepX, y += stepY) {
      if (pieces[x][y] != nullptr) return pieces[x][y];
    }
    return nullptr;
  }
  // Appends every piece of `color`, file a to h and within a file rank 1 to 8.
  void getPieces(int color, PieceList& found) const;
  void printBoard() const;
  // Replaces every pawn on rank 1 or 8 by the piece `newPiece` names (queen by default) and
  // records it. `mover` is the pawn whose move this is; any other pawn found there is recorded
  // as taken off its square, so that taking the move back restores it.
  bool promotePawn(char newPiece, Piece* mover = nullptr);
  // Does a pawn stand on rank 1 or 8, so that promotePawn would find it?
  [[nodiscard]] bool pawnOnLastRanks() const;

  [[nodiscard]] static int toInts(std::string str);
  // The square index of a file letter and a rank digit, or -1 when they name no square.
  [[nodiscard]] static int squareIndex(char file, char rank) {
    if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return -1;
    return (file - 'a') * 10 + (rank - '1');
  }
  [[nodiscard]] static std::string toStr(int mov);
  [[nodiscard]] static bool moveFormat(std::string str);

  Piece* pieces[8][8] = {};
  Game* gm;
};
