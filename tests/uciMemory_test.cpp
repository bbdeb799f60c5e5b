// The UCI program's memory is bounded by the longest game, not by the number of games: a GUI
// need never send "ucinewgame"; nor by how far the input runs ahead. Measured on the build
// without sanitizers, which would keep released memory in quarantine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engineProcess.h"
#include "fen.h"
#include "game.h"

using tarnwick::test::legalMoves;
using tarnwick::test::occurrences;
using tarnwick::test::peakResidentKb;
using tarnwick::test::plainUciEngineBinary;
using namespace std::chrono_literals;

namespace {
// Games from the start position as a GUI plays them against the engine: the whole game and a
// "go" before every ply, the moves picked among the legal ones by a fixed pseudo-random
// sequence, so that the first games of a longer session are those of a shorter one. With an
// `opening`, every game begins with it, played by the GUI: the engine is first asked after it,
// so that a new game shares that move with the line the engine keeps.
std::string session(int games, int plies, const std::string& opening = "") {
  std::uint64_t state = 20261220;
  std::string input;
  for (int g = 0; g < games; ++g) {
    Game game;
    std::string line = "position startpos moves";
    if (!opening.empty()) {
      game.move(opening);
      game.commitMove();
      line += " " + opening;
    }
    for (int ply = opening.empty() ? 0 : 1; ply < plies; ++ply) {
      input += line + "\ngo\n";
      const std::vector<std::string> legal = legalMoves(game);
      if (legal.empty()) break;
      state = state * 6364136223846793005u + 1442695040888963407u;
      const std::string& move = legal[(state >> 33) % legal.size()];
      game.move(move);
      game.commitMove();
      line += " " + move;
    }
  }
  return input + "quit\n";
}
}  // namespace

TEST(UciMemory, ThreeHundredGamesWithoutUcinewgameEndNearWhereTheThirtiethEnded) {
  const long afterThirty = peakResidentKb(plainUciEngineBinary(), session(30, 100));
  const long afterThreeHundred = peakResidentKb(plainUciEngineBinary(), session(300, 100));
  RecordProperty("peak_kb_30_games", std::to_string(afterThirty));
  RecordProperty("peak_kb_300_games", std::to_string(afterThreeHundred));
  EXPECT_LE(afterThreeHundred - afterThirty, 4096) << afterThirty << " kB after 30 games";
}

// Games that share 1.e4 and part at move 2 keep the engine's line from its start: what the tree
// recorded beyond the moves the GUI has left is released as each new move is played.
TEST(UciMemory, ThreeHundredGamesSharingTheFirstMoveEndNearWhereTheThirtiethEnded) {
  const long afterThirty = peakResidentKb(plainUciEngineBinary(), session(30, 100, "e2e4"));
  const long afterThreeHundred = peakResidentKb(plainUciEngineBinary(), session(300, 100, "e2e4"));
  RecordProperty("peak_kb_30_games", std::to_string(afterThirty));
  RecordProperty("peak_kb_300_games", std::to_string(afterThreeHundred));
  EXPECT_LE(afterThreeHundred - afterThirty, 4096) << afterThirty << " kB after 30 games";
}

// With a timing option a thread of its own reads the input, and keeps only a little of it ahead
// of the engine: memory stays where the plain engine's stays however far the input runs ahead,
// while a slow start reads nothing for a second or a reply is held, and no line is lost.
TEST(UciMemory, InputReadAheadUnderATimingOptionStaysBounded) {
  constexpr int lines = 200;
  // Each line of a megabyte is an unknown token, which an info string quotes in part.
  std::string input = "position startpos moves e2e4\ngo\n";
  const std::string megabyteLine = std::string(1 << 20, 'x') + "\n";
  for (int k = 0; k < lines; ++k) input += megabyteLine;
  input += "isready\nquit\n";
  const long plain = peakResidentKb(plainUciEngineBinary(), input);
  ASSERT_GT(plain, 0);
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--think", "1"}, {"--fault", "slowstart=1000"}}) {
    SCOPED_TRACE(options[0] + " " + options[1]);
    std::string out;
    const long timed = peakResidentKb(plainUciEngineBinary(), input, options, &out);
    EXPECT_LE(timed, plain + 24 * 1024) << "peak resident memory: " << plain << " kB without the option";
    EXPECT_EQ(occurrences(out, "info string skipped unknown token: "), std::size_t{lines});
    EXPECT_TRUE(out.ends_with("readyok\n")) << out.substr(out.size() - std::min<std::size_t>(out.size(), 200));
  }
}
