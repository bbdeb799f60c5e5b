// Perft: the number of move sequences of each length from standard positions, counted with the
// engine's own move lists, move entry and take-back. Each position is counted depth by depth on
// one game, so every shallower ply is replayed from the nodes the previous count recorded, and
// every return from a move is checked to restore the whole board.
#include <gtest/gtest.h>

#include "fen.h"
#include "game.h"

namespace {
using tarnwick::test::divide;
using tarnwick::test::formatDivide;
using tarnwick::test::perft;
using tarnwick::test::setUpFen;
using tarnwick::test::takeSnapshot;

struct PerftCase {
  const char* name;
  const char* fen;
  std::vector<std::uint64_t> counts;  // depth 1, 2, ...
};

void PrintTo(const PerftCase& c, std::ostream* out) { *out << c.name; }

std::string perftCaseName(const ::testing::TestParamInfo<PerftCase>& position) { return position.param.name; }

class Perft : public ::testing::TestWithParam<PerftCase> {};

TEST_P(Perft, CountsEveryDepthAndRestoresTheBoardAtEveryReturn) {
  const PerftCase& position = GetParam();
  Game game;
  ASSERT_TRUE(setUpFen(game, position.fen));
  const auto start = takeSnapshot(game);
  for (int depth = 1; depth <= static_cast<int>(position.counts.size()); ++depth) {
    const auto result = perft(game, depth);
    EXPECT_EQ(result.nodes, position.counts[depth - 1]) << "depth " << depth << "; per first move:\n"
                                                        << formatDivide(divide(game, depth));
    EXPECT_EQ(result.restoreFaults, 0u) << "depth " << depth << ": " << result.firstFault;
    ASSERT_EQ(takeSnapshot(game), start);
  }
}

INSTANTIATE_TEST_SUITE_P(
    StandardPositions, Perft,
    ::testing::Values(
        PerftCase{"Start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", {20, 400, 8902, 197281}},
        PerftCase{
            "CastlingAndPins", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", {48, 2039, 97862}},
        PerftCase{"RookEndgameEnPassant", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", {14, 191, 2812, 43238}},
        PerftCase{"PromotionsInCheck", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -", {6, 264, 9467}},
        PerftCase{"PromotionsInCheckBlackToMove",
                  "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
                  {6, 264, 9467}},
        PerftCase{"PromotionByCapture", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -", {44, 1486, 62379}},
        PerftCase{
            "Middlegame", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -", {46, 2079, 89890}}),
    perftCaseName);

// A position set up from FEN, en-passant square and black to move included, counts as the same
// position reached by its moves does.
TEST(PerftFromFen, CountsAsThePositionReachedByItsMoves) {
  struct Reached {
    const char* fen;
    std::vector<const char*> moves;  // from the start position
  };
  const Reached cases[] = {
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", {"e2e4", "d7d5", "e4e5", "f7f5"}},
      {"rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 3", {"g1f3", "e7e5", "f3g1", "e5e4", "d2d4"}},
      {"rnbqkbnr/pppppppp/8/8/8/7N/PPPPPPPP/RNBQKB1R b KQkq - 1 1", {"g1h3"}}};
  for (const Reached& c : cases) {
    SCOPED_TRACE(c.fen);
    Game fromFen;
    ASSERT_TRUE(fromFen.setupFen(c.fen));
    Game played;
    for (const char* move : c.moves) ASSERT_TRUE(played.move(move)) << move;
    EXPECT_EQ(perft(fromFen, 3).nodes, perft(played, 3).nodes);
    EXPECT_FALSE(fromFen.moveBack()) << "the set-up position is the start of its game";
  }
}

// The divide lists the legal first moves in the engine's order (pieces file by file, each
// piece's own list order) with the count below each.
TEST(PerftDivide, ListsTheStartPositionMovesInTheEnginesOrder) {
  Game game;
  const tarnwick::test::Divide expected = {{"a2a3", 380}, {"a2a4", 420}, {"b1a3", 400}, {"b1c3", 440}, {"b2b3", 420},
                                           {"b2b4", 421}, {"c2c3", 420}, {"c2c4", 441}, {"d2d3", 539}, {"d2d4", 560},
                                           {"e2e3", 599}, {"e2e4", 600}, {"f2f3", 380}, {"f2f4", 401}, {"g1f3", 440},
                                           {"g1h3", 400}, {"g2g3", 420}, {"g2g4", 421}, {"h2h3", 380}, {"h2h4", 420}};
  EXPECT_EQ(divide(game, 3), expected);
}
}  // namespace
