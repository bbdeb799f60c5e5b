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
        PerftCase{"PromotionByCapture", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -", {44, 1486, 62379}},
        PerftCase{
            "Middlegame", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -", {46, 2079, 89890}}),
    perftCaseName);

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
