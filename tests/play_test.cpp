// Whole games through the real binary: the engine's replies, game end, and the game commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engineProcess.h"
#include "fen.h"
#include "frontEnd.h"
#include "game.h"

using tarnwick::test::EngineSession;
using tarnwick::test::legalMoves;
using tarnwick::test::legalMovesAfter;
using tarnwick::test::runEngine;

namespace {

using Lines = std::vector<std::string>;

// Everything the engine prints for `input`, the feature line first; the engine must end cleanly
// at the end of input.
Lines outputOf(const std::string& input) {
  const auto result = runEngine(input);
  EXPECT_TRUE(result.exitedCleanly()) << "input:\n" << input;
  return result.lines();
}

Lines withFeature(Lines lines) {
  lines.insert(lines.begin(), featureLine);
  return lines;
}

// The edit-mode lines that clear the board and set up the given white and black pieces.
std::string setUp(const Lines& white, const Lines& black) {
  std::string input = "edit\n#\n";
  for (const std::string& line : white) input += line + "\n";
  input += "c\n";
  for (const std::string& line : black) input += line + "\n";
  return input + ".\n";
}

bool isLegal(Game& game, const std::string& text) {
  const Lines legal = legalMoves(game);
  return std::find(legal.begin(), legal.end(), text) != legal.end();
}

// Plays `text` on a library game the way the engine plays an accepted move.
void play(Game& game, const std::string& text) {
  ASSERT_TRUE(game.move(text)) << text;
  game.commitMove();
}

// The engine's reply line "move X": X must be legal for the side to move of `mirror`, which then
// plays it. Returns X.
std::string expectEngineMove(const std::string& line, Game& mirror) {
  EXPECT_TRUE(line.starts_with("move ")) << line;
  if (!line.starts_with("move ")) return {};
  const std::string text = line.substr(5);
  EXPECT_TRUE(isLegal(mirror, text)) << text << " is not legal here";
  if (isLegal(mirror, text)) play(mirror, text);
  return text;
}

// The result line that a position with no legal move for the side to move calls for, or "" while
// the side to move has a move.
std::string resultOf(Game& game) {
  if (!legalMoves(game).empty()) return {};
  const int side = game.getTurn();
  if (!game.inCheck(game.getKing(side))) return "1/2-1/2 {Stalemate}";
  return side == 1 ? "1-0 {White mates}" : "0-1 {Black mates}";
}

// The board diagram of the position after `moves`, as the library prints it.
std::string diagramAfter(const Lines& moves) {
  Game game;
  for (const std::string& text : moves) {
    game.move(text);
    game.commitMove();
  }
  testing::internal::CaptureStdout();
  game.getBoard()->printBoard();
  return testing::internal::GetCapturedStdout();
}

// The engine answers each line with one "move " line naming one of these moves, and nothing else.
void expectOneMoveAmong(const Lines& output, const Lines& legal) {
  ASSERT_EQ(output.size(), 2U) << "expected the feature line and one move";
  EXPECT_EQ(output[0], featureLine);
  ASSERT_TRUE(output[1].starts_with("move ")) << output[1];
  EXPECT_NE(std::find(legal.begin(), legal.end(), output[1].substr(5)), legal.end()) << output[1];
}

TEST(WholeGame, EveryReplyIsALegalMoveUntilTheGameEnds) {
  EngineSession engine;
  std::string line;
  ASSERT_TRUE(engine.readLine(line));
  ASSERT_EQ(line, featureLine);
  Game mirror;
  std::mt19937 random(4);
  std::string white = "e2e4";
  for (int moveNumber = 1; moveNumber <= 150; ++moveNumber) {
    engine.send(white + "\n");
    play(mirror, white);
    if (const std::string result = resultOf(mirror); !result.empty()) {
      ASSERT_TRUE(engine.readLine(line));
      EXPECT_EQ(line, result) << "white's move " << white << " ended the game";
      break;
    }
    ASSERT_TRUE(engine.readLine(line)) << "no reply to " << white;
    expectEngineMove(line, mirror);
    if (const std::string result = resultOf(mirror); !result.empty()) {
      ASSERT_TRUE(engine.readLine(line));
      EXPECT_EQ(line, result) << "the engine's move ended the game";
      break;
    }
    const Lines legal = legalMoves(mirror);
    white = legal[std::uniform_int_distribution<std::size_t>(0, legal.size() - 1)(random)];
  }
  EXPECT_TRUE(engine.silentFor(std::chrono::milliseconds(200)));
  EXPECT_TRUE(engine.wait().exitedCleanly());
}

TEST(WholeGame, GoMakesTheEnginePlayTheSideToMove) {
  for (const std::string go : {"go", "goal"}) {
    SCOPED_TRACE(go);
    expectOneMoveAmong(outputOf("new\n" + go + "\n"), legalMovesAfter({}));
  }
  expectOneMoveAmong(outputOf("new\nforce\ne2e4\ne7e5\ngo\n"), legalMovesAfter({"e2e4", "e7e5"}));
}

TEST(WholeGame, AfterGoTheEngineKeepsAnsweringAsWhite) {
  EngineSession engine;
  std::string line;
  ASSERT_TRUE(engine.readLine(line));
  Game mirror;
  engine.send("new\nforce\ne2e4\ne7e5\ngo\n");
  play(mirror, "e2e4");
  play(mirror, "e7e5");
  ASSERT_TRUE(engine.readLine(line));
  expectEngineMove(line, mirror);
  const std::string black = legalMoves(mirror).front();
  engine.send(black + "\n");
  play(mirror, black);
  ASSERT_TRUE(engine.readLine(line));
  expectEngineMove(line, mirror);
  EXPECT_EQ(mirror.getTurn(), 1);
  EXPECT_TRUE(engine.silentFor(std::chrono::milliseconds(100)));
}

TEST(WholeGame, ForceLetsBothSidesBeEnteredWithoutReply) {
  for (const std::string force : {"force", "forced", "result 1-0 {White resigns}", "result"}) {
    SCOPED_TRACE(force);
    EXPECT_EQ(outputOf("new\n" + force + "\ne2e4\ne7e5\ng1f3\nb8c6\n"), withFeature({}));
  }
}

struct Ending {
  const char* name;
  std::string input;
  Lines expected;  // after the feature line
};

TEST(GameEnd, MateAndStalemateEndTheGameWithTheirResultLine) {
  // White to move: Kf1 boxed in by its rooks and pawns and checked by the rook on f7; the
  // knight's capture on f7 is white's only move and smothers the black king.
  const std::string whiteOnlyMoveMates =
      setUp({"Kf1", "Re1", "Rg1", "Pe2", "Pg2", "Nd8"}, {"kh8", "rg8", "pg7", "ph7", "rf7"});
  // After b2f2 black's king is in check from the rook with only the knight's capture to answer
  // it, and that capture smothers the white king in the corner.
  const std::string blackOnlyReplyMates =
      setUp({"Kh1", "Rg1", "Pg2", "Ph2", "Rb2"}, {"kf8", "re8", "rg8", "pe7", "pg7", "nd1"}) + "b2f2\n";
  const std::vector<Ending> endings = {
      {"fool's mate entered for both sides", "new\nforce\nf2f3\ne7e5\ng2g4\nd8h4\n", {"0-1 {Black mates}"}},
      {"a mated engine does not move after go", "new\nforce\nf2f3\ne7e5\ng2g4\nd8h4\ngo\n", {"0-1 {Black mates}"}},
      {"the engine's only reply mates", blackOnlyReplyMates, {"move d1f2", "0-1 {Black mates}"}},
      {"after its mate the engine plays no side", blackOnlyReplyMates + "undo\n", {"move d1f2", "0-1 {Black mates}"}},
      {"go after undoing the mate plays it again",
       blackOnlyReplyMates + "undo\ngo\n",
       {"move d1f2", "0-1 {Black mates}", "move d1f2", "0-1 {Black mates}"}},
      {"the engine playing white mates with its only move",
       whiteOnlyMoveMates + "go\n",
       {"move d8f7", "1-0 {White mates}"}},
      {"the opponent's mate gets no reply",
       setUp({"Kg1", "Ra1"}, {"kh8", "pg7", "ph7"}) + "a1a8\ngo\n",
       {"1-0 {White mates}"}},
      {"white stalemates black, the engine's side",
       setUp({"Kf7", "Qg5"}, {"kh8"}) + "g5g6\ngo\n",
       {"1/2-1/2 {Stalemate}"}},
      {"black stalemates white",
       "force\ne2e4\n" + setUp({"Kh1"}, {"kf2", "qg4"}) + "g4g3\ngo\n",
       {"1/2-1/2 {Stalemate}"}},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    EXPECT_EQ(outputOf(ending.input), withFeature(ending.expected));
  }
}

TEST(MoveLines, AnIllegalMoveIsRefusedAndNothingIsCommitted) {
  for (const std::string move : {"e2e5", "e7e5", "e1e2", "b1b3", "a1a1", "e3e4"}) {
    SCOPED_TRACE(move);
    EXPECT_EQ(outputOf(move + "\n"), withFeature({"Illegal move: " + move}));
  }
  const Lines output = outputOf("e2e5\ne2e4\n");
  ASSERT_EQ(output.size(), 3U);
  EXPECT_EQ(output[1], "Illegal move: e2e5");
  EXPECT_TRUE(output[2].starts_with("move ")) << output[2];
}

TEST(MoveLines, TextsThatOnlyLookLikeMovesAreUnknownCommands) {
  for (const std::string text : {"e7e8Q", "e2e4 ", "e9e4", "e2e4k", "e2", "e2e4q1"}) {
    SCOPED_TRACE("'" + text + "'");
    EXPECT_EQ(outputOf(text + "\n"), withFeature({"Error (unknown command): " + text}));
  }
}

TEST(History, UndoAfterTheEngineRepliedMakesItMoveAgain) {
  const Lines legal = legalMovesAfter({"e2e4"});
  for (const std::string undo : {"undo", "undone"}) {
    SCOPED_TRACE(undo);
    EngineSession engine;
    std::string line;
    ASSERT_TRUE(engine.readLine(line));
    engine.send("e2e4\n");
    ASSERT_TRUE(engine.readLine(line));
    ASSERT_TRUE(line.starts_with("move ")) << line;
    engine.send(undo + "\n");
    ASSERT_TRUE(engine.readLine(line)) << "no new reply after " << undo;
    ASSERT_TRUE(line.starts_with("move ")) << line;
    EXPECT_NE(std::find(legal.begin(), legal.end(), line.substr(5)), legal.end()) << line;
    EXPECT_TRUE(engine.silentFor(std::chrono::milliseconds(100)));
  }
}

TEST(History, RedoReplaysTheOneRecordedContinuation) {
  for (const std::string redo : {"redo", "redoing"}) {
    SCOPED_TRACE(redo);
    // e2e4 is the only move recorded from the start, so redo plays it again and the pawn is gone.
    EXPECT_EQ(outputOf("force\ne2e4\nundo\n" + redo + "\ne2e4\n"), withFeature({"Illegal move: e2e4"}));
  }
}

TEST(History, RedoDoesNotStepForwardAfterTheEngineChoseAmongSeveralMoves) {
  EngineSession engine;
  std::string line;
  ASSERT_TRUE(engine.readLine(line));
  engine.send("e2e4\n");
  ASSERT_TRUE(engine.readLine(line));
  ASSERT_TRUE(line.starts_with("move ")) << line;
  const std::string reply = line.substr(5);
  // Every legal black reply was recorded while the engine chose; redo cannot pick one, so the
  // engine's reply is still to be played.
  engine.send("force\nundo\nredo\n" + reply + "\nprint\n");
  EXPECT_EQ(engine.wait().out, diagramAfter({"e2e4", reply}));
}

TEST(History, RemoveAndReplaceWalkTwoHalfMovesAsFarAsTheyCan) {
  struct Case {
    const char* input;
    Lines position;  // the moves that lead to the position printed at the end
  };
  const std::vector<Case> cases = {
      {"force\ne2e4\ne7e5\nremove\nprint\n", {}},
      {"force\ne2e4\ne7e5\nremove\nreplace\nprint\n", {"e2e4", "e7e5"}},
      {"force\ne2e4\ne7e5\nremove\nredo\nprint\n", {"e2e4"}},
      {"force\ne2e4\nremove\nprint\n", {}},  // the first step is made, the second fails
      {"force\ne2e4\ne7e5\nremove\ne2e4\nreplace\nprint\n", {"e2e4", "e7e5"}},
      {"undo\nremove\nredo\nreplace\nprint\n", {}},  // nothing to walk at the start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(runEngine(c.input).out, std::string(featureLine) + "\n" + diagramAfter(c.position));
  }
}

TEST(History, ReplaceStopsWhereTheEngineChoseAndTheEngineMovesAgain) {
  EngineSession engine;
  std::string line;
  ASSERT_TRUE(engine.readLine(line));
  engine.send("e2e4\n");
  ASSERT_TRUE(engine.readLine(line));
  ASSERT_TRUE(line.starts_with("move ")) << line;
  // Back to the start, white to move: the engine plays black and waits.
  engine.send("remove\n");
  EXPECT_TRUE(engine.silentFor(std::chrono::milliseconds(100)));
  // e2e4 is replayed; after it the engine recorded all its replies, so the second step fails
  // and the engine, to move, chooses again.
  engine.send("replace\n");
  ASSERT_TRUE(engine.readLine(line));
  ASSERT_TRUE(line.starts_with("move ")) << line;
  const Lines legal = legalMovesAfter({"e2e4"});
  EXPECT_NE(std::find(legal.begin(), legal.end(), line.substr(5)), legal.end()) << line;
  EXPECT_TRUE(engine.silentFor(std::chrono::milliseconds(100)));
}

}  // namespace
