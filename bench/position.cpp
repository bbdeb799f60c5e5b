#include "position.h"

#include <iostream>
#include <sstream>

#include "frontEnd.h"

namespace bench {

void setUp(Game& game, const std::string& fen) {
  std::istringstream fields(fen);
  std::string placement, side, castling;
  fields >> placement >> side >> castling;
  game.clear();
  int rank = 7;
  int file = 0;
  for (char c : placement) {
    if (c == '/') {
      --rank;
      file = 0;
    } else if (c >= '1' && c <= '8') {
      file += c - '0';
    } else {
      const int color = (c >= 'a' && c <= 'z') ? 1 : 0;
      const std::string square{static_cast<char>('a' + file), static_cast<char>('1' + rank)};
      game.modSquare(std::string(1, c) + square, color);
      ++file;
    }
  }
  // Castling rights the field does not name are gone: the king or rook counts as moved.
  auto clearRight = [&](int x, int y, char right) {
    Piece* piece = game.getBoard()->getPiece(x, y);
    if (piece != nullptr && castling.find(right) == std::string::npos) piece->hasMoved = true;
  };
  clearRight(7, 0, 'K');
  clearRight(0, 0, 'Q');
  clearRight(7, 7, 'k');
  clearRight(0, 7, 'q');
  if (castling.find_first_of("KQ") == std::string::npos) clearRight(4, 0, 'K');
  if (castling.find_first_of("kq") == std::string::npos) clearRight(4, 7, 'k');
  game.commitMove();
}

std::unique_ptr<Game> freshGame(const std::string& fen) {
  auto game = std::make_unique<Game>();
  game->clock = [] { return std::int64_t{0}; };
  setUp(*game, fen);
  return game;
}

long perft(Game& game, int depth) {
  PieceList pieces;
  game.getBoard()->getPieces(game.getTurn(), pieces);
  MoveList moves;
  for (Piece* piece : pieces) piece->getMoves(moves);
  long leaves = 0;
  for (const std::string& text : moves) {
    if (!game.move(text)) continue;
    leaves += depth <= 1 ? 1 : perft(game, depth - 1);
    game.moveBack();
  }
  return leaves;
}

DispatchedGame::DispatchedGame()
    : played(std::make_unique<Game>()), global(currentGame), out(std::cout.rdbuf(sink.rdbuf())) {
  played->clock = [this] { return calls++; };
  currentGame = played.get();
}

DispatchedGame::~DispatchedGame() {
  std::cout.rdbuf(out);
  currentGame = global;
}

int DispatchedGame::playGo(int plies) {
  int moves = 0;
  for (; moves < plies && played->playAs != -1; ++moves) handleInput("go");
  return moves;
}

}  // namespace bench
