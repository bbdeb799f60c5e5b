// The engine's choice of move by the clock, the evaluation, and the end-of-game tests, in the
// library with a clock the test sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "board.h"
#include "fen.h"
#include "frontEnd.h"
#include "game.h"

using tarnwick::test::setUpFen;
using tarnwick::test::takeSnapshot;

namespace {

using Texts = std::vector<std::string>;

// White's moves from the start in the engine's order: pieces file by file, a1 a2 b1 b2 ...
const Texts whiteFromStart = {"a2a3", "a2a4", "b1a3", "b1c3", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3", "d2d4",
                              "e2e3", "e2e4", "f2f3", "f2f4", "g1f3", "g1h3", "g2g3", "g2g4", "h2h3", "h2h4"};
// Black's after e2e4: a7 before a8, b7 before b8 and so on.
const Texts blackAfterE4 = {"a7a6", "a7a5", "b7b6", "b7b5", "b8a6", "b8c6", "c7c6", "c7c5", "d7d6", "d7d5",
                            "e7e6", "e7e5", "f7f6", "f7f5", "g7g6", "g7g5", "g8f6", "g8h6", "h7h6", "h7h5"};

// White's rook on e2 is pinned to its king by the rook on e8: of its candidates only the ones
// along the e-file are legal, after the king's four steps.
constexpr const char* pinnedRook = "k3r3/8/8/8/8/8/4R3/4K3 w - - 0 1";
const Texts pinnedRookLegal = {"e1d1", "e1d2", "e1f1", "e1f2", "e2e3", "e2e4", "e2e5", "e2e6", "e2e7", "e2e8"};

// White to move and in check from f7; taking the rook with the knight is its only move.
constexpr const char* onlyMoveMates = "3N2rk/5rpp/8/8/8/8/4P1P1/4RKR1 w - - 0 1";

Texts idsOf(const std::vector<Move*>& nodes) {
  Texts ids;
  for (const Move* node : nodes) ids.emplace_back(node->id.view());
  return ids;
}

class Choice : public ::testing::Test {
 protected:
  void SetUp() override {
    game.clock = [this] { return now; };
  }
  void playMoves(const Texts& moves) {
    for (const std::string& text : moves) {
      ASSERT_TRUE(game.move(text)) << text;
      game.commitMove();
    }
  }
  std::size_t continuations() const { return game.moveTree->current->choices.size(); }

  Game game;
  std::int64_t now = 0;
};

TEST_F(Choice, TheClockIndexesTheLegalMovesInCandidateOrder) {
  game.playAs = 0;
  for (std::int64_t second = 0; second < 45; ++second) {
    now = second;
    EXPECT_EQ(game.chooseMove(), whiteFromStart[second % 20]) << "second " << second;
    EXPECT_EQ(game.chooseMove(), whiteFromStart[second % 20]) << "the same second again";
  }
  playMoves({"e2e4"});
  game.playAs = 1;
  for (std::int64_t second = 1'800'000'000; second < 1'800'000'025; ++second) {
    now = second;
    EXPECT_EQ(game.chooseMove(), blackAfterE4[second % 20]) << "second " << second;
  }
}

TEST_F(Choice, TheClockIsTakenAsAnUnsigned32BitNumber) {
  game.playAs = 0;
  struct Case {
    std::int64_t seconds;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {(std::int64_t{1} << 32) + 5, "b2b4"},  // 5 % 20; the full number would give index 1
      {(std::int64_t{1} << 32) - 1, "g1h3"},  // 4294967295 % 20 = 15
      {-1, "g1h3"},                           // the same 32 bits
      {4'000'000'013, "f2f4"},                // above 2^31: index 13, not a negative one
  };
  for (const Case& c : cases) {
    now = c.seconds;
    EXPECT_EQ(game.chooseMove(), c.expected) << "at " << c.seconds;
  }
}

TEST_F(Choice, RefusedCandidatesAreSkippedAndLeaveNoNode) {
  ASSERT_TRUE(setUpFen(game, pinnedRook));
  game.playAs = 0;
  for (std::size_t second = 0; second < 2 * pinnedRookLegal.size(); ++second) {
    now = static_cast<std::int64_t>(second);
    EXPECT_EQ(game.chooseMove(), pinnedRookLegal[second % pinnedRookLegal.size()]) << "second " << second;
  }
  EXPECT_EQ(idsOf(game.moveTree->current->choices), pinnedRookLegal);
}

// After "#" the game's white king is off the board, still naming e1. The rook may not move onto
// e1: the black pawn on f2 would then attack that square. The engine's trials must judge every
// candidate exactly as move entry does.
TEST_F(Choice, TrialsJudgeAMoveOntoAnAbsentKingsSquareAsMoveEntryDoes) {
  auto setUp = [](Game& g) {
    g.clear();
    for (const auto& [line, color] : {std::pair{"ke8", 1}, {"pf2", 1}, {"Re4", 0}})
      ASSERT_TRUE(g.modSquare(line, color));
  };
  setUp(game);
  Game entered;
  setUp(entered);
  Texts candidates;
  PieceList pieces;
  entered.getBoard()->getPieces(0, pieces);
  for (Piece* piece : pieces) piece->getMoves(candidates);
  Texts accepted;
  for (const std::string& text : candidates) {
    if (entered.move(text)) {
      accepted.push_back(text);
      entered.moveBack();
    }
  }
  ASSERT_EQ(std::count(accepted.begin(), accepted.end(), "e4e1"), 0);
  game.playAs = 0;
  (void)game.chooseMove();
  EXPECT_EQ(idsOf(game.moveTree->current->choices), accepted);
  EXPECT_FALSE(game.move("e4e1"));
}

TEST_F(Choice, AnOnlyMoveIsChosenWhateverTheTime) {
  ASSERT_TRUE(setUpFen(game, onlyMoveMates));
  game.playAs = 0;
  for (const std::int64_t second : {0LL, 1LL, 7LL, 1'800'000'001LL, -3LL}) {
    now = second;
    EXPECT_EQ(game.chooseMove(), "d8f7") << "at " << second;
  }
}

TEST_F(Choice, EachLegalCandidateIsRecordedOnceAndThePositionIsKept) {
  game.playAs = 0;
  const auto before = takeSnapshot(game);
  now = 11;
  ASSERT_EQ(game.chooseMove(), "e2e4");
  EXPECT_EQ(takeSnapshot(game), before);
  EXPECT_EQ(game.moveTree->actual, game.moveTree->root);
  EXPECT_EQ(idsOf(game.moveTree->root->choices), whiteFromStart);
  const std::vector<Move*> recorded = game.moveTree->root->choices;
  now = 12;
  ASSERT_EQ(game.chooseMove(), "f2f3");
  EXPECT_EQ(game.moveTree->root->choices, recorded) << "a second choice replays the recorded moves";
  // With several continuations recorded, stepping forward has nothing to choose by.
  EXPECT_FALSE(game.moveForward());
  EXPECT_EQ(game.moveTree->current, game.moveTree->root);
}

TEST_F(Choice, NoMoveWhenTheEngineIsNotToMoveOrHasNoMove) {
  struct Case {
    const char* name;
    const char* fen;
    Texts moves;
    int playAs;
  };
  const std::vector<Case> cases = {
      {"black to play, white to move", nullptr, {}, 1},
      {"force: neither side", nullptr, {}, -1},
      {"force after a move", nullptr, {"e2e4"}, -1},
      {"white checkmated", nullptr, {"f2f3", "e7e5", "g2g4", "d8h4"}, 0},
      {"black stalemated", "7k/5K2/8/6Q1/8/8/8/8 w - - 0 1", {"g5g6"}, 1},
      {"white stalemated", "7k/8/8/8/8/1q6/8/K7 w - - 0 1", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.fen != nullptr) {
      ASSERT_TRUE(setUpFen(game, c.fen));
    } else {
      game.resetGame();
    }
    playMoves(c.moves);
    game.playAs = c.playAs;
    const auto before = takeSnapshot(game);
    const std::size_t recorded = continuations();
    for (const std::int64_t second : {0LL, 1LL, 2LL}) {
      now = second;
      EXPECT_EQ(game.chooseMove(), "...---...");
    }
    EXPECT_EQ(continuations(), recorded) << "no node is added";
    EXPECT_EQ(takeSnapshot(game), before);
  }
}

TEST(Evaluation, BalancesMaterialAndCandidateCounts) {
  struct Case {
    const char* name;
    const char* fen;
    double expected;
  };
  const std::vector<Case> cases = {
      // The kings' values cancel: five candidates for Ke1, three for the cornered black king.
      {"two kings, black's cornered", "k7/8/8/8/8/8/8/4K3 w - - 0 1", 5.0 - 3.0},
      // Candidates are counted without the safety of the target square.
      {"two kings side by side", "8/8/8/8/8/1k6/8/K7 w - - 0 1", 3.0 - 8.0},
      {"the start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0.0},
      // Without black's queen: +9 for white, and black's king gains the step to d8.
      {"black without its queen", "rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 9.0 + 20 - 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Game game;
    ASSERT_TRUE(setUpFen(game, c.fen));
    EXPECT_DOUBLE_EQ(game.evaluateBoard(), c.expected);
  }
}

// endGame reports through the front end, so these run on the one game the front end drives.
class GameEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    editMode = false;
    clock = currentGame->clock;
    currentGame->resetGame();
  }
  void TearDown() override {
    currentGame->clock = clock;
    currentGame->resetGame();
  }
  std::function<std::int64_t()> clock;
};

TEST_F(GameEnd, ReportsMateForEitherKingAndStalemateOnlyForTheSideToMove) {
  struct Case {
    const char* name;
    const char* fen;
    Texts moves;
    std::string output;  // "" when the game goes on
  };
  const std::vector<Case> cases = {
      {"the start", nullptr, {}, ""},
      {"fool's mate", nullptr, {"f2f3", "e7e5", "g2g4", "d8h4"}, "0-1 {Black mates}"},
      {"a check a pawn can block", nullptr, {"e2e4", "f7f6", "d1h5"}, ""},
      {"a check the checker can be taken from", nullptr, {"e2e4", "f7f5", "d1h5", "g7g6", "h5g6"}, ""},
      // Each back rank closed by a rook; each rook's own file blocked by an enemy pawn.
      {"both kings mated", "3R3k/3p2pp/8/8/8/8/PP2P3/K3r3 w - - 0 1", {}, "1-0 {White mates}"},
      {"black stalemated, to move", "7k/5K2/8/6Q1/8/8/8/8 w - - 0 1", {"g5g6"}, "1/2-1/2 {Stalemate}"},
      {"black stalemated, white to move", "7k/5K2/6Q1/8/8/8/8/8 w - - 0 1", {}, ""},
      {"white stalemated, to move", "7k/8/8/8/8/1q6/8/K7 w - - 0 1", {}, "1/2-1/2 {Stalemate}"},
      {"black mated, black to move", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", {"a1a8"}, "1-0 {White mates}"},
  };
  Game& game = *currentGame;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.fen != nullptr) {
      ASSERT_TRUE(setUpFen(game, c.fen));
    } else {
      game.resetGame();
    }
    for (const std::string& text : c.moves) {
      ASSERT_TRUE(game.move(text)) << text;
      game.commitMove();
    }
    game.playAs = game.getTurn();
    const int playAs = game.playAs;
    const auto before = takeSnapshot(game);
    testing::internal::CaptureStdout();
    const bool over = game.endGame();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, c.output.empty() ? "" : c.output + "\n");
    EXPECT_EQ(over, !c.output.empty());
    EXPECT_EQ(game.playAs, c.output.empty() ? playAs : -1) << "a result puts the engine into force mode";
    EXPECT_EQ(takeSnapshot(game), before);
  }
}

TEST_F(GameEnd, CausesCheckTriesTheMoveAndPutsEverythingBack) {
  struct Case {
    const char* name;
    const char* fen;
    int king;  // colour of the king tested
    int code;  // from * 100 + to
    bool check;
  };
  const std::vector<Case> cases = {
      {"e2e3 from the start", nullptr, 0, 4142, false},
      {"the pinned rook steps off the file", pinnedRook, 0, 4131, true},
      {"the pinned rook moves along the file", pinnedRook, 0, 4144, false},
      {"the pinned rook takes the pinner", pinnedRook, 0, 4147, false},
      {"the king steps next to the rook's file", pinnedRook, 0, 4031, false},
      {"the piece moved need not be the king's", pinnedRook, 1, 4131, false},
  };
  Game game;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.fen != nullptr) {
      ASSERT_TRUE(setUpFen(game, c.fen));
    } else {
      game.resetGame();
    }
    const auto before = takeSnapshot(game);
    const std::size_t recorded = game.moveTree->current->choices.size();
    EXPECT_EQ(game.causesCheck(game.getKing(c.king), c.code), c.check);
    EXPECT_EQ(takeSnapshot(game), before);
    EXPECT_EQ(game.moveTree->current->choices.size(), recorded);
  }
}

// Through the front end: after the opponent's move the engine, playing black, has tried and
// recorded every legal reply; in force mode nothing is tried.
TEST_F(GameEnd, TheEnginesReplyRecordsEveryLegalCandidate) {
  currentGame->clock = [] { return std::int64_t{5}; };
  testing::internal::CaptureStdout();
  handleInput("e2e4");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "move b8c6\n");
  Move* afterE4 = currentGame->moveTree->root->choices.front();
  EXPECT_EQ(idsOf(afterE4->choices), blackAfterE4);
  EXPECT_EQ(currentGame->moveTree->actual->id.view(), "b8c6");

  testing::internal::CaptureStdout();
  handleInput("new");
  handleInput("force");
  handleInput("e2e4");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(currentGame->playAs, -1);
  EXPECT_TRUE(currentGame->moveTree->actual->choices.empty());
  EXPECT_EQ(currentGame->moveTree->root->choices.size(), 1U);
}

}  // namespace
