// Scripted lines (--line, --lines) through the real binaries: the bot framework's short mate,
// repetition, stalemate and the fifty-move rule on demand, a game that leaves its line, the
// lines with MultiPV, the faults, --think and Chess960, and the refusals at start-up.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commandLine.h"
#include "engineProcess.h"
#include "match.h"

using tarnwick::test::Ending;
using tarnwick::test::endingName;
using tarnwick::test::engineBinary;
using tarnwick::test::GameStart;
using tarnwick::test::Player;
using tarnwick::test::playGame;
using tarnwick::test::runEngine;
using tarnwick::test::uciEngineBinary;

namespace {

using Args = std::vector<std::string>;
using Moves = std::vector<std::string>;
using MakePlayer = std::function<std::unique_ptr<Player>(const Args&)>;

std::unique_ptr<Player> uci(const Args& args) { return tarnwick::test::uciPlayer(uciEngineBinary(), args); }
std::unique_ptr<Player> xboard(const Args& args) { return tarnwick::test::xboardPlayer(engineBinary(), args); }

struct Program {
  const char* name;
  MakePlayer make;
};
const Program programs[] = {{"tarnwick-uci", uci}, {"tarnwick", xboard}};

Moves split(const std::string& text) {
  Moves words;
  std::size_t at = 0;
  while ((at = text.find_first_not_of(' ', at)) != std::string::npos) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

// The bot framework's test: the bot pushes its a-pawn, Tarnwick as black mates along its line.
constexpr const char* shortMate = "a2a3 e7e5 a3a4 f8c5 a4a5 d8h4 a5a6 h4f2";

TEST(ScriptedLines, TheEngineMatesAlongItsLineAsBlack) {
  struct Case {
    const char* program;
    MakePlayer make;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"tarnwick-uci", uci, shortMate},
      {"tarnwick", xboard, shortMate},
      // The same line in SAN, with move numbers and the mate's mark.
      {"tarnwick-uci", uci, "1. a3 e5 2. a4 Bc5 3. a5 Qh4 4. a6 Qxf2#"},
      {"tarnwick", xboard, "1.a3 e5 2.a4 Bc5 3.a5 Qh4 4.a6 Qxf2# 0-1"},
  };
  for (const Case& c : cases) {
    const auto bot = tarnwick::test::fixedMoves({"a2a3", "a3a4", "a4a5", "a5a6"});
    const auto engine = c.make({"--line", c.line});
    const auto game = playGame(*bot, *engine);
    EXPECT_EQ(game.ending, Ending::blackMates) << c.program << " " << c.line << ": " << endingName(game.ending);
    EXPECT_EQ(game.moves, split(shortMate)) << c.program << " " << c.line;
  }
}

TEST(ScriptedLines, TheMoveHeldElevenSecondsByALateFaultStillMates) {
  const auto bot = tarnwick::test::fixedMoves({"a2a3", "a3a4", "a4a5", "a5a6"});
  const auto engine = uci({"--line", shortMate, "--fault", "late@3=11000"});
  const auto started = std::chrono::steady_clock::now();
  const auto game = playGame(*bot, *engine);
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(11000));
  EXPECT_EQ(game.ending, Ending::blackMates) << endingName(game.ending);
  EXPECT_EQ(game.moves, split(shortMate));
}

// Two engines given the same line play it together, each its own side's moves, and the manager
// ends the game where the line leads.
struct TogetherCase {
  const char* what;
  std::string line;
  GameStart start;
  Ending ending;
  std::size_t plies;
};

const std::vector<TogetherCase> togetherCases = {
    // The knights go out and back: the position after e4 e5 (e6 cannot be taken en passant, so it
    // is the same position each time) comes a third time at ply 10.
    {"a knight dance",
     "e2e4 e7e5 g1f3 b8c6 f3g1 c6b8 g1f3 b8c6 f3g1 c6b8 g1f3 b8c6",
     {},
     Ending::threefoldRepetition,
     10},
    // The shortest stalemate from the start, in SAN.
    {"a stalemate",
     "1. e3 a5 2. Qh5 Ra6 3. Qxa5 h5 4. h4 Rah6 5. Qxc7 f6 6. Qxd7+ Kf7 7. Qxb7 Qd3 8. Qxb8 Qh7 9. Qxc8 Kg6 10. Qe6",
     {},
     Ending::stalemate,
     19},
    // Four quiet plies after 96 bring the fifty-move rule.
    {"the fifty-move rule",
     "fen 8/4k3/8/8/8/8/2RK4/8 w - - 96 100 moves c2c1 e7e8 c1c2 e8e7",
     {"8/4k3/8/8/8/8/2RK4/8 w - - 96 100"},
     Ending::fiftyMoves,
     4},
};

TEST(ScriptedLines, TwoEnginesOnOneLineEndTheGameWhereItLeads) {
  for (const TogetherCase& c : togetherCases) {
    // Each program against itself, and the two programs against each other both ways.
    for (const Program& white : programs) {
      for (const Program& black : programs) {
        const auto whiteEngine = white.make({"--line", c.line});
        const auto blackEngine = black.make({"--line", c.line});
        const auto game = playGame(*whiteEngine, *blackEngine, c.start);
        const std::string shown = std::string(c.what) + ", " + white.name + " against " + black.name;
        EXPECT_EQ(game.ending, c.ending) << shown << ": " << endingName(game.ending) << " " << game.fault;
        EXPECT_EQ(game.moves.size(), c.plies) << shown;
      }
    }
  }
}

// Every "move ..." (xboard) or "bestmove ..." (UCI) line of a run, the words after the first.
Moves movesOf(const std::string& out) {
  Moves moves;
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = std::min(out.find('\n', start), out.size());
    const std::string line = out.substr(start, end - start);
    if (line.starts_with("move ")) moves.push_back(line.substr(5));
    if (line.starts_with("bestmove ")) moves.push_back(split(line)[1]);
    start = end + 1;
  }
  return moves;
}

// A line's moves while the game follows it; the engine's own rule once the game leaves it or it
// ends: the same move as the engine without the line, on the same frozen clock.
TEST(ScriptedLines, OffTheLineTheEngineGoesOnByItsOwnRule) {
  const Args frozen = {"--frozen-clock", "5"};
  const Args scripted = {"--frozen-clock", "5", "--line", "e2e4 e7e5 g1f3 b8c6"};
  struct Case {
    std::string binary;
    std::string withLine;  // the dialogue of the engine with the line
    std::string without;   // a dialogue of the engine without it that reaches the same positions
    Moves expected;        // the line's moves, before the ones of the own rule
  };
  const std::vector<Case> cases = {
      // The opponent leaves the line at once: nothing of it is played.
      {uciEngineBinary(), "position startpos moves d2d4\ngo\n", "position startpos moves d2d4\ngo\n", {}},
      {engineBinary(), "new\nd2d4\n", "new\nd2d4\n", {}},
      // Followed to its end, then the engine's own move.
      {uciEngineBinary(),
       "position startpos moves e2e4\ngo\nposition startpos moves e2e4 e7e5 g1f3\ngo\n"
       "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4\ngo\n",
       "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4\ngo\n",
       {"e7e5", "b8c6"}},
      {engineBinary(), "new\ne2e4\ng1f3\nf1c4\n", "new\nforce\ne2e4\ne7e5\ng1f3\nb8c6\nf1c4\ngo\n", {"e7e5", "b8c6"}},
      // Left by the opponent's second move.
      {uciEngineBinary(),
       "position startpos moves e2e4\ngo\nposition startpos moves e2e4 e7e5 d2d4\ngo\n",
       "position startpos moves e2e4 e7e5 d2d4\ngo\n",
       {"e7e5"}},
  };
  for (const Case& c : cases) {
    const auto played = movesOf(runEngine(c.withLine + "quit\n", std::chrono::seconds(60), c.binary, scripted).out);
    const auto own = movesOf(runEngine(c.without + "quit\n", std::chrono::seconds(60), c.binary, frozen).out);
    ASSERT_EQ(own.size(), 1U) << c.binary << " " << c.without;
    Moves expected = c.expected;
    expected.push_back(own.back());
    EXPECT_EQ(played, expected) << c.binary << " " << c.withLine;
  }
}

std::string writtenFile(const std::string& name, const std::string& text) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST(ScriptedLines, TheFirstLineThatFitsTheGameIsFollowed) {
  const std::string file = writtenFile("tarnwick-lines.txt",
                                       "# openings for black\n"
                                       "\n"
                                       "e2e4 c7c5   # the Sicilian\r\n"
                                       "e2e4 e7e5 g1f3 b8c6\n"
                                       "   1. d4 d5 2. c4 e6\n");
  struct Case {
    Args args;
    std::string moves;  // the game so far, from the start
    std::string reply;
  };
  const std::vector<Case> cases = {
      {{"--lines", file}, "e2e4", "c7c5"},
      {{"--lines", file}, "d2d4", "d7d5"},
      {{"--lines", file}, "d2d4 d7d5 c2c4", "e7e6"},
      // A line given first is tried first; the file's rows after it.
      {{"--line", "e2e4 e7e6", "--lines", file}, "e2e4", "e7e6"},
      {{"--lines", file, "--line", "e2e4 e7e6"}, "e2e4", "c7c5"},
      // The second line fits where the first, sharing its start, does not.
      {{"--line", "e2e4 e7e5 d2d4 e5d4", "--line", "e2e4 e7e5 g1f3 d7d6"}, "e2e4 e7e5 g1f3", "d7d6"},
      // The engine as white.
      {{"--line", "1. Nf3 d5 2. g3"}, "", "g1f3"},
      {{"--line", "1. Nf3 d5 2. g3"}, "g1f3 d7d5", "g2g3"},
  };
  for (const Case& c : cases) {
    const std::string position = "position startpos" + (c.moves.empty() ? "" : " moves " + c.moves);
    const auto uciMoves =
        movesOf(runEngine(position + "\ngo\nquit\n", std::chrono::seconds(60), uciEngineBinary(), c.args).out);
    EXPECT_EQ(uciMoves, Moves{c.reply}) << ::testing::PrintToString(c.args) << " after " << c.moves;
    // The xboard program, set up in force mode, then asked.
    std::string dialogue = "new\nforce\n";
    for (const std::string& move : split(c.moves)) dialogue += move + "\n";
    const auto xboardMoves =
        movesOf(runEngine(dialogue + "go\nquit\n", std::chrono::seconds(60), engineBinary(), c.args).out);
    EXPECT_EQ(xboardMoves, Moves{c.reply}) << "xboard " << ::testing::PrintToString(c.args) << " after " << c.moves;
  }
}

// The info lines of a reply that start with `prefix`.
std::vector<std::string> linesStarting(const std::string& out, const std::string& prefix) {
  std::vector<std::string> found;
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = std::min(out.find('\n', start), out.size());
    if (out.compare(start, prefix.size(), prefix) == 0) found.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return found;
}

TEST(ScriptedLines, TheScriptedMoveIsTheBestMoveAndTheFirstLineWhateverMultiPvSays) {
  // f7f6 and g7g5 are no engine's best: the lines' own order puts them low or leaves them out.
  for (const std::string& scripted : {std::string("f7f6"), std::string("g7g5"), std::string("e7e5")}) {
    const auto run = runEngine(
        "setoption name MultiPV value 3\nposition startpos moves e2e4\ngo\nsetoption name MultiPV value 1\ngo\nquit\n",
        std::chrono::seconds(60), uciEngineBinary(), {"--line", "e2e4 " + scripted});
    EXPECT_EQ(movesOf(run.out), (Moves{scripted, scripted})) << run.out;
    // The best line alone first (as Scid reads MultiPV), then the three in order.
    const auto lines = linesStarting(run.out, "info depth 1 multipv ");
    ASSERT_EQ(lines.size(), 4U) << run.out;
    for (std::size_t k = 0; k < 2; ++k) {
      EXPECT_TRUE(lines[k].starts_with("info depth 1 multipv 1 ")) << lines[k];
      EXPECT_TRUE(lines[k].ends_with(" pv " + scripted)) << lines[k];
    }
    for (std::size_t k = 2; k < lines.size(); ++k) EXPECT_EQ(lines[k].find(" pv " + scripted), std::string::npos);
  }
  // searchmoves that leave the scripted move out: the engine's own rule among them.
  const auto run = runEngine("position startpos moves e2e4\ngo searchmoves d7d5\nquit\n", std::chrono::seconds(60),
                             uciEngineBinary(), {"--line", "e2e4 e7e5"});
  EXPECT_EQ(movesOf(run.out), Moves{"d7d5"});
}

TEST(ScriptedLines, AFaultFiresInsteadOfTheScriptedMoveAndTheLineGoesOn) {
  struct Case {
    std::string binary;
    Args args;
    std::string dialogue;
    Moves moves;
  };
  const std::vector<Case> cases = {
      // The illegal move at ply 1 in place of e7e5, then e7e5 when asked again.
      {uciEngineBinary(),
       {"--line", shortMate, "--fault", "illegal@1"},
       "position startpos moves a2a3\ngo\ngo\nposition startpos moves a2a3 e7e5 a3a4\ngo\nquit\n",
       {"e8e6", "e7e5", "f8c5"}},
      {engineBinary(),
       {"--line", shortMate, "--fault", "illegal@1"},
       "new\na2a3\nping\na3a4\nquit\n",
       {"e8e6", "e7e5", "f8c5"}},
      // Thinking time delays the scripted move, not changes it.
      {uciEngineBinary(), {"--line", shortMate, "--think", "30"}, "position startpos moves a2a3\ngo\nquit\n", {"e7e5"}},
      // (the end of input, unlike "quit", lets the held move come)
      {engineBinary(), {"--line", shortMate, "--think", "30"}, "new\na2a3\n", {"e7e5"}},
  };
  for (const Case& c : cases) {
    const auto run = runEngine(c.dialogue, std::chrono::seconds(60), c.binary, c.args);
    EXPECT_EQ(movesOf(run.out), c.moves) << c.binary << " " << ::testing::PrintToString(c.args) << ":\n" << run.out;
  }
}

TEST(ScriptedLines, Chess960LinesCastleAsTheVariantWrites) {
  constexpr const char* shredder = "1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/1R3KR1 w GBgb - 0 1";
  constexpr const char* xfen = "1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/1R3KR1 w KQkq - 0 1";
  const Args line = {"--line", std::string("fen ") + shredder + " moves O-O O-O-O"};
  const std::string chess960 = "setoption name UCI_Chess960 value true\n";
  struct Case {
    std::string dialogue;
    Moves moves;
  };
  const std::vector<Case> cases = {
      // The king castles onto its rook; the GUI may send the position in either FEN.
      {chess960 + "position fen " + shredder + "\ngo\n", {"f1g1"}},
      {chess960 + "position fen " + xfen + "\ngo\n", {"f1g1"}},
      {chess960 + "position fen " + xfen + " moves f1g1\ngo\n", {"f8b8"}},
  };
  for (const Case& c : cases) {
    const auto run = runEngine(c.dialogue + "quit\n", std::chrono::seconds(60), uciEngineBinary(), line);
    EXPECT_EQ(movesOf(run.out), c.moves) << c.dialogue << run.out;
  }
  // In standard chess the line does not hold (the king is not on e1): the engine's own move,
  // the frozen clock's.
  const std::string standard = std::string("position fen ") + shredder + "\ngo\nquit\n";
  Args frozenLine = line;
  frozenLine.insert(frozenLine.end(), {"--frozen-clock", "7"});
  EXPECT_EQ(movesOf(runEngine(standard, std::chrono::seconds(60), uciEngineBinary(), frozenLine).out),
            movesOf(runEngine(standard, std::chrono::seconds(60), uciEngineBinary(), {"--frozen-clock", "7"}).out));
}

TEST(ScriptedLines, AnUnreadableOrIllegalLineIsRefusedAtStartUp) {
  const std::string file = writtenFile("tarnwick-bad-lines.txt", "# good, then bad\ne2e4 e7e5\n\ne2e4 e7e5 e1e3\n");
  const std::string missing = ::testing::TempDir() + "tarnwick-no-such-lines.txt";
  struct Case {
    Args args;
    std::string reason;
    bool uciToo = true;
  };
  const std::vector<Case> cases = {
      {{"--line", "e2e4 e2e5"}, "invalid line 'e2e4 e2e5': move 2 'e2e5' is not legal there"},
      {{"--line=e2e4 e5 Nf9"}, "invalid line 'e2e4 e5 Nf9': move 3 'Nf9' is no move"},
      {{"--line", "e2e4 e7e5 Ke3"}, "invalid line 'e2e4 e7e5 Ke3': move 3 'Ke3' is not legal there"},
      {{"--line", "fen 4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1 moves Nd2"},
       "invalid line 'fen 4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1 moves Nd2': move 1 'Nd2' is ambiguous (b1d2, f1d2)"},
      {{"--line", "fen 4k3/8/8 w - - moves e1e2"},
       "invalid line 'fen 4k3/8/8 w - - moves e1e2': invalid FEN (the placement has 3 ranks, not 8)"},
      {{"--line", "fen moves e2e4"}, "invalid line 'fen moves e2e4': 'fen' needs a FEN record"},
      {{"--line", ""}, "invalid line '': no moves"},
      {{"--line", "1. *"}, "invalid line '1. *': no moves"},
      {{"--line"}, "option '--line' needs a line of moves"},
      {{"--lines"}, "option '--lines' needs a file of lines"},
      {{"--lines", missing}, "cannot read the lines file '" + missing + "'"},
      {{"--lines", file}, "invalid line 'e2e4 e7e5 e1e3' (row 4 of '" + file + "'): move 3 'e1e3' is not legal there"},
      {{"--seed"}, "option '--seed' needs a number from 0 to 18446744073709551615"},
      {{"--random=yes"}, "option '--random' takes no value"},
      {{"--seed", "-1"}, "invalid seed for '--seed': '-1' (a whole number from 0 to 18446744073709551615)"},
      {{"--seed=18446744073709551616"},
       "invalid seed for '--seed': '18446744073709551616' (a whole number from 0 to 18446744073709551615)"},
      // A Chess960 line: the xboard program plays standard chess only.
      {{"--line", "fen 1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/1R3KR1 w GBgb - 0 1 moves O-O"},
       "invalid line 'fen 1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/1R3KR1 w GBgb - 0 1 moves O-O': move 1 'O-O' is not legal "
       "there",
       false},
  };
  const std::vector<std::pair<std::string, ProgramDescription>> binaries = {{engineBinary(), xboardProgram},
                                                                            {uciEngineBinary(), uciProgram}};
  for (const Case& c : cases) {
    for (const auto& [binary, description] : binaries) {
      if (!c.uciToo && description.kind == Protocol::uci) continue;
      const auto run = runEngine("quit\n", std::chrono::seconds(60), binary, c.args);
      const std::string shown = binary + " " + ::testing::PrintToString(c.args);
      EXPECT_EQ(run.exitStatus, 2) << shown;
      EXPECT_EQ(run.out, "") << shown;
      EXPECT_EQ(run.err, std::string(description.name) + ": " + c.reason + "\n" + usageText(description)) << shown;
    }
  }
  // The same Chess960 line is the UCI program's.
  const auto uciRun = runEngine("quit\n", std::chrono::seconds(60), uciEngineBinary(), cases.back().args);
  EXPECT_TRUE(uciRun.exitedCleanly()) << uciRun.err;
}

}  // namespace
