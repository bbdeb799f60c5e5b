// The random mover (--random, --seed) through the real binaries: every kind of ending in a
// match of two random movers, games that replay from their seeds, a uniform draw, the seed said
// before the first move.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engineProcess.h"
#include "match.h"

using tarnwick::test::Ending;
using tarnwick::test::endingName;
using tarnwick::test::engineBinary;
using tarnwick::test::GameRecord;
using tarnwick::test::playGame;
using tarnwick::test::runEngine;
using tarnwick::test::uciEngineBinary;
using tarnwick::test::uciPlayer;
using tarnwick::test::xboardPlayer;

namespace {

using Moves = std::vector<std::string>;

// The endings of `games` games between two random movers of the given seeds, each engine kept
// running from game to game as a manager keeps it, at 2+0.02.
std::map<Ending, int> matchEndings(const std::string& binary, const std::string& whiteSeed,
                                   const std::string& blackSeed, int games) {
  const auto white = uciPlayer(binary, {"--seed", whiteSeed});
  const auto black = uciPlayer(binary, {"--seed", blackSeed});
  std::map<Ending, int> endings;
  for (int game = 0; game < games; ++game) ++endings[playGame(*white, *black).ending];
  return endings;
}

std::string shown(const std::map<Ending, int>& endings) {
  std::string text;
  for (const auto& [ending, count] : endings)
    text += std::string(endingName(ending)) + " " + std::to_string(count) + "; ";
  return text;
}

// Two random movers meet every kind of ending; repetition, which two engines choosing by the
// same clock second fall into, is rare. Other seeds give other games in the same proportions
// (seeds 1 and 2: 32 mates, 4 repetitions, 10 stalemates, 44 fifty-move draws, 31 bare kings).
// TARNWICK_MATCH_SEEDS="W B" plays other seeds, for a look at the spread.
TEST(RandomMover, TwoHundredGamesEndInEveryWay) {
  const char* const seeds = std::getenv("TARNWICK_MATCH_SEEDS");
  const std::string pair = seeds != nullptr ? seeds : "1 2";
  const std::string whiteSeed = pair.substr(0, pair.find(' '));
  const std::string blackSeed = pair.substr(pair.find(' ') + 1);
  const auto endings = matchEndings(uciEngineBinary(), whiteSeed, blackSeed, 200);
  const auto count = [&](Ending ending) { return endings.contains(ending) ? endings.at(ending) : 0; };
  EXPECT_LE(count(Ending::threefoldRepetition), 20) << shown(endings);
  EXPECT_GE(count(Ending::whiteMates) + count(Ending::blackMates), 10) << shown(endings);
  EXPECT_GE(count(Ending::stalemate), 1) << shown(endings);
  EXPECT_GE(count(Ending::fiftyMoves), 1) << shown(endings);
  EXPECT_GE(count(Ending::bareKings), 1) << shown(endings);
  EXPECT_EQ(count(Ending::illegalMove) + count(Ending::plyLimit), 0) << shown(endings);
  std::cout << "endings of 200 games, seeds " << pair << ": " << shown(endings) << "\n";
}

TEST(RandomMover, AGameBetweenTwoSeededEnginesReplaysByteForByte) {
  // The frozen clock freezes the times the info lines report, so that every byte can replay.
  const auto play = [](const std::string& binary, bool uci, const std::string& whiteSeed,
                       const std::string& blackSeed) {
    const auto make = [&](const std::string& seed) {
      const std::vector<std::string> args = {"--seed", seed, "--frozen-clock", "1767225600"};
      return uci ? uciPlayer(binary, args) : xboardPlayer(binary, args);
    };
    const auto white = make(whiteSeed);
    const auto black = make(blackSeed);
    const GameRecord game = playGame(*white, *black);
    return std::make_pair(game.moves, white->transcript() + "\n--\n" + black->transcript());
  };
  for (const bool uci : {true, false}) {
    const std::string binary = uci ? uciEngineBinary() : engineBinary();
    const auto first = play(binary, uci, "7", "8");
    const auto again = play(binary, uci, "7", "8");
    EXPECT_GT(first.first.size(), 10U) << binary;
    EXPECT_EQ(first.second, again.second) << binary;
    const auto other = play(binary, uci, "9", "8");
    EXPECT_NE(first.first, other.first) << binary;
    // Seeds are whole 64-bit numbers: the largest plays as well.
    const auto largest = play(binary, uci, "18446744073709551615", "0");
    EXPECT_NE(first.first, largest.first) << binary;
  }
}

// Every bestmove of a run.
Moves bestMoves(const std::string& out) {
  Moves moves;
  std::size_t start = 0;
  while ((start = out.find("bestmove ", start)) != std::string::npos) {
    const std::size_t end = out.find_first_of(" \n", start + 9);
    moves.push_back(out.substr(start + 9, end - start - 9));
    start = end;
  }
  return moves;
}

TEST(RandomMover, DrawsUniformlyAmongTheLegalMoves) {
  // 2,000 draws among the twenty moves of the start: each about 100 times (a binomial's standard
  // deviation is about 10; the bounds are five of them off).
  std::string dialogue = "position startpos\n";
  for (int i = 0; i < 2000; ++i) dialogue += "go\n";
  const auto run = runEngine(dialogue + "quit\n", std::chrono::seconds(120), uciEngineBinary(), {"--seed", "2027"});
  std::map<std::string, int> counts;
  for (const std::string& move : bestMoves(run.out)) ++counts[move];
  EXPECT_EQ(counts.size(), 20U);
  for (const auto& [move, count] : counts) {
    EXPECT_GE(count, 50) << move;
    EXPECT_LE(count, 150) << move;
  }
}

TEST(RandomMover, TheSameSeedGivesTheSameMovesOnEveryMachine) {
  // The generator (std::mt19937_64) and the draw from its raw output are fully specified, so
  // these moves are the same under every standard library, on Windows and in the browser.
  const std::string dialogue =
      "position startpos\ngo\nposition startpos moves e2e4\ngo\nposition startpos moves e2e4 e7e5\ngo\n"
      "ucinewgame\nposition startpos\ngo\nquit\n";
  const auto run = runEngine(dialogue, std::chrono::seconds(60), uciEngineBinary(), {"--seed", "42"});
  EXPECT_EQ(bestMoves(run.out), (Moves{"b2b3", "b7b5", "f1b5", "e2e4"})) << run.out;
}

TEST(RandomMover, TheSequenceRunsOnAcrossGames) {
  std::string dialogue;
  for (int game = 0; game < 6; ++game) dialogue += "ucinewgame\nposition startpos\ngo\n";
  const auto moves =
      bestMoves(runEngine(dialogue + "quit\n", std::chrono::seconds(60), uciEngineBinary(), {"--seed", "5"}).out);
  ASSERT_EQ(moves.size(), 6U);
  EXPECT_GT(std::set<std::string>(moves.begin(), moves.end()).size(), 1U);
}

TEST(RandomMover, RandomAloneSaysItsSeedBeforeItsFirstMoveAndTheSeedReplaysTheGame) {
  struct Case {
    std::string binary;
    std::string dialogue;
    std::string seedLine;  // the line's start
    std::string moveLine;  // the start of a move's line
  };
  const std::vector<Case> cases = {
      {uciEngineBinary(),
       "uci\nisready\nposition startpos\ngo\nposition startpos moves e2e4 e7e5\ngo\nucinewgame\nposition startpos\ngo\n"
       "quit\n",
       "info string seed ", "bestmove "},
      {engineBinary(), "new\ne2e4\nd2d4\nnew\ng1f3\nquit\n", "# seed ", "move "},
  };
  for (const Case& c : cases) {
    const auto run = runEngine(c.dialogue, std::chrono::seconds(60), c.binary, {"--random"});
    const std::size_t said = run.out.find(c.seedLine);
    ASSERT_NE(said, std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(c.seedLine, said + 1), std::string::npos) << "said twice:\n" << run.out;
    EXPECT_LT(said, run.out.find(c.moveLine)) << run.out;
    const std::size_t at = said + c.seedLine.size();
    const std::string seed = run.out.substr(at, run.out.find('\n', at) - at);
    // Replayed with that seed, the same moves, and the seed is not said.
    const auto replay = runEngine(c.dialogue, std::chrono::seconds(60), c.binary, {"--seed", seed});
    std::string expected = run.out;
    expected.erase(said, c.seedLine.size() + seed.size() + 1);
    const auto withoutTimes = [](std::string text) {
      // The info lines' times may differ from run to run.
      std::string kept;
      std::size_t start = 0;
      while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, end - start);
        if (const std::size_t time = line.find(" time "); time != std::string::npos) {
          line.erase(time, line.find(" pv ") - time);
        }
        kept += line + "\n";
        start = end + 1;
      }
      return kept;
    };
    EXPECT_EQ(withoutTimes(replay.out), withoutTimes(expected)) << c.binary << " --seed " << seed;
    // Two runs of --random draw different seeds.
    const auto another = runEngine(c.dialogue, std::chrono::seconds(60), c.binary, {"--random"});
    EXPECT_NE(another.out.substr(0, another.out.find(c.moveLine)), run.out.substr(0, run.out.find(c.moveLine)));
  }
}

TEST(RandomMover, WithMultiPvTheBestMoveStaysTheFirstLine) {
  // The lines are ordered by their scores alone: every seed answers as the engine without one.
  const std::string dialogue =
      "setoption name MultiPV value 4\nposition startpos\ngo\nposition startpos moves e2e4 d7d5\ngo\nquit\n";
  const std::vector<std::string> frozen = {"--frozen-clock", "3"};
  const auto plain = runEngine(dialogue, std::chrono::seconds(60), uciEngineBinary(), frozen);
  for (const char* seed : {"1", "2", "3"}) {
    auto args = frozen;
    args.insert(args.end(), {"--seed", seed});
    EXPECT_EQ(runEngine(dialogue, std::chrono::seconds(60), uciEngineBinary(), args).out, plain.out) << seed;
  }
}

}  // namespace
