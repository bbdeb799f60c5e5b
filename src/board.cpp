#include "board.h"

#include <iostream>
#include <memory>

#include "game.h"
#include "piece.h"

Board::Board(Game* g) : gm(g) { clearBoard(); }

void Board::clearBoard() {
  for (auto& file : pieces) {
    for (Piece*& square : file) square = nullptr;
  }
}

void Board::placePiece(Piece* piece, int x, int y) {
  removePiece(x, y);
  pieces[x][y] = piece;
  if (piece != nullptr) piece->setLocation(x, y);
}

void Board::removePiece(int /*x*/, int /*y*/) {
  // The game keeps every piece alive until it is reset: change records may still name this one.
}

void Board::getPieces(int color, PieceList& found) const {
  // Room for a whole side at once rather than growing piece by piece.
  if (found.capacity() - found.size() < 16) found.reserve(found.size() + 16);
  for (const auto& file : pieces) {
    for (Piece* piece : file) {
      if (piece != nullptr && piece->getColor() == color) found.push_back(piece);
    }
  }
}

void Board::printBoard() const {
  for (int y = 7; y >= 0; --y) {
    std::cout << (y + 1) << "  ";
    for (int x = 0; x < 8; ++x) {
      Piece* piece = pieces[x][y];
      if (piece != nullptr) {
        std::cout << piece->toShortString();
      } else {
        std::cout << ((x + y) % 2 == 0 ? '#' : '.');
      }
      std::cout << ' ';
    }
    std::cout << std::endl;
  }
  std::cout << std::endl << "   a b c d e f g h" << std::endl;
}

namespace {
std::unique_ptr<Piece> promotedPiece(char newPiece, int color, Game* game) {
  switch (newPiece) {
    case 'B':
    case 'b':
      return std::make_unique<Bishop>(color, game);
    case 'N':
    case 'n':
      return std::make_unique<Knight>(color, game);
    case 'R':
    case 'r': {
      auto rook = std::make_unique<Rook>(color, game);
      rook->hasMoved = true;  // a promoted rook can never castle
      return rook;
    }
    default:
      return std::make_unique<Queen>(color, game);
  }
}
}  // namespace

bool Board::promotePawn(char newPiece, Piece* mover) {
  for (int row : {0, 7}) {
    for (int file = 0; file < 8; ++file) {
      Piece* pawn = pieces[file][row];
      if (pawn == nullptr || !pawn->isPawn()) continue;
      const int square = file * 10 + row;
      Piece* replacement = gm->adopt(promotedPiece(newPiece, pawn->getColor(), gm));
      // The pawn that has just moved here is brought back by its own move record; a pawn that
      // already stood here is recorded as taken off the square, so that it comes back too.
      if (pawn == mover) {
        gm->addChange({pawn, -11, square, false, false, false});
      } else {
        gm->addChange({pawn, square, square, true, false, false});
      }
      pieces[file][row] = replacement;
      replacement->setLocation(file, row);
      gm->addChange({replacement, -11, square, false, false, false});
    }
  }
  return false;
}

bool Board::pawnOnLastRanks() const {
  for (const auto& file : pieces) {
    if ((file[0] != nullptr && file[0]->isPawn()) || (file[7] != nullptr && file[7]->isPawn())) return true;
  }
  return false;
}

int Board::toInts(std::string str) {
  if (str.size() < 2) return -1;
  const int from = squareIndex(str[0], str[1]);
  if (from < 0 || str.size() < 4) return from;
  const int to = squareIndex(str[2], str[3]);
  return to < 0 ? -1 : from * 100 + to;
}

std::string Board::toStr(int mov) {
  if (mov < 0 || mov > 7777) return noMove;
  const int digits[4] = {mov / 1000, mov / 100 % 10, mov / 10 % 10, mov % 10};
  for (int digit : digits) {
    if (digit > 7) return noMove;
  }
  return {static_cast<char>('a' + digits[0]), static_cast<char>('1' + digits[1]), static_cast<char>('a' + digits[2]),
          static_cast<char>('1' + digits[3])};
}

bool Board::moveFormat(std::string str) {
  if (toInts(str) == -1) return false;
  if (str.size() == 4) return true;
  if (str.size() != 5) return false;
  const char letter = str[4];
  return letter == 'b' || letter == 'n' || letter == 'r' || letter == 'q';
}
