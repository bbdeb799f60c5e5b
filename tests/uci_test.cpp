// The UCI program as a GUI meets it: the real binary over pipes. Where the engine's choice
// follows the clock, a reply is checked against the legal moves the game's rules give.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "board.h"
#include "engineProcess.h"
#include "fen.h"
#include "game.h"

using tarnwick::test::EngineSession;
using tarnwick::test::legalMoves;
using tarnwick::test::runEngine;
using tarnwick::test::uciEngineBinary;

namespace {
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

constexpr const char* startFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// White to move and stalemated: taking en passant on d6 would open the bishop's diagonal to a2.
constexpr const char* enPassantStalemate = "1r4bk/8/2p5/2Pp4/8/7r/K7/7r w - d6 0 1";
constexpr const char* blackMated = "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1";

Lines uci(const std::string& input) {
  const auto result = runEngine(input, std::chrono::seconds(120), uciEngineBinary());
  EXPECT_TRUE(result.exitedCleanly()) << "status " << result.exitStatus << ", signal " << result.signal;
  EXPECT_EQ(result.err, "");
  return result.lines();
}

// The lines between two "d" diagrams: the board has 8 ranks, a blank line and the files.
constexpr std::size_t diagramLines = 10;

Lines lastDiagram(const Lines& lines) {
  if (lines.size() < diagramLines) return {};
  return Lines(lines.end() - diagramLines, lines.end());
}

// The legal moves of a position the game sets up from FEN.
std::vector<std::string> legalIn(const std::string& fen) {
  Game game;
  EXPECT_TRUE(game.setupFen(fen)) << fen;
  return legalMoves(game);
}

bool isOneOf(const std::string& move, const std::vector<std::string>& moves) {
  return std::find(moves.begin(), moves.end(), move) != moves.end();
}

// The move of an info line of the form "info depth 1 score cp N nodes N pv MOVE", or "" when the
// line has another form.
std::string infoMove(const std::string& line) {
  std::istringstream words(line);
  std::string info, depth, one, score, cp, nodes, pv, move, more;
  long centipawns = 0;
  unsigned long candidates = 0;
  words >> info >> depth >> one >> score >> cp >> centipawns >> nodes >> candidates >> pv >> move;
  const bool form = words && !(words >> more) && info == "info" && depth == "depth" && one == "1" && score == "score" &&
                    cp == "cp" && nodes == "nodes" && pv == "pv";
  return form && Board::moveFormat(move) ? move : "";
}

// One search's reply: the info line and the bestmove, whose move is legal and the info's pv.
void expectSearchReply(const Lines& lines, std::size_t at, const std::vector<std::string>& legal) {
  ASSERT_GE(lines.size(), at + 2);
  const std::string move = infoMove(lines[at]);
  ASSERT_NE(move, "") << lines[at];
  EXPECT_EQ(lines[at + 1], "bestmove " + move);
  EXPECT_TRUE(isOneOf(move, legal)) << lines[at + 1];
}

TEST(UciHandshake, AnswersTheHandshakeAndIgnoresWhatHasNoEffect) {
  EXPECT_EQ(uci("uci\nisready\ndebug on\nsetoption name Hash value 16\nregister later\nucinewgame\ndebug off\n"
                "isready\nquit\nisready\n"),
            (Lines{"id name Tarnwick 0.3.0", "id author the Tarnwick developers", "uciok", "readyok", "readyok"}));
}

TEST(UciHandshake, SaysNothingUntilSpokenToAndEndsWithItsInput) {
  EXPECT_EQ(uci(""), Lines{});
  EXPECT_EQ(uci("isready"), Lines{"readyok"});  // a last line without a line end
  EXPECT_EQ(uci("isready\r\n\r\n\n"), Lines{"readyok"});
  EngineSession engine(uciEngineBinary());
  EXPECT_TRUE(engine.silentFor(300ms));
  engine.send("isready\n");
  std::string line;
  ASSERT_TRUE(engine.readLine(line));
  EXPECT_EQ(line, "readyok");
  engine.closeInput();
  EXPECT_TRUE(engine.wait().exitedCleanly());
}

// Two ways to the same position: the diagram that "d" prints after each must be the same.
struct SamePosition {
  const char* name;
  std::string setUp;         // commands, the last of them a position
  std::string sameAs;        // one position command
  std::size_t refusals = 0;  // info string lines that the set-up is answered with
};

// A set-up whose last command is refused, whole or from a bad move on, in one info string line.
SamePosition refused(const char* name, std::string setUp, std::string sameAs) {
  return {name, std::move(setUp), std::move(sameAs), 1};
}

void PrintTo(const SamePosition& c, std::ostream* out) { *out << c.name; }
std::string samePositionName(const ::testing::TestParamInfo<SamePosition>& c) { return c.param.name; }

class UciPositions : public ::testing::TestWithParam<SamePosition> {};

TEST_P(UciPositions, ReachTheSamePositionAsItsFen) {
  const Lines first = uci(GetParam().setUp + "\nd\n");
  const Lines second = uci(GetParam().sameAs + "\nd\n");
  ASSERT_EQ(first.size(), diagramLines + GetParam().refusals) << testing::PrintToString(first);
  for (std::size_t i = 0; i < GetParam().refusals; ++i) EXPECT_TRUE(first[i].starts_with("info string ")) << first[i];
  EXPECT_EQ(lastDiagram(first), second);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, UciPositions,
    ::testing::Values(
        SamePosition{"StartposIsTheStartFen", "position startpos", std::string("position fen ") + startFen},
        SamePosition{"StartposWithMoves", "position startpos moves e2e4 e7e5 g1f3",
                     "position fen rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"},
        SamePosition{"FenWithoutCounters", "position fen 4k3/8/8/8/8/8/8/4K2R w K -",
                     "position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1"},
        SamePosition{"ContinuingTheLine", "position startpos moves e2e4\nposition startpos moves e2e4 e7e5",
                     "position fen rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2"},
        SamePosition{"FromNoMovesToMoves", "position startpos\nposition startpos moves e2e4 e7e5",
                     "position fen rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2"},
        SamePosition{"LeavingTheLine", "position startpos moves e2e4 e7e5 g1f3\nposition startpos moves d2d4",
                     "position fen rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 1"},
        SamePosition{"BackToAShorterLineAndOnAgain",
                     "position startpos moves e2e4 e7e5 g1f3\nposition startpos moves e2e4\n"
                     "position startpos moves e2e4 e7e5 g1f3",
                     "position fen rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"},
        SamePosition{"FromAFenBackToStartpos",
                     "position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1 moves e1g1\n"
                     "position startpos moves e2e4",
                     "position fen rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
        SamePosition{"AfterUcinewgame", "position startpos moves e2e4\nucinewgame\nposition startpos",
                     "position startpos"},
        SamePosition{"CastlingBothWays", "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1 e8c8",
                     "position fen 2kr3r/8/8/8/8/8/8/R4RK1 w - - 2 2"},
        SamePosition{"BlackToMoveTakesEnPassant", "position fen 4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1 moves d4e3",
                     "position fen 4k3/8/8/8/8/4p3/8/4K3 w - - 0 2"},
        SamePosition{"Promotions", "position fen 4k3/1P6/8/8/8/8/6p1/4K2R w - - 0 1 moves b7b8n g2h1r",
                     "position fen 1N2k3/8/8/8/8/8/8/4K2r w - - 0 2"}),
    samePositionName);

// A move list stops at its first bad move; the moves before it stand.
INSTANTIATE_TEST_SUITE_P(
    BadMoves, UciPositions,
    ::testing::Values(refused("IllegalAmongTheAddedMoves",
                              "position startpos moves e2e4\nposition startpos moves e2e4 e2e4",
                              "position startpos moves e2e4"),
                      refused("TheLineAfterARefusalIsReadWhole",
                              "position startpos moves e2e4\nposition startpos moves e2e4 e7e5 e1e1\n"
                              "position startpos moves e2e4 e7e5 g1f3",
                              "position fen rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"),
                      refused("Illegal", "position startpos moves e2e4 e7e5 e1e3 d2d4",
                              "position fen rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2"),
                      refused("OffTheBoard", "position startpos moves e2e4 e7e9",
                              "position fen rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"),
                      refused("PromotionLetterOnAKnight", "position startpos moves g1f3q", "position startpos"),
                      refused("PromotionLetterOnAPawnMidBoard", "position startpos moves e2e4q", "position startpos"),
                      refused("WrongSide", "position startpos moves e7e5", "position startpos"),
                      refused("CastlingWithoutTheRight", "position fen 4k3/8/8/8/8/8/8/4K2R w - - 0 1 moves e1g1",
                              "position fen 4k3/8/8/8/8/8/8/4K2R w - - 0 1"),
                      refused("EnPassantTooLate", "position startpos moves e2e4 a7a6 e4e5 d7d5 a2a3 a6a5 e5d6",
                              "position fen rnbqkbnr/1pp1pppp/8/p2pP3/8/P7/1PPP1PPP/RNBQKBNR w KQkq - 0 4")),
    samePositionName);

// A record that is malformed or describes no reachable position is refused whole.
INSTANTIATE_TEST_SUITE_P(
    BadFens, UciPositions,
    ::testing::Values(
        refused("NoWhiteKing", "position startpos moves e2e4\nposition fen 4k3/8/8/8/8/8/8/8 w - - 0 1",
                "position startpos moves e2e4"),
        refused("TwoBlackKings", "position startpos moves e2e4\nposition fen 3kk3/8/8/8/8/8/8/4K3 w - - 0 1",
                "position startpos moves e2e4"),
        refused("PawnOnTheLastRank", "position startpos moves e2e4\nposition fen 3Pk3/8/8/8/8/8/8/4K3 w - - 0 1",
                "position startpos moves e2e4"),
        refused("PawnOnTheFirstRank", "position startpos moves e2e4\nposition fen 4k3/8/8/8/8/8/8/p3K3 w - - 0 1",
                "position startpos moves e2e4"),
        refused("SevenRanks", "position startpos moves e2e4\nposition fen 4k3/8/8/8/8/8/4K3 w - - 0 1",
                "position startpos moves e2e4"),
        refused("NineFiles", "position startpos moves e2e4\nposition fen 4k4/8/8/8/8/8/8/4K3 w - - 0 1",
                "position startpos moves e2e4"),
        refused("UnknownLetter", "position startpos moves e2e4\nposition fen 4k3/8/8/8/8/8/8/4K2X w - - 0 1",
                "position startpos moves e2e4"),
        refused("UnknownSide", "position startpos moves e2e4\nposition fen 4k3/8/8/8/8/8/8/4K3 x - - 0 1",
                "position startpos moves e2e4"),
        refused("CastlingWithoutRook", "position startpos moves e2e4\nposition fen 4k3/8/8/8/8/8/8/4K3 w K - 0 1",
                "position startpos moves e2e4"),
        refused("CastlingWithoutKingOnItsSquare",
                "position startpos moves e2e4\nposition fen r3k3/8/8/8/8/8/8/R2K4 w Q - 0 1",
                "position startpos moves e2e4"),
        refused("CastlingOfAnotherVariant",
                "position startpos moves e2e4\nposition fen r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1",
                "position startpos moves e2e4"),
        refused("EnPassantWithoutADoubleStep",
                "position startpos moves e2e4\nposition fen 4k3/8/8/3p4/8/8/8/4K3 w - e6 0 1",
                "position startpos moves e2e4"),
        refused("EnPassantOnTheWrongRank",
                "position startpos moves e2e4\nposition fen 4k3/8/8/8/3p4/8/8/4K3 w - d3 0 1",
                "position startpos moves e2e4"),
        refused("SideNotToMoveInCheck",
                "position startpos moves e2e4\nposition fen 4k3/8/8/8/8/8/8/4K2R w - - 0 1\n"
                "position fen 4k2R/8/8/8/8/8/8/4K3 w - - 0 1",
                "position fen 4k3/8/8/8/8/8/8/4K2R w - - 0 1"),
        refused("CounterNotANumber", "position startpos moves e2e4\nposition fen 4k3/8/8/8/8/8/8/4K3 w - - x 1",
                "position startpos moves e2e4"),
        refused("TooFewFields", "position startpos moves e2e4\nposition fen 4k3/8/8/8/8/8/8/4K3 w",
                "position startpos moves e2e4"),
        refused("NoFieldsAndMoves", "position startpos moves e2e4\nposition fen moves e7e5",
                "position startpos moves e2e4"),
        refused("NeitherStartposNorFen", "position startpos moves e2e4\nposition moves e7e5",
                "position startpos moves e2e4"),
        refused("ExtraFieldsAfterTheSameStart",
                "position fen 4k3/8/8/8/8/8/8/4K2R w - - 0 1 moves e1f1\n"
                "position fen 4k3/8/8/8/8/8/8/4K2R w - - 0 1 junk moves e1d1",
                "position fen 4k3/8/8/8/8/8/8/4K2R w - - 0 1 moves e1f1")),
    samePositionName);

// Each refused record or move is named in one info string line, and nothing else is said.
TEST(UciBadInput, EachRefusalIsOneInfoStringLine) {
  const std::vector<std::string> refused = {"position fen 4k3/8/8/8/8/8/8/8 w - - 0 1",
                                            "position fen 4k2R/8/8/8/8/8/8/4K3 w - - 0 1",
                                            "position fen",
                                            "position moves e2e4",
                                            "position startpos moves e2e4 e2e4",
                                            "position startpos moves x"};
  for (const std::string& command : refused) {
    const Lines lines = uci(command + "\n");
    ASSERT_EQ(lines.size(), 1u) << command;
    EXPECT_TRUE(lines[0].starts_with("info string ")) << lines[0];
  }
}

TEST(UciBadInput, UnknownTokensAreSkippedAndTheRestOfTheLineParsed) {
  EXPECT_EQ(uci("joho isready\nxyzzy\n\nisready now\ndebug maybe on\n"),
            (Lines{"info string skipped unknown token: joho", "readyok", "info string skipped unknown token: xyzzy",
                   "info string skipped unknown token: now", "readyok", "info string skipped unknown token: maybe"}));
  const Lines lines = uci("position foo startpos bar baz moves e2e4\nd\n");
  ASSERT_EQ(lines.size(), 1 + diagramLines);
  EXPECT_EQ(lines[0], "info string skipped unknown tokens: foo bar baz");
  EXPECT_EQ(lastDiagram(lines), lastDiagram(uci("position startpos moves e2e4\nd\n")));
}

TEST(UciBadInput, LongLinesAreHandledWhole) {
  const std::string junk(1 << 20, 'z');
  const Lines lines = uci(junk + "\nisready\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "info string skipped unknown token: " + junk);
  EXPECT_EQ(lines[1], "readyok");

  // A knight shuffle of 20,000 plies, sent whole twice, the second time one ply longer.
  std::string shuffle = "position startpos moves";
  const char* cycle[] = {" g1f3", " g8f6", " f3g1", " f6g8"};
  for (int i = 0; i < 20000; ++i) shuffle += cycle[i % 4];
  const Lines shuffled = uci(shuffle + "\n" + shuffle + " g1f3\nd\ngo\n");
  ASSERT_EQ(shuffled.size(), diagramLines + 2);
  EXPECT_EQ(Lines(shuffled.begin(), shuffled.begin() + diagramLines),
            lastDiagram(uci("position startpos moves g1f3\nd\n")));
  expectSearchReply(shuffled, diagramLines, legalIn("rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1"));
}

// Every "go" gets one info line and one bestmove at once, whatever its parameters say.
TEST(UciGo, AnswersEveryFormAtOnceWithALegalMove) {
  const std::vector<std::string> forms = {"go",
                                          "go wtime 300000 btime 300000 winc 2000 binc 2000",
                                          "go movestogo 40 wtime 1 btime 1",
                                          "go wtime -50 btime 10",
                                          "go depth 5",
                                          "go nodes 100",
                                          "go movetime 50",
                                          "go mate 3",
                                          "go searchmoves e2e4 d2d4",
                                          "go searchmoves e2e4 depth 2"};
  const auto legal = legalIn(startFen);
  for (const std::string& form : forms) {
    SCOPED_TRACE(form);
    const Lines lines = uci("position startpos\n" + form + "\n");
    ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
    expectSearchReply(lines, 0, legal);
  }
  const Lines blackToMove = uci("position startpos moves e2e4\ngo\n");
  expectSearchReply(blackToMove, 0, legalIn("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"));
  const Lines withJunk = uci("position startpos\ngo depth x wtime 10 frobnicate\n");
  ASSERT_EQ(withJunk.size(), 3u);
  EXPECT_EQ(withJunk[0], "info string skipped unknown tokens: depth x frobnicate");
  expectSearchReply(withJunk, 1, legal);
}

// The only legal move, and its score from the engine's side: material and mobility after it.
TEST(UciGo, ScoresTheOnlyMoveFromTheEnginesSide) {
  // After Kxb2: king 25 and eight moves for white, king 25 and three moves for black.
  EXPECT_EQ(uci("position fen 7k/8/8/8/8/8/1r6/K7 w - - 0 1\ngo\n"),
            (Lines{"info depth 1 score cp 500 nodes 3 pv a1b2", "bestmove a1b2"}));
  EXPECT_EQ(uci("position fen k7/1R6/8/8/8/8/8/7K b - - 0 1\ngo\n"),
            (Lines{"info depth 1 score cp 500 nodes 3 pv a8b7", "bestmove a8b7"}));
}

struct Terminal {
  const char* name;
  std::string fen;
  std::string info;
};

void PrintTo(const Terminal& c, std::ostream* out) { *out << c.name; }

class UciTerminal : public ::testing::TestWithParam<Terminal> {};

TEST_P(UciTerminal, AnswersBestmoveNoneAtOnceOrWhenStopped) {
  EXPECT_EQ(uci("position fen " + GetParam().fen + "\ngo\n"), (Lines{GetParam().info, "bestmove (none)"}));
  EXPECT_EQ(uci("position fen " + GetParam().fen + "\ngo infinite\nisready\nstop\n"),
            (Lines{GetParam().info, "readyok", "bestmove (none)"}));
}

INSTANTIATE_TEST_SUITE_P(Positions, UciTerminal,
                         ::testing::Values(Terminal{"Checkmate", blackMated, "info depth 0 score mate 0"},
                                           Terminal{"Stalemate", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
                                                    "info depth 0 score cp 0"},
                                           Terminal{"StalemateThatEnPassantWouldBreakIllegally", enPassantStalemate,
                                                    "info depth 0 score cp 0"}),
                         [](const ::testing::TestParamInfo<Terminal>& c) { return std::string(c.param.name); });

TEST(UciTerminal, MateReachedThroughMoves) {
  EXPECT_EQ(uci("position startpos moves f2f3 e7e5 g2g4 d8h4\ngo\n"),
            (Lines{"info depth 0 score mate 0", "bestmove (none)"}));
}

// "go infinite" and "go ponder" hold bestmove back; "stop" and "ponderhit" release it, once.
class UciHeldSearch : public ::testing::Test {
 protected:
  void SetUp() override { engine.send("position startpos\n"); }

  std::string next() {
    std::string line;
    EXPECT_TRUE(engine.readLine(line));
    return line;
  }
  void expectHeldReply(const std::string& release) {
    const std::string info = next();
    const std::string move = infoMove(info);
    ASSERT_NE(move, "") << info;
    EXPECT_TRUE(engine.silentFor(300ms));
    engine.send("isready\n");
    EXPECT_EQ(next(), "readyok");
    engine.send(release + "\n");
    EXPECT_EQ(next(), "bestmove " + move);
  }

  EngineSession engine{uciEngineBinary()};
};

TEST_F(UciHeldSearch, InfiniteUntilStop) {
  engine.send("go infinite\n");
  expectHeldReply("stop");
  engine.send("stop\n");
  EXPECT_TRUE(engine.silentFor(300ms));
}

TEST_F(UciHeldSearch, PonderUntilPonderhit) {
  engine.send("go ponder wtime 1000 btime 1000\n");
  expectHeldReply("ponderhit");
  engine.send("stop\nponderhit\n");
  EXPECT_TRUE(engine.silentFor(300ms));
}

TEST_F(UciHeldSearch, PonderUntilStop) {
  engine.send("go ponder\n");
  expectHeldReply("stop");
}

TEST_F(UciHeldSearch, InfinitePonderIsStillInfiniteAfterPonderhit) {
  engine.send("go ponder infinite\nponderhit\n");
  expectHeldReply("stop");
}

TEST_F(UciHeldSearch, ANewGoEndsTheHeldSearchFirst) {
  engine.send("go infinite\n");
  const std::string info = next();
  engine.send("go\n");
  EXPECT_TRUE(next().starts_with("bestmove ")) << "the held search's bestmove";
  EXPECT_NE(infoMove(next()), "");
  EXPECT_TRUE(next().starts_with("bestmove "));
}

TEST(UciEndOfInput, EndsCleanlyWithASearchHeldOpen) {
  const Lines lines = uci("position startpos\ngo infinite");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(infoMove(lines[0]), "") << lines[0];
}

}  // namespace
