// The short cuts of the check test (only the line a moving piece uncovers is looked along, for
// a king known to be safe) must not change a verdict. Two positions where a careless short cut
// would find a way out of stalemate: a pawn taking en passant uncovers a second square, the
// captured pawn's; and a king taken off the board in edit mode is not safe on its square.
#include <gtest/gtest.h>

#include "board.h"
#include "engineProcess.h"
#include "fen.h"
#include "game.h"

using tarnwick::test::runEngine;
using tarnwick::test::setUpFen;

namespace {
using Lines = std::vector<std::string>;

// Taking d5 en passant would open the bishop's diagonal g8-a2 through d5.
constexpr const char* enPassantStalemate = "1r4bk/8/2p5/2Pp4/8/7r/K7/7r w - d6 0 1";

struct EditedStalemate {
  const char* name;
  std::string session;  // xboard lines that end with black's move into stalemate
};

void PrintTo(const EditedStalemate& c, std::ostream* out) { *out << c.name; }

class ShortCuts : public ::testing::TestWithParam<EditedStalemate> {};

// The stalemate is announced, and an engine told to play the stalemated side finds no move.
TEST_P(ShortCuts, FindNoWayOutOfStalemate) {
  const auto result = runEngine(GetParam().session + "go\n");
  EXPECT_TRUE(result.exitedCleanly());
  Lines lines = result.lines();
  ASSERT_FALSE(lines.empty());
  lines.erase(lines.begin());  // the feature line
  EXPECT_EQ(lines, Lines{"1/2-1/2 {Stalemate}"});
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, ShortCuts,
    ::testing::Values(EditedStalemate{"EnPassantOpensADiagonalThroughTheCapturedPawn",
                                      "force\na2a3\nedit\n#\nKa2\nPc5\nc\nPd7\nPc6\nBg8\nRb8\nRh3\nRh1\nKh8\n.\n"
                                      "d7d5\n"},
                      EditedStalemate{"AKingTakenOffTheBoardIsNotSafeOnItsSquare",
                                      "force\na2a3\nedit\n#\nKe1\nxe1\nNg2\nPe3\nPf4\nPh4\nc\nPd3\nPe4\nPf5\nPh5\nKa8\n"
                                      ".\nd3d2\n"}),
    [](const ::testing::TestParamInfo<EditedStalemate>& c) { return std::string(c.param.name); });

TEST(ShortCuts, EnPassantThatExposesTheKingIsNoMoveInTrialsOrTheStalemateSearch) {
  Game game;
  ASSERT_TRUE(setUpFen(game, enPassantStalemate));
  ASSERT_NE(game.enpasantable, nullptr);
  EXPECT_TRUE(game.inStalemate(game.getKing(0)));
  game.playAs = 0;
  EXPECT_EQ(game.chooseMove(), noMove);
  EXPECT_FALSE(game.move("c5d6"));
}

}  // namespace
