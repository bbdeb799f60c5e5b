// Positions for the benchmarks: games set up from FEN, and a game played through the dispatcher.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <sstream>
#include <string>

#include "game.h"

namespace bench {

// A fresh game set up from `fen`, with its clock fixed so that its choices do not depend on the
// time; it announces results as the front end does.
std::unique_ptr<Game> freshGame(const std::string& fen);

inline constexpr const char* startPosition = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
inline constexpr const char* kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";

// Counts the leaves of the legal-move tree `depth` plies deep from the current position through
// the engine's own operations: listMoves for each piece of the side to move, Game::move with each
// move's text, moveBack. Built with TARNWICK_MOVES_AS_TEXTS (for an engine without listMoves, as
// bench/previous.sh builds the previous release), getPieces and getMoves list the texts.
long perft(Game& game, int depth);

// A fresh game played through the command dispatcher, as a GUI plays it: while it lives it is
// currentGame, its moves are picked by a clock that counts its calls (so every run plays the
// same game), and what it prints goes to a string instead of standard output.
class DispatchedGame {
 public:
  DispatchedGame();
  ~DispatchedGame();
  DispatchedGame(const DispatchedGame&) = delete;
  DispatchedGame& operator=(const DispatchedGame&) = delete;

  [[nodiscard]] Game& game() { return *played; }
  // Sends "go" until `plies` moves are made or the game ends; returns the plies played.
  int playGo(int plies);

 private:
  std::unique_ptr<Game> played;
  std::int64_t calls = 0;
  Game* const global;
  std::ostringstream sink;
  std::streambuf* const out;
};

}  // namespace bench
