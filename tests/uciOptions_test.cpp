// The UCI options that managers, bots and GUIs set on every engine, as python-chess's configure
// sends them, through the real binary: each declared and taken, a bad value refused in one info
// string with nothing changed, and UCI_ShowWDL's chances beside every score (Move Overhead's
// hold: thinkClock_test).
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engineProcess.h"

using tarnwick::test::runEngine;
using tarnwick::test::uciEngineBinary;

namespace {
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

Lines uci(const std::string& input, const std::vector<std::string>& options = {}) {
  const auto result = runEngine(input, std::chrono::seconds(120), uciEngineBinary(), options);
  EXPECT_TRUE(result.exitedCleanly()) << "status " << result.exitStatus << ", signal " << result.signal;
  EXPECT_EQ(result.err, "");
  return result.lines();
}

std::size_t countStarting(const Lines& lines, std::string_view start) {
  return static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(start); }));
}

// A file name of this test's own in the temporary folder, the file not there yet.
std::string temporaryPath(const std::string& name) {
  const std::string path = ::testing::TempDir() + "tarnwick-options-" + std::to_string(getpid()) + "-" + name;
  std::filesystem::remove(path);
  return path;
}

// What python-chess's configure sends for each option (a button bare, a check as true or false,
// an empty string as "value " with its trailing space), and the option's declared type.
struct Configured {
  std::string line;
  std::string type;  // as the answer to "uci" must declare it
};

TEST(UciOptions, TakesEachOptionAsPythonChessConfiguresIt) {
  const std::string logFile = temporaryPath("configured.log");
  const std::vector<Configured> configured = {
      {"setoption name Threads value 4", "spin default 1 min 1 max 1024"},
      {"setoption name Hash value 33554432", "spin default 16 min 1 max 33554432"},
      {"setoption name Clear Hash", "button"},
      {"setoption name Move Overhead value 30", "spin default 10 min 0 max 5000"},
      {"setoption name SyzygyPath value /some dir/x", "string default <empty>"},
      {"setoption name SyzygyPath value ", "string default <empty>"},
      {"setoption name UCI_ShowWDL value true", "check default false"},
      {"setoption name UCI_AnalyseMode value false", "check default false"},
      {"setoption name UCI_Opponent value none none computer Tarnwick 0.4.0", "string default <empty>"},
      {"setoption name Debug Log File value " + logFile, "string default <empty>"},
  };
  std::string input = "uci\n";
  for (const Configured& option : configured) input += option.line + "\n";
  input += "isready\nposition startpos\ngo\n";
  const Lines lines = uci(input);
  // Declared, as python-chess wants it before it sets an option.
  for (const Configured& option : configured) {
    const std::string name = option.line.substr(15, option.line.find(" value") - 15);
    EXPECT_EQ(countStarting(lines, "option name " + name + " type " + option.type), 1U)
        << name << " in:\n"
        << testing::PrintToString(lines);
  }
  // Taken in silence: after the handshake only readyok and the search's reply.
  const auto uciok = std::find(lines.begin(), lines.end(), "uciok");
  ASSERT_NE(uciok, lines.end());
  ASSERT_EQ(lines.end() - uciok, 4) << testing::PrintToString(lines);
  EXPECT_EQ(uciok[1], "readyok");
  EXPECT_TRUE(uciok[2].starts_with("info depth 1 score cp ")) << uciok[2];
  EXPECT_NE(uciok[2].find(" wdl "), std::string::npos) << uciok[2];
  EXPECT_TRUE(uciok[3].starts_with("bestmove ")) << uciok[3];
  EXPECT_TRUE(std::filesystem::exists(logFile));
  std::filesystem::remove(logFile);
}

// A bad value: one info string, and the option as it was.
TEST(UciOptions, ABadValueIsRefusedInOneInfoStringAndChangesNothing) {
  struct Refused {
    std::string line;
    std::string reply;
  };
  const std::vector<Refused> refused = {
      {"setoption name Threads value 0",
       "info string option Threads takes a whole number from 1 to 1024, not '0': unchanged"},
      {"setoption name threads value 1025",
       "info string option threads takes a whole number from 1 to 1024, not '1025': unchanged"},
      {"setoption name Hash value 0",
       "info string option Hash takes a whole number from 1 to 33554432, not '0': unchanged"},
      {"setoption name Hash value 33554433",
       "info string option Hash takes a whole number from 1 to 33554432, not '33554433': unchanged"},
      {"setoption name Hash value 16MB",
       "info string option Hash takes a whole number from 1 to 33554432, not '16MB': unchanged"},
      {"setoption name Move Overhead value -1",
       "info string option Move Overhead takes a whole number from 0 to 5000, not '-1': unchanged"},
      {"setoption name MOVE OVERHEAD value 5001",
       "info string option MOVE OVERHEAD takes a whole number from 0 to 5000, not '5001': unchanged"},
      {"setoption name Move Overhead",
       "info string option Move Overhead takes a whole number from 0 to 5000, not '': unchanged"},
      {"setoption name UCI_ShowWDL value yes",
       "info string option UCI_ShowWDL takes true or false, not 'yes': unchanged"},
      {"setoption name UCI_AnalyseMode value 1",
       "info string option UCI_AnalyseMode takes true or false, not '1': unchanged"},
      {"setoption name Clear Hash value now", "info string option Clear Hash takes no value, not 'now': unchanged"},
      {"setoption name MoveOverhead value 30", "info string unknown option: MoveOverhead"},
  };
  for (const Refused& bad : refused) {
    // The search after it shows no chances: UCI_ShowWDL stayed off.
    const Lines lines = uci(bad.line + "\nposition startpos\ngo\n");
    ASSERT_EQ(lines.size(), 3U) << bad.line << ":\n" << testing::PrintToString(lines);
    EXPECT_EQ(lines[0], bad.reply);
    EXPECT_EQ(lines[1].find(" wdl "), std::string::npos) << lines[1];
  }
  // Names in any case; a check's value too.
  const Lines lines = uci("setoption name uci_showwdl value TRUE\nposition startpos\ngo\n");
  ASSERT_EQ(lines.size(), 2U) << testing::PrintToString(lines);
  EXPECT_NE(lines[0].find(" wdl "), std::string::npos) << lines[0];
}

// What UCI_ShowWDL adds to one info line: the centipawns or mate, and W D L.
struct Chances {
  bool mate = false;
  long score = 0;  // centipawns, or the mate's moves
  long win = -1;
  long draw = -1;
  long loss = -1;
};

Chances chancesOf(const std::string& line) {
  std::istringstream words(line);
  std::string word;
  Chances read;
  while (words >> word) {
    if (word == "score") {
      words >> word >> read.score;
      read.mate = word == "mate";
    } else if (word == "wdl") {
      words >> read.win >> read.draw >> read.loss;
    }
  }
  return read;
}

Lines infoLines(const Lines& lines) {
  Lines infos;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(infos),
               [](const std::string& line) { return line.starts_with("info depth"); });
  return infos;
}

constexpr const char* showWdl = "setoption name UCI_ShowWDL value true\n";

TEST(UciOptions, ShowWdlGivesAMateAStalemateAndTheMatedSideTheirCertainties) {
  struct Case {
    std::string name;
    std::string input;
    std::string start;  // the info line's start, to its count of candidates
    std::string end;    // and its end
  };
  const std::vector<Case> cases = {
      // The rook's mate along the back rank, the best of all the lines.
      {"a mating move", "setoption name MultiPV value 2\nposition fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\ngo\n",
       "info depth 1 multipv 1 score mate 1 wdl 1000 0 0 nodes ", " pv a1a8"},
      // The bishop's move leaves black's king no square and its knight pinned on the diagonal.
      {"a stalemating move", "position fen k7/1nK5/1P6/5B2/8/8/8/8 w - - 0 1\ngo searchmoves f5e4\n",
       "info depth 1 score cp 0 wdl 0 1000 0 nodes ", " pv f5e4"},
      {"the mated side", "position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1 moves a1a8\ngo\n",
       "info depth 0 score mate 0 wdl 0 0 1000", ""},
      {"the stalemated side", "position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1\ngo\n",
       "info depth 0 score cp 0 wdl 0 1000 0", ""},
  };
  for (const Case& c : cases) {
    const Lines lines = uci(showWdl + c.input);
    ASSERT_FALSE(lines.empty()) << c.name;
    EXPECT_TRUE(lines.front().starts_with(c.start) && lines.front().ends_with(c.end))
        << c.name << ": " << lines.front();
  }
}

// Every line of every legal move from positions level and lopsided, and the line MultiPV 1
// chooses: the three add up to 1000, follow from the score alone, the chance of a win rises and
// that of a loss falls with the score, and a level score is as likely won as lost.
TEST(UciOptions, ShowWdlAddsUpToAThousandAndRisesWithTheScore) {
  std::map<long, std::array<long, 3>> byScore;
  for (const std::string position : {"startpos moves e2e4 e7e5", "fen 4k3/8/8/8/8/8/8/Q3K3 w - - 0 1",
                                     "fen q3k3/8/8/8/8/8/8/4K3 w - - 0 1", "fen 4k3/pp6/8/8/8/8/8/R3K3 b Q - 0 1"}) {
    const Lines lines = infoLines(uci(showWdl + std::string("setoption name MultiPV value 256\nposition ") + position +
                                      "\ngo\nsetoption name MultiPV value 1\ngo\n"));
    ASSERT_GE(lines.size(), 2U) << position;
    for (const std::string& line : lines) {
      const Chances chances = chancesOf(line);
      ASSERT_TRUE(chances.win >= 0 && chances.draw >= 0 && chances.loss >= 0) << line;
      EXPECT_EQ(chances.win + chances.draw + chances.loss, 1000) << line;
      // A mate is certain, and so is a stalemate's draw (a score of 0 that is no count).
      if (chances.mate || chances.draw == 1000) continue;
      const std::array<long, 3> wdl = {chances.win, chances.draw, chances.loss};
      const auto [at, added] = byScore.emplace(chances.score, wdl);
      EXPECT_TRUE(added || at->second == wdl) << line << ": another score of " << chances.score << " had other chances";
      EXPECT_TRUE(chances.score != 0 || chances.win == chances.loss) << line;
    }
  }
  ASSERT_GE(byScore.size(), 10U);
  EXPECT_LT(byScore.begin()->first, -500);  // a queen down
  EXPECT_GT(byScore.rbegin()->first, 500);  // a queen up
  EXPECT_GT(byScore.rbegin()->second[0], 900);
  EXPECT_GT(byScore.begin()->second[2], 900);
  for (auto before = byScore.begin(), after = std::next(before); after != byScore.end(); before = after++) {
    EXPECT_GE(after->second[0], before->second[0]) << before->first << " then " << after->first;
    EXPECT_LE(after->second[2], before->second[2]) << before->first << " then " << after->first;
  }
}

TEST(UciOptions, WithoutShowWdlNoLineHasChances) {
  for (const std::string& input : {std::string("setoption name MultiPV value 256\nposition startpos\ngo\n"),
                                   std::string(showWdl) + "setoption name UCI_ShowWDL value false\nposition "
                                                          "fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\ngo\ngo infinite\n"}) {
    for (const std::string& line : uci(input)) EXPECT_EQ(line.find(" wdl "), std::string::npos) << line;
  }
  // Held by ponder, the info lines come again at ponderhit, with their chances.
  const Lines held = uci(std::string(showWdl) + "position startpos\ngo ponder\nponderhit\n");
  ASSERT_EQ(held.size(), 3U) << testing::PrintToString(held);
  // The same line again, but for its time: the milliseconds since "go" when it is written.
  const auto withoutTime = [](const std::string& line) { return line.substr(0, line.find(" time ")); };
  EXPECT_EQ(withoutTime(held[0]), withoutTime(held[1]));
  EXPECT_NE(held[0].find(" wdl "), std::string::npos) << held[0];
}

}  // namespace
