/*
 * Sets up games for the benchmarks and plays them in two ways: perft walks a move tree by calling
 * Game directly, while DispatchedGame sends text commands through handleInput. The second way
 * borrows two globals, currentGame and the buffer of std::cout: the constructor swaps both and the
 * destructor puts them back. Objects whose lives overlap must therefore be destroyed in reverse
 * order of creation.
 */
#include "position.h"

#include <cstdlib>
#include <iostream>
#include <sstream>

#include "frontEnd.h"

namespace bench {

std::unique_ptr<Game> freshGame(const std::string& fen) {
  auto game = std::make_unique<Game>();
  game->clock = [] { return std::int64_t{0}; };
  game->announceResult = announceResult;
  if (!game->setupFen(fen)) std::abort();
  return game;
}

long perft(Game& game, int depth) {
#ifdef TARNWICK_MOVES_AS_TEXTS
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
#else
  // The candidates as chooseMove lists them, the pieces in board order, each played by its text.
  const int turn = game.getTurn();
  MoveCodes moves;
  for (const auto& file : game.getBoard()->pieces) {
    for (Piece* piece : file) {
      if (piece != nullptr && piece->getColor() == turn) piece->listMoves(moves);
    }
  }
  long leaves = 0;
  for (const MoveCode& code : moves) {
    // Codes 4, 1, 4, 3 give "e2e4"; the fifth character is passed on only for a promotion.
    const char text[5] = {static_cast<char>('a' + code.fromX), static_cast<char>('1' + code.fromY),
                          static_cast<char>('a' + code.toX), static_cast<char>('1' + code.toY), code.promotion};
    if (!game.move(std::string_view(text, code.promotion != 0 ? 5 : 4))) continue;
    // The last ply is counted without recursing, so depth 0 gives the same count as depth 1.
    leaves += depth <= 1 ? 1 : perft(game, depth - 1);
    game.moveBack();
  }
  return leaves;
#endif
}

DispatchedGame::DispatchedGame()
    : played(std::make_unique<Game>()), global(currentGame), out(std::cout.rdbuf(sink.rdbuf())) {
  played->clock = [this] { return calls++; };
  played->announceResult = announceResult;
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
