// The UCI program's memory is bounded by the longest game, not by the number of games: a GUI
// need never send "ucinewgame". Measured on the build without sanitizers, which would keep
// released memory in quarantine.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engineProcess.h"
#include "fen.h"
#include "game.h"

using tarnwick::test::legalMoves;
using tarnwick::test::plainUciEngineBinary;
using tarnwick::test::runEngine;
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

long peakResidentKb(const std::string& input) {
  const auto result = runEngine(input, 300s, "/usr/bin/time", {"-v", plainUciEngineBinary()});
  EXPECT_TRUE(result.exitedCleanly()) << result.err;
  const std::string label = "Maximum resident set size (kbytes): ";
  const std::size_t at = result.err.find(label);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no peak figure:\n" << result.err;
    return -1;
  }
  return std::stol(result.err.substr(at + label.size()));
}
}  // namespace

TEST(UciMemory, ThreeHundredGamesWithoutUcinewgameEndNearWhereTheThirtiethEnded) {
  const long afterThirty = peakResidentKb(session(30, 100));
  const long afterThreeHundred = peakResidentKb(session(300, 100));
  RecordProperty("peak_kb_30_games", std::to_string(afterThirty));
  RecordProperty("peak_kb_300_games", std::to_string(afterThreeHundred));
  EXPECT_LE(afterThreeHundred - afterThirty, 4096) << afterThirty << " kB after 30 games";
}

// Games that share 1.e4 and part at move 2 keep the engine's line from its start: what the tree
// recorded beyond the moves the GUI has left is released as each new move is played.
TEST(UciMemory, ThreeHundredGamesSharingTheFirstMoveEndNearWhereTheThirtiethEnded) {
  const long afterThirty = peakResidentKb(session(30, 100, "e2e4"));
  const long afterThreeHundred = peakResidentKb(session(300, 100, "e2e4"));
  RecordProperty("peak_kb_30_games", std::to_string(afterThirty));
  RecordProperty("peak_kb_300_games", std::to_string(afterThreeHundred));
  EXPECT_LE(afterThreeHundred - afterThirty, 4096) << afterThirty << " kB after 30 games";
}
