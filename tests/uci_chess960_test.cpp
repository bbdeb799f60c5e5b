// Chess960 as a GUI meets it in the UCI program, the real binary over pipes: UCI_Chess960 on,
// castling is the king's move onto its own rook, read and written; Shredder and X-FEN letters
// are read; everything else of the protocol works as in standard chess.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engineProcess.h"
#include "fen.h"
#include "game.h"

using tarnwick::test::legalMoves;
using tarnwick::test::runEngine;
using tarnwick::test::uciEngineBinary;

namespace {
using Lines = std::vector<std::string>;

constexpr const char* on = "setoption name UCI_Chess960 value true\n";
// The king on b1 with its rooks on a1 and e1, black the same: castling either way for both.
constexpr const char* kingOnB1 = "rk2r3/pppppppp/8/8/8/8/PPPPPPPP/RK2R3 w AEae - 0 1";
// Start position 0 by the standard numbering, as GUIs send it.
constexpr const char* start0 = "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1";

Lines uciFrozen(const std::string& input, std::uint32_t seconds = 0) {
  const auto result =
      runEngine(input, std::chrono::seconds(120), uciEngineBinary(), {"--frozen-clock", std::to_string(seconds)});
  EXPECT_TRUE(result.exitedCleanly()) << "status " << result.exitStatus << ", signal " << result.signal;
  EXPECT_EQ(result.err, "");
  return result.lines();
}

// The legal moves of a Chess960 position, in the engine's order, after `moves` from it.
std::vector<std::string> legal960(const std::string& fen, const std::vector<std::string>& moves = {}) {
  Game game;
  game.chess960 = true;
  EXPECT_TRUE(game.setupFen(fen)) << fen;
  for (const std::string& move : moves) EXPECT_TRUE(game.move(move)) << move;
  return legalMoves(game);
}

bool has(const std::vector<std::string>& moves, const std::string& move) {
  return std::find(moves.begin(), moves.end(), move) != moves.end();
}

// The last ten lines: the diagram "d" printed last.
Lines lastDiagram(const Lines& lines) { return lines.size() < 10 ? Lines{} : Lines(lines.end() - 10, lines.end()); }

TEST(UciChess960, IsOfferedAndOffByDefault) {
  const Lines lines = uciFrozen("uci\n");
  EXPECT_TRUE(has(lines, "option name UCI_Chess960 type check default false")) << testing::PrintToString(lines);
  // Off: castling is the king's two squares, and its move onto its rook is no move.
  const char* standard = "position fen r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1 moves ";
  EXPECT_EQ(lastDiagram(uciFrozen(std::string(standard) + "e1g1\nd\n")),
            lastDiagram(uciFrozen("position fen r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R4RK1 b kq - 1 1\nd\n")));
  EXPECT_EQ(uciFrozen(std::string(standard) + "e1h1\n"),
            Lines{"info string illegal move e1h1: the moves before it are played"});
}

TEST(UciChess960, CastlingIsReadAsTheKingOntoItsRook) {
  struct Case {
    std::string moves;
    const char* after;  // the position they reach
  };
  const Case cases[] = {
      {"b1a1", "rk2r3/pppppppp/8/8/8/8/PPPPPPPP/2KRR3 b ae - 1 1"},
      {"b1e1 b8a8", "2krr3/pppppppp/8/8/8/8/PPPPPPPP/R4RK1 w - - 2 2"},
      {"b1e1 b8e8", "r4rk1/pppppppp/8/8/8/8/PPPPPPPP/R4RK1 w - - 2 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moves);
    const Lines played = uciFrozen(std::string(on) + "position fen " + kingOnB1 + " moves " + c.moves + "\nd\n");
    ASSERT_EQ(played.size(), 10u) << testing::PrintToString(played);
    EXPECT_EQ(played, lastDiagram(uciFrozen(std::string(on) + "position fen " + c.after + "\nd\n")));
  }
  // The standard way of writing it is no move in Chess960: refused, and go answers no move.
  const Lines refused = uciFrozen(std::string(on) + "position fen " + kingOnB1 + " moves b1g1\ngo\n");
  ASSERT_EQ(refused.size(), 3u) << testing::PrintToString(refused);
  EXPECT_EQ(refused[0], "info string illegal move b1g1: the moves before it are played");
  EXPECT_EQ(refused[2], "bestmove (none)");
}

TEST(UciChess960, TheEnginePlaysAndListsCastlingAsTheKingOntoItsRook) {
  const std::vector<std::string> legal = legal960(kingOnB1);
  ASSERT_TRUE(has(legal, "b1a1") && has(legal, "b1e1"));
  // Its own choice, by the frozen clock, among all its moves or the searchmoves.
  for (std::uint32_t seconds : {0u, 1u, 7u, 23u}) {
    const std::uint32_t at = static_cast<std::uint32_t>(std::find(legal.begin(), legal.end(), "b1a1") - legal.begin());
    const Lines chosen = uciFrozen(std::string(on) + "position fen " + kingOnB1 + "\ngo\n",
                                   at + seconds * static_cast<std::uint32_t>(legal.size()));
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[1], "bestmove b1a1");
    const Lines among =
        uciFrozen(std::string(on) + "position fen " + kingOnB1 + "\ngo searchmoves b1e1 b1a1\n", seconds);
    ASSERT_EQ(among.size(), 2u);
    std::vector<std::string> allowed = legal;  // in the engine's order
    std::erase_if(allowed, [](const std::string& move) { return move != "b1e1" && move != "b1a1"; });
    EXPECT_EQ(among[1], "bestmove " + allowed[seconds % 2]);
  }
  // MultiPV lists every legal move once after the best alone, castling the 960 way.
  const Lines lines =
      uciFrozen(std::string(on) + "setoption name MultiPV value 256\nposition fen " + kingOnB1 + "\ngo\n");
  ASSERT_EQ(lines.size(), legal.size() + 2);
  EXPECT_EQ(lines[0], lines[1]);
  std::vector<std::string> listed;
  for (std::size_t k = 1; k <= legal.size(); ++k) {
    const std::size_t pv = lines[k].rfind(" pv ");
    ASSERT_NE(pv, std::string::npos) << lines[k];
    listed.push_back(lines[k].substr(pv + 4));
  }
  std::vector<std::string> sortedLegal = legal;
  std::sort(listed.begin(), listed.end());
  std::sort(sortedLegal.begin(), sortedLegal.end());
  EXPECT_EQ(listed, sortedLegal);
}

// Both castlings among the searchmoves: the h side's comes first, in the engine's own order.
TEST(UciChess960, SearchmovesKeepTheEnginesOrderOfTheTwoCastlings) {
  const std::string fen = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
  const Lines lines = uciFrozen(std::string(on) + "position fen " + fen + "\ngo searchmoves e1h1 e1a1\n", 1767225600U);
  ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
  EXPECT_EQ(lines[1], "bestmove e1h1");
  const std::vector<std::string> legal = legal960(fen);
  EXPECT_LT(std::find(legal.begin(), legal.end(), "e1h1"), std::find(legal.begin(), legal.end(), "e1a1"));
}

TEST(UciChess960, PonderAndHeldSearchesWorkAsInStandardChess) {
  // The ponder move is the engine's own answer, castling included, found in the position after.
  for (std::uint32_t seconds = 0; seconds < 4; ++seconds) {
    const Lines lines = uciFrozen(
        std::string(on) + "setoption name Ponder value true\nposition fen " + kingOnB1 + " moves g2g3\ngo\n", seconds);
    ASSERT_EQ(lines.size(), 2u);
    const std::string move = lines[1].substr(9, 4);
    EXPECT_TRUE(has(legal960(kingOnB1, {"g2g3"}), move)) << lines[1];
    ASSERT_EQ(lines[1].substr(13, 8), " ponder ") << lines[1];
    const std::string answer = lines[1].substr(21);
    const std::vector<std::string> replies = legal960(kingOnB1, {"g2g3", move});
    EXPECT_EQ(answer, replies[seconds % replies.size()]) << lines[1];
  }
  const Lines held = uciFrozen(std::string(on) + "position fen " + start0 + "\ngo infinite\nstop\n", 3);
  ASSERT_EQ(held.size(), 2u);
  const std::vector<std::string> legal = legal960(start0);
  EXPECT_EQ(held[1], "bestmove " + legal[3 % legal.size()]);
}

TEST(UciChess960, ReadsShredderAndXFenAndDropsRightsTheBoardDoesNotBearOut) {
  // X-FEN's KQkq names the outermost rooks: the same position as the Shredder letters.
  const std::string xfen = "position fen rk2r3/pppppppp/8/8/8/8/PPPPPPPP/RK2R3 w KQkq - 0 1 moves b1a1 b8e8\nd\n";
  EXPECT_EQ(uciFrozen(std::string(on) + xfen),
            uciFrozen(std::string(on) + "position fen " + kingOnB1 + " moves b1a1 b8e8\nd\n"));
  // A right whose rook is not there is dropped, with a note; the rest stands.
  const Lines noted = uciFrozen(std::string(on) +
                                "position fen rk2r3/pppppppp/8/8/8/8/PPPPPPPP/RK2R3 w AEHae - 0 1"
                                " moves b1e1\n");
  EXPECT_EQ(noted, Lines{"info string FEN taken with changes: castling right H dropped: no king on rank 1 with a "
                         "rook on h1"});
  // Off, the same letters are standard chess's: only rooks of the a and h files castle.
  const Lines standard = uciFrozen("position fen " + std::string(kingOnB1) + " moves b1e1\n");
  ASSERT_EQ(standard.size(), 2u) << testing::PrintToString(standard);
  EXPECT_EQ(standard[1], "info string illegal move b1e1: the moves before it are played");
}

TEST(UciChess960, StartposIsTheStandardStartAndTheOptionStartsANewGame) {
  const Lines start = uciFrozen(std::string(on) + "setoption name MultiPV value 256\nposition startpos\ngo\nd\n");
  ASSERT_EQ(start.size(), 22u + 10u);
  EXPECT_EQ(lastDiagram(start), lastDiagram(uciFrozen("position startpos\nd\n")));
  // Castling in the standard start, written the 960 way.
  const std::string opened = "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 ";
  EXPECT_EQ(lastDiagram(uciFrozen(std::string(on) + opened + "e1h1\nd\n")),
            lastDiagram(uciFrozen(opened + "e1g1\nd\n")));
  // Switched off again, the standard way is back.
  EXPECT_EQ(
      lastDiagram(uciFrozen(std::string(on) + "setoption name UCI_Chess960 value false\n" + opened + "e1g1\nd\n")),
      lastDiagram(uciFrozen(opened + "e1g1\nd\n")));
  // A bad value changes nothing.
  EXPECT_EQ(uciFrozen("setoption name UCI_Chess960 value maybe\n"),
            Lines{"info string option UCI_Chess960 takes true or false, not 'maybe': unchanged"});
}

}  // namespace
