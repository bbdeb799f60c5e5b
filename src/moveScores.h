// The scores the engine shows for its moves, as both GUIs' front ends give them: a move's score
// in centipawns from the position after it counted (Game::balance's terms, a pawn 100 and each
// candidate move centipawnsPerCandidate), a mate when the opponent then has no legal move and
// is in check, 0 when it has none and is not. Many moves from one position are counted again
// only where each changes the position (MoveCounter), for the best lines of MultiPV.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game.h"

// The score counts a pawn as 100 and each candidate move as this many centipawns.
inline constexpr int centipawnsPerCandidate = 3;

// A legal move and its score from the engine's side after it.
struct ScoredLine {
  MoveText move;
  long centipawns = 0;  // 0 as well for a move that stalemates
  bool mates = false;
  bool stalemates = false;
  std::uint16_t order = 0;  // the place in candidate order, from 1
};

// Calls visit(code, node) for each legal move of the side to move, in candidate order (the order
// of chooseMove), with the continuation chooseMove has recorded for it: every legal candidate
// is one, and nothing else is.
template <class Visit>
void forEachLegalMove(Game& game, Visit&& visit) {
  MoveCodes candidates;
  const int side = game.getTurn();
  for (const auto& file : game.getBoard()->pieces) {
    for (Piece* piece : file) {
      if (piece != nullptr && piece->getColor() == side) piece->listMoves(candidates);
    }
  }
  // The continuations of a node that chooseMove met first are in candidate order: each is
  // usually found where the last one left off.
  const auto& recorded = game.moveTree->current->choices;
  std::size_t next = 0;
  for (const MoveCode& code : candidates) {
    const MoveText text = textOf(code);
    Move* found = nullptr;
    if (next < recorded.size() && recorded[next]->id == text) {
      found = recorded[next++];
    } else {
      for (std::size_t i = 0; i < recorded.size() && found == nullptr; ++i) {
        if (recorded[i]->id == text) found = recorded[i];
      }
    }
    if (found != nullptr) visit(*found);
  }
}

// The line of `move`, a legal move of the side to move, played and taken back, its position
// counted whole; `side` is the engine's.
[[nodiscard]] ScoredLine scoreAfter(Game& game, const std::string& move, int side);
// The `wanted` best lines of the legal moves (of those in `allowed`, unless it is empty), best
// first, equal scores in candidate order, once chooseMove has recorded the legal moves; the
// position is as it was when it returns.
[[nodiscard]] std::vector<ScoredLine> scoreLegalMoves(Game& game, const std::vector<std::string>& allowed,
                                                      std::size_t wanted, int side);
