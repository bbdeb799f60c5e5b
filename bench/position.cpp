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
