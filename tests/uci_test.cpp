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

// With the clock frozen, which also makes the info line's time 0.
Lines uciFrozen(const std::string& input, std::uint32_t seconds) {
  const auto result =
      runEngine(input, std::chrono::seconds(120), uciEngineBinary(), {"--frozen-clock", std::to_string(seconds)});
  EXPECT_TRUE(result.exitedCleanly()) << "status " << result.exitStatus << ", signal " << result.signal;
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

std::string joinedMoves(const std::vector<std::string>& moves) {
  std::string text;
  for (const std::string& move : moves) text += (text.empty() ? "" : " ") + move;
  return text;
}

bool isOneOf(const std::string& move, const std::vector<std::string>& moves) {
  return std::find(moves.begin(), moves.end(), move) != moves.end();
}

// What a search's info line says: "info depth 1 [multipv K] score cp S nodes N time T pv MOVE".
struct SearchInfo {
  int multipv = 0;  // 0 when the line has no multipv field
  long centipawns = 0;
  std::string move;
};

// The line read as a search's info line; a move of "" when the line has another form.
SearchInfo readInfo(const std::string& line) {
  std::istringstream words(line);
  std::string info, depth, one, field, cp, nodes, time, pv, move, more;
  SearchInfo read;
  unsigned long candidates = 0;
  long milliseconds = -1;
  words >> info >> depth >> one >> field;
  if (field == "multipv") words >> read.multipv >> field;
  words >> cp >> read.centipawns >> nodes >> candidates >> time >> milliseconds >> pv >> move;
  const bool form = words && !(words >> more) && info == "info" && depth == "depth" && one == "1" && field == "score" &&
                    cp == "cp" && nodes == "nodes" && time == "time" && milliseconds >= 0 && pv == "pv";
  if (form && Board::moveFormat(move)) read.move = move;
  return read;
}

std::string infoMove(const std::string& line) { return readInfo(line).move; }

// One search's reply: the info line and the bestmove, whose move is legal and the info's pv.
void expectSearchReply(const Lines& lines, std::size_t at, const std::vector<std::string>& legal) {
  ASSERT_GE(lines.size(), at + 2);
  const std::string move = infoMove(lines[at]);
  ASSERT_NE(move, "") << lines[at];
  EXPECT_EQ(lines[at + 1], "bestmove " + move);
  EXPECT_TRUE(isOneOf(move, legal)) << lines[at + 1];
}

TEST(UciHandshake, AnswersTheHandshakeAndIgnoresWhatHasNoEffect) {
  EXPECT_EQ(
      uci("uci\nisready\ndebug on\nregister later\nucinewgame\ndebug off\nisready\nquit\nisready\n"),
      (Lines{"id name Tarnwick 0.3.0", "id author the Tarnwick developers",
             "option name MultiPV type spin default 1 min 1 max 256", "option name Ponder type check default false",
             "option name UCI_Chess960 type check default false", "uciok", "readyok", "readyok"}));
}

TEST(UciHandshake, SaysNothingUntilSpokenToAndEndsWithItsInput) {
  EXPECT_EQ(uci(""), Lines{});
  EXPECT_EQ(uci("isready"), Lines{"readyok"});  // a last line without a line end
  EXPECT_EQ(uci("isready\r\n\r\n\n"), Lines{"readyok"});
  EXPECT_EQ(uci("isready\risready\r\risready"), (Lines{"readyok", "readyok", "readyok"}));  // a bare CR ends a line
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

// A set-up taken as the record means it, with one info string line on what was dropped or skipped.
SamePosition noted(const char* name, std::string setUp, std::string sameAs) {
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
    ::testing::Values(
        refused("IllegalAmongTheAddedMoves", "position startpos moves e2e4\nposition startpos moves e2e4 e2e4",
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
        refused("MalformedInTheMiddle", "position startpos moves e2e4 x9 e7e5", "position startpos moves e2e4"),
        SamePosition{"TheShortCutNeverBuildsOnARefusedLine",
                     "position startpos moves e2e9\nposition startpos moves e2e9 e2e4", "position startpos", 2},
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
        refused("SideNotToMoveInCheck",
                "position startpos moves e2e4\nposition fen 4k3/8/8/8/8/8/8/4K2R w - - 0 1\n"
                "position fen 4k2R/8/8/8/8/8/8/4K3 w - - 0 1",
                "position fen 4k3/8/8/8/8/8/8/4K2R w - - 0 1"),
        refused("TooFewFields", "position startpos moves e2e4\nposition fen 4k3/8/8/8/8/8/8/4K3 w",
                "position startpos moves e2e4"),
        refused("NoFieldsAndMoves", "position startpos moves e2e4\nposition fen moves e7e5",
                "position startpos moves e2e4"),
        refused("NeitherStartposNorFen", "position startpos moves e2e4\nposition moves e7e5",
                "position startpos moves e2e4"),
        refused("AShortRank", "position startpos moves e2e4\nposition fen 4k3/7/8/8/8/8/8/4K3 w - -",
                "position startpos moves e2e4"),
        refused("AShortLastRank", "position startpos moves e2e4\nposition fen 4k3/8/8/8/8/8/8/4K2 w - -",
                "position startpos moves e2e4"),
        refused("ARepeatedCastlingLetter", "position startpos moves e2e4\nposition fen 4k3/8/8/8/8/8/8/4K2R w KK -",
                "position startpos moves e2e4")),
    samePositionName);

// What GUIs and databases send is set up as the record means it; one info string line says what
// was dropped or skipped.
INSTANTIATE_TEST_SUITE_P(
    ForgivingFens, UciPositions,
    ::testing::Values(
        noted("CastlingWithoutRookDropped", "position fen 4k3/8/8/8/8/8/8/4K3 w K - 0 1",
              "position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1"),
        noted("CastlingWithoutKingOnItsSquareDropped", "position fen r3k3/8/8/8/8/8/8/R2K4 w Qq - 0 1 moves d1c1",
              "position fen r3k3/8/8/8/8/8/8/R1K5 b q - 1 1"),
        noted("EnPassantWithoutADoubleStepIgnored", "position fen 4k3/8/8/3p4/8/8/8/4K3 w - e6 0 1",
              "position fen 4k3/8/8/3p4/8/8/8/4K3 w - - 0 1"),
        noted("EnPassantOnTheWrongRankIgnored", "position fen 4k3/8/8/8/3p4/8/8/4K3 w - d3 0 1",
              "position fen 4k3/8/8/8/3p4/8/8/4K3 w - - 0 1"),
        noted("CounterNotANumberIsAnUnknownToken", "position fen 4k3/8/8/8/8/8/8/4K3 w - - x 1",
              "position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1"),
        noted("MoreFieldsThanARecordHasAreUnknownTokens",
              "position fen 4k3/8/8/8/8/8/8/4K2R w - - 0 1 moves e1f1\n"
              "position fen 4k3/8/8/8/8/8/8/4K2R w - - 0 1 junk moves e1d1",
              "position fen 4k3/8/8/8/8/8/8/4K2R w - - 0 1 moves e1d1"),
        SamePosition{"ShredderCastlingLetters", "position fen r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1 moves e1g1 e8c8",
                     "position fen 2kr3r/8/8/8/8/8/8/R4RK1 w - - 2 2"},
        SamePosition{"XFenLettersMixedWithKQkq", "position fen r3k2r/8/8/8/8/8/8/R3K2R w KAqh - moves e1c1 e8g8",
                     "position fen r4rk1/8/8/8/8/8/8/2KR3R w - - 2 2"},
        SamePosition{"DashesAsCounters", "position fen 4k3/8/8/8/8/8/8/4K2R w K - - - moves e1g1",
                     "position fen 4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
        SamePosition{"UpperCasePromotionLetters", "position fen 4k3/1P6/8/8/8/8/6p1/4K2R w - - 0 1 moves b7b8N g2h1R",
                     "position fen 1N2k3/8/8/8/8/8/8/4K2r w - - 0 2"}),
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
  EXPECT_EQ(lines[0], "info string skipped unknown token: " + std::string(100, 'z') + "...");
  EXPECT_EQ(lines[1], "readyok");
  EXPECT_EQ(uci("\x01\xff\x7f\\ isready\n"),
            (Lines{"info string skipped unknown token: \\x01\\xFF\\x7F\\", "readyok"}));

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

// The score is in centipawns from the engine's side: 100 a pawn of material (the kings cancel)
// and 3 a candidate move of mobility, after the chosen move.
TEST(UciGo, ScoresTheOnlyMoveFromTheEnginesSide) {
  // After Kxb2: a king each, eight candidate moves for white and three for black.
  EXPECT_EQ(uciFrozen("position fen 7k/8/8/8/8/8/1r6/K7 w - - 0 1\ngo\n", 0),
            (Lines{"info depth 1 score cp 15 nodes 3 time 0 pv a1b2", "bestmove a1b2"}));
  EXPECT_EQ(uciFrozen("position fen k7/1R6/8/8/8/8/8/7K b - - 0 1\ngo\n", 0),
            (Lines{"info depth 1 score cp 15 nodes 3 time 0 pv a8b7", "bestmove a8b7"}));
}

TEST(UciGo, ScoresOnTheCentipawnScale) {
  struct Case {
    std::string position;
    long low;
    long high;
  };
  const std::vector<Case> cases = {
      {"startpos", -200, 200},
      {"startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6", -200, 200},
      {"fen 4k3/8/8/8/8/8/8/3QK3 w - - 0 1", 800, 1100},
      {"fen 4k3/8/8/8/8/8/8/3QK3 b - - 0 1", -1100, -800},
      {"fen rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", -1100, -800},
  };
  for (const Case& c : cases) {
    const Lines lines = uci("position " + c.position + "\ngo\n");
    ASSERT_EQ(lines.size(), 2u) << c.position;
    const SearchInfo info = readInfo(lines[0]);
    ASSERT_NE(info.move, "") << lines[0];
    EXPECT_GE(info.centipawns, c.low) << c.position;
    EXPECT_LE(info.centipawns, c.high) << c.position;
  }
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

// The end of input and "quit" end a search held open with its bestmove.
TEST(UciEndOfInput, SendsTheHeldBestmoveFirst) {
  for (const std::string end : {"", "\nquit\nisready\n"}) {
    const Lines lines = uci("position startpos\ngo infinite" + end);
    ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
    EXPECT_EQ(lines[1], "bestmove " + infoMove(lines[0]));
  }
}

// After a position line that was not taken whole, "go" never answers for another position: one
// info string says why, and the bestmove is (none), until a position line is taken again.
TEST(UciRefusedPosition, GoAnswersNoMoveUntilAPositionIsTaken) {
  const std::vector<std::string> refusals = {
      "position startpos moves e2e4\nposition fen 4k3/8/8/8/8/8/8/8 w - - 0 1",
      "position startpos moves e2e4\nposition fen 4k2R/8/8/8/8/8/8/4K3 w - - 0 1",
      "position startpos moves e2e4\nposition fen 4k3/7/8/8/8/8/8/4K3 w - -",
      "position startpos moves e2e4 e7e5 e1e3",
      "position startpos moves e2e4 x9 e7e5",
      "position startpos moves e2e9\nposition startpos moves e2e9 e2e4",
      "position startpos moves e2e4\nposition moves e7e5",
  };
  for (const std::string& refusal : refusals) {
    SCOPED_TRACE(refusal);
    const Lines lines = uci(refusal + "\ngo\ngo infinite\nstop\n");
    ASSERT_GE(lines.size(), 4u);
    const Lines replies(lines.end() - 4, lines.end());
    EXPECT_TRUE(replies[0].starts_with("info string no move: the last position line was refused (")) << replies[0];
    EXPECT_EQ(replies[1], "bestmove (none)");
    EXPECT_EQ(replies[2], replies[0]);
    EXPECT_EQ(replies[3], "bestmove (none)");

    for (const std::string taken : {"position startpos", "ucinewgame"}) {
      const Lines again = uci(refusal + "\n" + taken + "\ngo\n");
      ASSERT_GE(again.size(), 2u);
      expectSearchReply(again, again.size() - 2, legalIn(startFen));
    }
  }
}

TEST(UciRefusedPosition, PositionsTakenWholeAnswerForThemselves) {
  struct Case {
    std::string setUp;
    std::string fen;  // the position the setup ends in
  };
  const std::vector<Case> cases = {
      {"position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1 moves e1g1\nucinewgame\nposition startpos", startFen},
      {"position fen 8/4P3/8/8/8/8/k7/7K w - - 0 1 moves e7e8Q", "4Q3/8/8/8/8/8/k7/7K b - - 0 1"},
      {"position startpos moves e2e4 e7e5\nposition startpos moves e2e4 e7e5 junk\nposition startpos moves d2d4",
       "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 1"},
      {"position startpos moves e2e9\nposition fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1 x", "4k3/8/8/8/8/8/8/4K2R w K - 0 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setUp);
    const Lines lines = uci(c.setUp + "\ngo\n");
    ASSERT_GE(lines.size(), 2u);
    expectSearchReply(lines, lines.size() - 2, legalIn(c.fen));
  }
}

// The legal moves among `allowed`, in the engine's candidate order.
std::vector<std::string> legalAmong(const std::string& fen, const std::vector<std::string>& allowed) {
  std::vector<std::string> legal = legalIn(fen);
  std::erase_if(legal, [&](const std::string& move) { return !isOneOf(move, allowed); });
  return legal;
}

// "go searchmoves" picks by the engine's own rule among the legal moves the GUI lists.
TEST(UciGo, SearchmovesRestrictTheChoice) {
  const std::vector<std::vector<std::string>> lists = {
      {"e2e4", "d2d4", "g1f3"}, {"b1c3", "e2e5", "a2a3"}, {"g1h3", "e2e5"}, {"h2h4", "a7a5", "a2a4"}};
  for (const auto& list : lists) {
    const std::vector<std::string> legal = legalAmong(startFen, list);
    for (std::uint32_t seconds = 0; seconds < 3; ++seconds) {
      const Lines lines = uciFrozen("position startpos\ngo searchmoves " + joinedMoves(list) + "\n", seconds);
      ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
      EXPECT_EQ(lines[1], "bestmove " + legal[seconds % legal.size()]) << joinedMoves(list);
    }
  }
  // None of them legal: said, and the choice is among all the moves.
  const Lines lines = uciFrozen("position startpos\ngo searchmoves e2e5 e7e5 depth 3\n", 7);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "info string none of the searchmoves is legal: the engine chooses among all its moves");
  const std::vector<std::string> all = legalIn(startFen);
  EXPECT_EQ(lines[2], "bestmove " + all[7 % all.size()]);
}

// MultiPV N: the chosen move first, then the other legal moves by their score, best first.
TEST(UciOptions, MultiPvListsTheChosenMoveThenTheOthersBestFirst) {
  const std::string fen = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2";
  const std::vector<std::string> legal = legalIn(fen);
  for (const std::size_t wanted : {1u, 2u, 5u, 256u}) {
    SCOPED_TRACE(wanted);
    const Lines lines =
        uci("setoption name MultiPV value " + std::to_string(wanted) + "\nposition startpos moves e2e4 e7e5\ngo\n");
    const std::size_t count = std::min(wanted, legal.size());
    ASSERT_EQ(lines.size(), count + 1);
    std::vector<std::string> seen;
    for (std::size_t k = 0; k < count; ++k) {
      const SearchInfo info = readInfo(lines[k]);
      ASSERT_NE(info.move, "") << lines[k];
      EXPECT_EQ(info.multipv, wanted == 1 ? 0 : static_cast<int>(k + 1));
      EXPECT_TRUE(isOneOf(info.move, legal)) << lines[k];
      EXPECT_FALSE(isOneOf(info.move, seen)) << lines[k];
      if (k >= 2) {
        EXPECT_LE(info.centipawns, readInfo(lines[k - 1]).centipawns) << lines[k];
      }
      seen.push_back(info.move);
    }
    EXPECT_EQ(lines[count], "bestmove " + seen.front());
  }
}

// With Ponder on, the bestmove names the engine's own answer to it, unless the move ends the game.
TEST(UciOptions, PonderNamesTheEnginesOwnAnswer) {
  for (std::uint32_t seconds = 0; seconds < 3; ++seconds) {
    const Lines lines = uciFrozen("setoption name Ponder value true\nposition startpos moves e2e4\ngo\n", seconds);
    ASSERT_EQ(lines.size(), 2u);
    std::istringstream words(lines[1]);
    std::string bestmove, move, ponder, answer;
    words >> bestmove >> move >> ponder >> answer;
    EXPECT_EQ(ponder, "ponder") << lines[1];
    const Lines after = uciFrozen("position startpos moves e2e4 " + move + "\ngo\n", seconds);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1], "bestmove " + answer);
  }
  const std::string mateInOne = "6k1/5ppp/8/8/8/8/8/R6K w - - 0 1";
  const std::vector<std::string> legal = legalIn(mateInOne);
  const auto mate = static_cast<std::uint32_t>(std::find(legal.begin(), legal.end(), "a1a8") - legal.begin());
  const Lines lines = uciFrozen("setoption name Ponder value true\nposition fen " + mateInOne + "\ngo\n", mate);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "bestmove a1a8");
}

TEST(UciOptions, NamesAreCaseInsensitiveAndBadValuesChangeNothing) {
  const Lines lines =
      uci("setoption name multipv value 2\nsetoption name MULTIPV value 0\nsetoption name MultiPV value x\n"
          "setoption name Hash value 16\nsetoption name ponder value maybe\nsetoption name UCI_Chess960 value true\n"
          "setoption name uci_chess960 value false\nsetoption value 3\nposition startpos\ngo\n");
  // UCI_Chess960 is taken in silence, either way.
  ASSERT_EQ(lines.size(), 8u) << testing::PrintToString(lines);
  EXPECT_EQ(lines[0], "info string option MULTIPV takes a whole number from 1 to 256, not '0': unchanged");
  EXPECT_EQ(lines[1], "info string option MultiPV takes a whole number from 1 to 256, not 'x': unchanged");
  EXPECT_EQ(lines[2], "info string unknown option: Hash");
  EXPECT_EQ(lines[3], "info string option ponder takes true or false, not 'maybe': unchanged");
  EXPECT_EQ(lines[4], "info string setoption without a name: value 3");
  EXPECT_EQ(readInfo(lines[5]).multipv, 1);
  EXPECT_EQ(readInfo(lines[6]).multipv, 2);
  EXPECT_TRUE(lines[7].starts_with("bestmove ")) << lines[7];
  EXPECT_EQ(lines[7].find(" ponder "), std::string::npos);
}

}  // namespace
