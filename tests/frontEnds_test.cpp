// Both front ends drive the same game: in the same position and the same second, the UCI
// program's bestmove is the move the xboard program plays.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "frontEnd.h"
#include "game.h"
#include "uciFrontEnd.h"

namespace {

// What the front ends print while it lives goes to `text` instead of standard output.
class CapturedOutput {
 public:
  // The text stream must exist before cout is pointed at its buffer. Members are built in the
  // order of their declaration, so text has to stay declared before saved.
  CapturedOutput() : saved(std::cout.rdbuf(text.rdbuf())) {}
  // The destructor body runs before text is destroyed, so cout is not left holding a buffer that
  // is gone.
  ~CapturedOutput() { std::cout.rdbuf(saved); }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;
  // Empties the buffer as it reads it, so each call returns just what was printed since the call
  // before.
  std::string take() {
    std::string taken = text.str();
    text.str("");
    return taken;
  }

 private:
  std::ostringstream text;
  std::streambuf* saved;
};

struct Position {
  const char* name;
  const char* fen;
  const char* moves;  // played from the FEN, as xboard lines and as UCI's move list
};

void PrintTo(const Position& c, std::ostream* out) { *out << c.name; }

class FrontEnds : public ::testing::TestWithParam<Position> {};

// Both programs get the same fixed clock for forty seconds in a row, so a choice that depends on
// the time is compared over many values. The xboard side plays on the global currentGame, the UCI
// side on a game of its own.
TEST_P(FrontEnds, ChooseTheSameMoveInTheSamePositionAndSecond) {
  const Position& position = GetParam();
  UciFrontEnd uci;
  CapturedOutput output;
  for (std::int64_t second = 1800000000; second < 1800000000 + 40; ++second) {
    SCOPED_TRACE("second " + std::to_string(second));
    currentGame->clock = [second] { return second; };
    ASSERT_TRUE(currentGame->setupFen(position.fen));
    handleInput("force");
    std::istringstream moves(position.moves);
    std::string uciMoves;
    for (std::string move; moves >> move;) {
      handleInput(move);
      uciMoves += " " + move;
    }
    // In force mode the moves must be taken without a word. An answer or an error message here
    // would mean that the two programs no longer hold the same position.
    ASSERT_EQ(output.take(), "");
    handleInput("go");
    const std::string played = output.take();

    uci.game.clock = currentGame->clock;
    uci.handleLine(std::string("position fen ") + position.fen + " moves" + uciMoves);
    uci.handleLine("go");
    const std::string answer = output.take();
    const std::string bestMove = answer.substr(answer.rfind("bestmove ") + 9);
    ASSERT_TRUE(played.starts_with("move ")) << played;
    // Cuts the bare move out of each reply: in "move e2e4\n" the newline is at index 9, and 9 - 5
    // leaves the four characters of the move.
    EXPECT_EQ(played.substr(5, played.find('\n') - 5), bestMove.substr(0, bestMove.find('\n')));
  }
  // The global game outlives this test, so it goes back to the start position with a constant
  // clock.
  currentGame->clock = [] { return std::int64_t{0}; };
  currentGame->resetGame();
}

INSTANTIATE_TEST_SUITE_P(
    Positions, FrontEnds,
    ::testing::Values(Position{"Start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", ""},
                      Position{"AfterAnOpening", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                               "e2e4 e7e5 g1f3 b8c6 f1c4"},
                      Position{"BlackToMoveFromFen",
                               "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1", ""},
                      Position{"EnPassantOnOffer", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", ""},
                      Position{"Promotion", "4k3/1P6/8/8/8/8/6p1/4K2R w - - 0 1", "e1d1"}),
    [](const ::testing::TestParamInfo<Position>& c) { return std::string(c.param.name); });

}  // namespace
