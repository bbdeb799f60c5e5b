// The engine's trials of its candidates, and the stalemate search, take short cuts in the check
// test. On random edited positions (kings missing, doubled or in check included) they must
// judge every move exactly as move entry and the piece's own check test do.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "board.h"
#include "game.h"

namespace {

using Texts = std::vector<std::string>;

// A random edit session from a seed: a cleared board and a dozen piece lines of either colour.
void setUpRandom(Game& game, unsigned seed) {
  std::mt19937 random(seed);
  game.clear();
  const std::string letters = "PNBRQKKx";
  const int pieces = 4 + static_cast<int>(random() % 14);
  for (int i = 0; i < pieces; ++i) {
    std::string line{letters[random() % letters.size()], static_cast<char>('a' + random() % 8),
                     static_cast<char>('1' + random() % 8)};
    ASSERT_TRUE(game.modSquare(line, static_cast<int>(random() % 2)));
  }
}

Texts candidatesOf(Game& game, int color) {
  PieceList pieces;
  game.getBoard()->getPieces(color, pieces);
  Texts texts;
  for (Piece* piece : pieces) piece->getMoves(texts);
  return texts;
}

// What move entry accepts, one candidate at a time, each taken back at once.
Texts acceptedByMoveEntry(Game& game) {
  Texts accepted;
  for (const std::string& text : candidatesOf(game, game.getTurn())) {
    if (game.move(text)) {
      accepted.push_back(text);
      game.moveBack();
    }
  }
  return accepted;
}

// Stalemate by the definition: not attacked, and every candidate leaves the king attacked.
bool stalemateByDefinition(Game& game, int color) {
  Piece* king = game.getKing(color);
  if (game.inCheck(king)) return false;
  PieceList pieces;
  game.getBoard()->getPieces(color, pieces);
  for (Piece* piece : pieces) {
    Texts texts;
    piece->getMoves(texts);
    for (const std::string& text : texts) {
      const int target = Board::toInts(text) % 100;
      if (!piece->causesCheck(target / 10, target % 10)) return false;
    }
  }
  return true;
}

Texts recordedIds(const Game& game) {
  Texts ids;
  for (const Move* node : game.moveTree->current->choices) ids.emplace_back(node->id.view());
  return ids;
}

}  // namespace

TEST(Trials, JudgeEveryCandidateAsMoveEntryDoesOnRandomEditedPositions) {
  int positionsWithMoves = 0;
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Game chooser;
    Game entered;
    setUpRandom(chooser, seed);
    setUpRandom(entered, seed);
    // Every other position with black to move: a white move first, the same in both games.
    if (seed % 2 == 0) {
      const Texts white = acceptedByMoveEntry(entered);
      if (white.empty()) continue;
      ASSERT_TRUE(entered.move(white.front()));
      ASSERT_TRUE(chooser.move(white.front()));
    }
    const int side = chooser.getTurn();
    EXPECT_EQ(chooser.inStalemate(chooser.getKing(side)), stalemateByDefinition(entered, side));
    const Texts expected = acceptedByMoveEntry(entered);
    positionsWithMoves += expected.empty() ? 0 : 1;
    chooser.playAs = side;
    chooser.clock = [] { return 0; };
    const std::string chosen = chooser.chooseMove();
    EXPECT_EQ(recordedIds(chooser), expected);
    EXPECT_EQ(chosen, expected.empty() ? std::string(noMove) : expected.front());
  }
  EXPECT_GT(positionsWithMoves, 1000);
}

// The evaluation counts each piece's candidates without listing them; the counts must be the
// lengths of the lists, promotions, en passant and castling included.
TEST(Trials, CountMovesCountsWhatListMovesLists) {
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Game game;
    setUpRandom(game, seed);
    // Every other position after a white move, which may leave a pawn to take en passant.
    if (seed % 2 == 0) {
      const Texts white = acceptedByMoveEntry(game);
      if (!white.empty()) {
        ASSERT_TRUE(game.move(white.back()));
      }
    }
    for (const auto& file : game.getBoard()->pieces) {
      for (Piece* piece : file) {
        if (piece == nullptr) continue;
        MoveCodes listed;
        piece->listMoves(listed);
        EXPECT_EQ(piece->countMoves(), listed.size()) << piece->toString();
      }
    }
  }
}
