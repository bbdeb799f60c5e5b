// Positions for the benchmarks: a game set up from the board and castling fields of a FEN.
#pragma once

#include <memory>
#include <string>

#include "game.h"

namespace bench {

// Empties the board of `game` with Game::clear and places the pieces of `fen` with
// Game::modSquare, white to move. A king or rook on its home square keeps its castling right
// only when the castling field names it; there is no en-passant pawn.
void setUp(Game& game, const std::string& fen);

// A fresh game, with its clock fixed so that its choices do not depend on the time.
std::unique_ptr<Game> freshGame(const std::string& fen);

inline constexpr const char* startPosition = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
inline constexpr const char* kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";

// Counts the leaves of the legal-move tree `depth` plies deep from the current position through
// the engine's own operations: getPieces and getMoves for the side to move, Game::move with each
// text, moveBack.
long perft(Game& game, int depth);

}  // namespace bench
