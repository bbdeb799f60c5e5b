// The UCI program as a GUI meets it: the real binary over pipes. Where the engine's choice
// follows the clock, a reply is checked against the legal moves the game's rules give.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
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

// With the clock frozen, which also makes the info line's time 1, the least it says.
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

// What a search's info line says: "info depth 1 [multipv K] score cp S nodes N time T pv MOVE",
// or "score mate 1" for a move that mates.
struct SearchInfo {
  int multipv = 0;  // 0 when the line has no multipv field
  long centipawns = 0;
  bool mates = false;
  long milliseconds = -1;
  std::string move;
  // The score as the line writes it: "cp S" or "mate 1".
  [[nodiscard]] std::string score() const { return mates ? "mate 1" : "cp " + std::to_string(centipawns); }
};

// The line read as a search's info line; a move of "" when the line has another form. The time
// is at least 1: GUIs take no line that says it took no time.
SearchInfo readInfo(const std::string& line) {
  std::istringstream words(line);
  std::string info, depth, one, field, unit, nodes, time, pv, move, more;
  SearchInfo read;
  unsigned long candidates = 0;
  long value = 0;
  words >> info >> depth >> one >> field;
  if (field == "multipv") words >> read.multipv >> field;
  words >> unit >> value >> nodes >> candidates >> time >> read.milliseconds >> pv >> move;
  read.mates = unit == "mate" && value == 1;
  if (unit == "cp") read.centipawns = value;
  const bool form = words && !(words >> more) && info == "info" && depth == "depth" && one == "1" && field == "score" &&
                    (unit == "cp" || read.mates) && nodes == "nodes" && time == "time" && read.milliseconds >= 1 &&
                    pv == "pv";
  if (form && Board::moveFormat(move)) read.move = move;
  return read;
}

std::string infoMove(const std::string& line) { return readInfo(line).move; }

// An info line with its count of candidates written as N.
std::string withoutNodes(std::string line) {
  const std::size_t at = line.find(" nodes ");
  if (at == std::string::npos) return line;
  const std::size_t end = line.find(' ', at + 7);
  return line.replace(at + 7, end - at - 7, "N");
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
  EXPECT_EQ(
      uci("uci\nisready\ndebug on\nregister later\nucinewgame\ndebug off\nisready\nquit\nisready\n"),
      (Lines{"id name Tarnwick 0.4.0", "id author the Tarnwick developers",
             "option name MultiPV type spin default 1 min 1 max 256", "option name Ponder type check default false",
             "option name UCI_Chess960 type check default false",
             "option name Threads type spin default 1 min 1 max 1024",
             "option name Hash type spin default 16 min 1 max 33554432", "option name Clear Hash type button",
             "option name Move Overhead type spin default 10 min 0 max 5000",
             "option name SyzygyPath type string default <empty>", "option name UCI_ShowWDL type check default false",
             "option name UCI_AnalyseMode type check default false",
             "option name UCI_Opponent type string default <empty>",
             "option name Debug Log File type string default <empty>", "uciok", "readyok", "readyok"}));
}

// Its greeting is its one line before it is asked anything: GUIs such as Scid send "uci" only
// once the engine has written a line.
TEST(UciHandshake, GreetsOnceAndThenSaysNothingUntilSpokenToAndEndsWithItsInput) {
  const auto greeted = runEngine("", std::chrono::seconds(120), uciEngineBinary());
  EXPECT_EQ(greeted.greeting, "Tarnwick 0.4.0 by the Tarnwick developers");
  EXPECT_EQ(greeted.out, "");
  EXPECT_EQ(uci(""), Lines{});
  EXPECT_EQ(uci("isready"), Lines{"readyok"});  // a last line without a line end
  EXPECT_EQ(uci("isready\r\n\r\n\n"), Lines{"readyok"});
  EXPECT_EQ(uci("isready\risready\r\risready"), (Lines{"readyok", "readyok", "readyok"}));  // a bare CR ends a line
  EngineSession engine(uciEngineBinary());
  EXPECT_TRUE(engine.readGreeting());
  EXPECT_TRUE(engine.silentFor(300ms));
  engine.send("isready\n");
  std::string line;
  ASSERT_TRUE(engine.readLine(line));
  EXPECT_EQ(line, "readyok");
  engine.closeInput();
  EXPECT_TRUE(engine.wait().exitedCleanly());
}

// A bare carriage return ends a command at once, with the pipe kept open and no line feed to
// come; a carriage return and line feed together end one command.
TEST(UciHandshake, ABareCarriageReturnEndsACommandAtOnce) {
  EngineSession engine(uciEngineBinary());
  ASSERT_TRUE(engine.readGreeting());
  std::string line;
  engine.send("uci\r");
  for (int i = 0; i < 20 && line != "uciok"; ++i) ASSERT_TRUE(engine.readLine(line)) << "the answer to uci ended";
  EXPECT_EQ(line, "uciok");
  engine.send("isready\r");
  ASSERT_TRUE(engine.readLine(line));
  EXPECT_EQ(line, "readyok");
  engine.send("\nisready\r\n\risready\r");
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(engine.readLine(line));
    EXPECT_EQ(line, "readyok");
  }
  EXPECT_TRUE(engine.silentFor(300ms));
  engine.send("position startpos moves e2e4\rgo\r");
  ASSERT_TRUE(engine.readLine(line));
  ASSERT_NE(infoMove(line), "") << line;
  ASSERT_TRUE(engine.readLine(line));
  EXPECT_TRUE(line.starts_with("bestmove ")) << line;
  engine.send("quit\r");
  EXPECT_FALSE(engine.readLine(line)) << line;
  EXPECT_TRUE(engine.outputEnded()) << "the engine still runs after quit";
  EXPECT_TRUE(engine.wait().exitedCleanly());
  // Nothing after a quit that a carriage return ends is read.
  EXPECT_EQ(uci("quit\risready\n"), Lines{});
  EXPECT_EQ(uci("isready\rquit\risready\r\n"), Lines{"readyok"});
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
        refused("CaptureOfAnOwnPiece", "position startpos moves g1f3 e7e5 e2f3", "position startpos moves g1f3 e7e5"),
        refused("EnPassantFromTheWrongRank", "position fen 4k3/3p4/8/8/8/4P3/8/4K3 b - - 0 1 moves d7d5 e3d4",
                "position fen 4k3/8/8/3p4/8/4P3/8/4K3 w - d6 0 2"),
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

// An info string quotes at most 100 bytes of what it was sent, and marks only a longer text as cut.
TEST(UciBadInput, QuotesAHundredBytesWholeAndMarksOnlyMore) {
  for (const std::size_t length : {99u, 100u, 101u}) {
    const Lines lines = uci(std::string(length, 'y') + "\n");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "info string skipped unknown token: " + std::string(std::min<std::size_t>(length, 100), 'y') +
                            (length > 100 ? "..." : ""));
  }
}

// A position line with skipped tokens is never the line that the next one continues: its
// repeat with a move more is read whole, and its tokens are reported again.
TEST(UciBadInput, ARepeatedLineSaysAgainWhatItSkips) {
  const Lines lines = uci("position foo startpos moves e2e4\nposition foo startpos moves e2e4 e7e5\nd\n");
  ASSERT_EQ(lines.size(), 2 + diagramLines) << testing::PrintToString(lines);
  EXPECT_EQ(lines[0], "info string skipped unknown token: foo");
  EXPECT_EQ(lines[1], "info string skipped unknown token: foo");
  EXPECT_EQ(lastDiagram(lines), lastDiagram(uci("position startpos moves e2e4 e7e5\nd\n")));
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
            (Lines{"info depth 1 score cp 15 nodes 3 time 1 pv a1b2", "bestmove a1b2"}));
  EXPECT_EQ(uciFrozen("position fen k7/1R6/8/8/8/8/8/7K b - - 0 1\ngo\n", 0),
            (Lines{"info depth 1 score cp 15 nodes 3 time 1 pv a8b7", "bestmove a8b7"}));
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
  void SetUp() override {
    ASSERT_TRUE(engine.readGreeting());
    engine.send("position startpos\n");
  }

  std::string next() {
    std::string line;
    EXPECT_TRUE(engine.readLine(line));
    return line;
  }
  // The held search's info line at once, its bestmove only after `release`; after "ponderhit"
  // the info line again first, since a GUI may drop what came while it pondered, with the time
  // since "go" then.
  void expectHeldReply(const std::string& release) {
    const std::string info = next();
    const std::string move = infoMove(info);
    ASSERT_NE(move, "") << info;
    EXPECT_TRUE(engine.silentFor(300ms));
    engine.send("isready\n");
    EXPECT_EQ(next(), "readyok");
    engine.send(release + "\n");
    if (release == "ponderhit") {
      const std::string again = next();
      const std::size_t time = info.find(" time ");
      EXPECT_EQ(again.substr(0, time), info.substr(0, time));
      EXPECT_EQ(readInfo(again).move, move) << again;
      EXPECT_GE(readInfo(again).milliseconds, 300) << again;
    }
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

// A legal move and its line's score: the position after it counted from the mover's side, or
// "mate 1" when the opponent then has no legal move and is in check, "cp 0" when it has none
// and is not.
struct ExpectedLine {
  std::string move;
  std::string score;
  bool mates = false;
  long centipawns = 0;
};

// Every legal move of the side to move, in candidate order, with its score, from the rules of
// the library: the move played, the position counted whole, its replies tried.
std::vector<ExpectedLine> expectedLines(Game& game) {
  const int side = game.getTurn();
  std::vector<ExpectedLine> lines;
  for (const std::string& move : legalMoves(game)) {
    EXPECT_TRUE(game.move(move)) << move;
    const bool noReply = legalMoves(game).empty();
    const bool checked = game.inCheck(game.getKing(game.getTurn()));
    const PositionBalance terms = game.balance();
    game.moveBack();
    ExpectedLine line{move, "", noReply && checked, 0};
    if (!noReply) line.centipawns = (100L * terms.material + 3L * terms.mobility) * (side == 0 ? 1 : -1);
    line.score = line.mates ? "mate 1" : "cp " + std::to_string(line.centipawns);
    lines.push_back(line);
  }
  return lines;
}

// The lines as MultiPV orders them: a mate first, then the higher score; equal ones in candidate
// order.
std::vector<ExpectedLine> bestFirst(std::vector<ExpectedLine> lines) {
  std::stable_sort(lines.begin(), lines.end(), [](const ExpectedLine& a, const ExpectedLine& b) {
    return a.mates != b.mates ? a.mates : a.centipawns > b.centipawns;
  });
  return lines;
}

// One "go" of a session with MultiPV 256 read from `lines` at `at`: the best line alone, then
// every legal move once, best first, each scored as the rules score it, and the bestmove the
// first line's.
void expectAllLines(const Lines& lines, std::size_t& at, const std::vector<ExpectedLine>& expected,
                    const std::string& position) {
  SCOPED_TRACE(position);
  if (expected.empty()) {
    ASSERT_GE(lines.size(), at + 2);
    EXPECT_TRUE(lines[at].starts_with("info depth 0 score ")) << lines[at];
    EXPECT_EQ(lines[at + 1], "bestmove (none)");
    at += 2;
    return;
  }
  ASSERT_GE(lines.size(), at + expected.size() + 2);
  EXPECT_EQ(lines[at], lines[at + 1]) << "the best line alone first";
  ++at;
  for (std::size_t k = 0; k < expected.size(); ++k) {
    const SearchInfo info = readInfo(lines[at + k]);
    EXPECT_EQ(info.multipv, static_cast<int>(k + 1)) << lines[at + k];
    EXPECT_EQ(info.move + " " + info.score(), expected[k].move + " " + expected[k].score) << "line " << k + 1;
  }
  at += expected.size();
  EXPECT_EQ(lines[at++], "bestmove " + expected.front().move);
}

// Positions where a move changes what is not its own squares: castling, en passant taken,
// allowed, refused by a pin; promotions, mates by each kind of move, a stalemating move,
// checks given directly and by discovery, a side in check, pins.
const std::vector<std::string> scoringFens = {
    "r3k2r/pppq1ppp/2n2n2/2b1p3/2B1P1b1/2N2N2/PPPQ1PPP/R3K2R w KQkq - 0 1",
    "r3k2r/pppq1ppp/2n2n2/2b1p3/2B1P1b1/2N2N2/PPPQ1PPP/R3K2R b KQkq - 0 1",
    "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
    "4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "8/8/8/K2pP2r/8/8/8/7k w - d6 0 1",
    "4k3/8/8/8/5p2/8/4P3/4K3 w - - 0 1",
    "4k3/1P6/8/8/8/8/6p1/4K2R w K - 0 1",
    "4k3/1P6/8/8/8/8/6p1/4K2R b K - 0 1",
    "6k1/5ppp/8/8/8/8/8/R6K w - - 0 1",
    "r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1",
    "6rk/6pp/8/6N1/8/8/8/6K1 w - - 0 1",
    "k7/7P/1K6/8/8/8/8/8 w - - 0 1",
    "5k2/8/8/8/8/8/8/4K2R w K - 0 1",
    "7k/8/6K1/8/8/8/8/5Q2 w - - 0 1",
    "4k3/8/8/8/8/8/4N3/4RK2 w - - 0 1",
    "4k3/8/8/8/8/8/4q3/4K3 w - - 0 1",
    "4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1",
};

// Games from the start position, the moves picked among the legal ones by a fixed
// pseudo-random sequence; each ply's position line and the lines the rules expect for it.
struct ScoredSession {
  std::string input;
  std::vector<std::string> positions;
  std::vector<std::vector<ExpectedLine>> expected;
};

// A whole session's replies with MultiPV 256: every "go" as expectAllLines reads it, and nothing
// after the last.
void expectAllLines(const Lines& lines, const ScoredSession& session) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < session.positions.size(); ++i) {
    expectAllLines(lines, at, session.expected[i], session.positions[i]);
  }
  EXPECT_EQ(at, lines.size());
}

// The special positions of `fens`, then `games` games from `start` ("startpos" or a FEN), in
// Chess960 when `chess960`.
ScoredSession scoredSession(const std::vector<std::string>& fens, const std::string& start, int games, int plies,
                            bool chess960 = false) {
  ScoredSession session;
  for (const std::string& fen : fens) {
    Game game;
    game.chess960 = chess960;
    EXPECT_TRUE(game.setupFen(fen)) << fen;
    session.positions.push_back("position fen " + fen);
    session.expected.push_back(bestFirst(expectedLines(game)));
  }
  std::uint64_t state = 20261221;
  for (int g = 0; g < games; ++g) {
    Game game;
    game.chess960 = chess960;
    if (start != "startpos") {
      EXPECT_TRUE(game.setupFen(start)) << start;
    }
    std::string line = "position " + (start == "startpos" ? start : "fen " + start) + " moves";
    for (int ply = 0; ply < plies; ++ply) {
      session.positions.push_back(line);
      session.expected.push_back(bestFirst(expectedLines(game)));
      const std::vector<std::string> legal = legalMoves(game);
      if (legal.empty()) break;
      state = state * 6364136223846793005U + 1442695040888963407U;
      const std::string& move = legal[(state >> 33) % legal.size()];
      game.move(move);
      game.commitMove();
      line += " " + move;
    }
  }
  for (const std::string& position : session.positions) session.input += position + "\ngo\n";
  return session;
}

// Every MultiPV line scores the position after its move as counting it whole does, in the
// special positions and along whole games, and the single line of MultiPV 1 scores its move the
// same way.
TEST(UciScores, EveryLineScoresThePositionAfterItsMove) {
  const ScoredSession session = scoredSession(scoringFens, "startpos", 3, 120);
  const Lines lines = uci("setoption name MultiPV value 256\n" + session.input);
  expectAllLines(lines, session);

  const Lines single = uci(session.input);
  ASSERT_EQ(single.size(), 2 * session.positions.size());
  for (std::size_t i = 0; i < session.positions.size(); ++i) {
    SCOPED_TRACE(session.positions[i]);
    if (session.expected[i].empty()) continue;
    const SearchInfo info = readInfo(single[2 * i]);
    EXPECT_EQ(info.multipv, 0) << single[2 * i];
    const auto line = std::find_if(session.expected[i].begin(), session.expected[i].end(),
                                   [&](const ExpectedLine& e) { return e.move == info.move; });
    ASSERT_NE(line, session.expected[i].end()) << single[2 * i];
    EXPECT_EQ(info.score(), line->score) << single[2 * i];
    EXPECT_EQ(single[2 * i + 1], "bestmove " + info.move);
  }
}

// In Chess960 too, where a king castles onto any unmoved rook of its first rank.
TEST(UciScores, EveryLineScoresThePositionAfterItsMoveInChess960) {
  const std::vector<std::string> fens = {"1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1",
                                         "rk2r3/8/8/8/8/8/8/RK2R3 w EAea - 0 1", "rk2r3/8/8/8/8/8/8/RK2R3 b EAea - 0 1",
                                         "1k6/8/8/8/8/8/8/R3K1R1 w GA - 0 1"};
  const ScoredSession session =
      scoredSession(fens, "bqnbrknr/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKNR w HEhe - 0 1", 2, 100, true);
  const Lines lines = uci("setoption name UCI_Chess960 value true\nsetoption name MultiPV value 256\n" + session.input);
  expectAllLines(lines, session);
}

// The clock's pick of a mating move says so, and a stalemating one scores 0, whatever MultiPV.
TEST(UciScores, AMateIsMateOneAndAStalemateZero) {
  struct Case {
    std::string fen;
    std::string move;
    std::string score;
  };
  for (const Case& c : {Case{"6k1/5ppp/8/8/8/8/8/R6K w - - 0 1", "a1a8", "mate 1"},
                        Case{"6rk/6pp/8/6N1/8/8/8/6K1 w - - 0 1", "g5f7", "mate 1"},
                        Case{"7k/8/6K1/8/8/8/8/5Q2 w - - 0 1", "f1f7", "cp 0"}}) {
    SCOPED_TRACE(c.fen);
    const std::vector<std::string> legal = legalIn(c.fen);
    const auto index = static_cast<std::uint32_t>(std::find(legal.begin(), legal.end(), c.move) - legal.begin());
    ASSERT_LT(index, legal.size());
    const Lines lines = uciFrozen("position fen " + c.fen + "\ngo\n", index);
    ASSERT_EQ(lines.size(), 2u);
    const SearchInfo info = readInfo(lines[0]);
    EXPECT_EQ(info.move + " " + info.score(), c.move + " " + c.score) << lines[0];
    EXPECT_EQ(info.milliseconds, 1) << lines[0];
    EXPECT_EQ(lines[1], "bestmove " + c.move);
  }
  const Lines lines = uci("setoption name MultiPV value 3\nposition fen 6k1/5ppp/8/8/8/8/8/R6K w - - 0 1\ngo\n");
  ASSERT_EQ(lines.size(), 5u);
  for (std::size_t k : {0u, 1u}) {
    EXPECT_TRUE(lines[k].starts_with("info depth 1 multipv 1 score mate 1 nodes ")) << lines[k];
    EXPECT_TRUE(lines[k].ends_with(" pv a1a8")) << lines[k];
  }
  EXPECT_EQ(lines[4], "bestmove a1a8");
}

// A move that stalemates only because the reply it leaves is pinned along a diagonal: the
// knight on b7 may not move off the king's diagonal once the bishop stands on e4.
TEST(UciScores, AStalemateByADiagonalPinScoresZero) {
  const Lines lines = uci("position fen k7/1nK5/1P6/5B2/8/8/8/8 w - - 0 1\ngo searchmoves f5e4\n");
  ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
  EXPECT_EQ(readInfo(lines[0]).move + " " + readInfo(lines[0]).score(), "f5e4 cp 0") << lines[0];
  EXPECT_EQ(lines[1], "bestmove f5e4");
}

// MultiPV 1 plays by the clock; MultiPV N lists the N best of the legal moves (of the
// searchmoves, when any is legal), best first, after the best alone, and plays the first.
TEST(UciOptions, MultiPvListsTheBestMovesFirstAndPlaysTheFirst) {
  const std::string fen = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2";
  Game game;
  ASSERT_TRUE(game.setupFen(fen));
  const std::vector<ExpectedLine> all = expectedLines(game);
  const std::vector<ExpectedLine> best = bestFirst(all);
  for (const std::size_t wanted : {1u, 2u, 5u, 256u}) {
    SCOPED_TRACE(wanted);
    const Lines lines = uciFrozen(
        "setoption name MultiPV value " + std::to_string(wanted) + "\nposition startpos moves e2e4 e7e5\ngo\n", 7);
    const std::size_t count = std::min(wanted, all.size());
    ASSERT_EQ(lines.size(), count + (wanted == 1 ? 1 : 2));
    if (wanted == 1) {
      EXPECT_EQ(withoutNodes(lines[0]),
                "info depth 1 score " + all[7 % all.size()].score + " nodes N time 1 pv " + all[7 % all.size()].move);
      EXPECT_EQ(lines[1], "bestmove " + all[7 % all.size()].move);
      continue;
    }
    EXPECT_EQ(lines[0], lines[1]);
    for (std::size_t k = 0; k < count; ++k) {
      EXPECT_EQ(withoutNodes(lines[k + 1]), "info depth 1 multipv " + std::to_string(k + 1) + " score " +
                                                best[k].score + " nodes N time 1 pv " + best[k].move);
    }
    EXPECT_EQ(lines[count + 1], "bestmove " + best.front().move);
  }
  const std::vector<std::string> allowed = {"a2a3", "g1f3", "d1h5", "e1e2", "e4e5"};
  std::vector<ExpectedLine> among = best;
  std::erase_if(among, [&](const ExpectedLine& line) { return !isOneOf(line.move, allowed); });
  const Lines lines = uci("setoption name MultiPV value 3\nposition startpos moves e2e4 e7e5\ngo searchmoves " +
                          joinedMoves(allowed) + "\n");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], lines[1]);
  for (std::size_t k = 0; k < 3; ++k) {
    const SearchInfo info = readInfo(lines[k + 1]);
    EXPECT_EQ(info.move + " " + info.score(), among[k].move + " " + among[k].score) << lines[k + 1];
  }
  EXPECT_EQ(lines[4], "bestmove " + among.front().move);
}

// One info line's words as GUIs read them: its depth, multipv (0 when absent), score ("cp S" or
// "mate M") and pv, each read where it stands; empty when the line has no such word.
struct InfoWords {
  int depth = 0;
  int multipv = 0;
  std::string score;
  std::string pv;
};

InfoWords infoWords(const std::string& line) {
  static const std::vector<std::string> keys = {
      "depth",    "seldepth", "time",   "nodes",   "pv",     "multipv",    "score",    "currmove",
      "hashfull", "nps",      "tbhits", "cpuload", "string", "refutation", "currline", "currmovenumber"};
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  InfoWords read;
  for (std::size_t i = 1; i + 1 < words.size(); ++i) {
    if (words[i] == "depth") read.depth = std::stoi(words[++i]);
    if (words[i] == "multipv") read.multipv = std::stoi(words[++i]);
    if (words[i] == "score" && i + 2 < words.size()) {
      read.score = words[i + 1] + " " + words[i + 2];
      i += 2;
    }
    if (words[i] == "pv") {
      while (i + 1 < words.size() && !isOneOf(words[i + 1], keys)) read.pv += (read.pv.empty() ? "" : " ") + words[++i];
    }
  }
  return read;
}

// What Scid 4.7.4's analysis window keeps of a search (its tools/uci.tcl and tools/analysis.tcl):
// a line with a score and a pv is stored at the place of its multipv (1 when absent) among the
// lines asked for, or appended when the list is shorter; a multipv 1 line makes its depth the
// search's, the depth before it the previous one, and its score the one shown on the first line.
// After every line the window is updated, and the list emptied when the depth has gone down or
// the previous depth is 0, as it is for the first multipv 1 line of a search, after its storing.
struct ScidAnalysis {
  struct Kept {
    std::string score;
    std::string pv;
  };
  std::size_t lines = 1;  // MultiPV
  int depth = 0;
  int previousDepth = 0;
  std::string score;
  std::vector<Kept> kept;

  // A new position: its search starts at depth 0 with no line kept.
  void newSearch() {
    depth = 0;
    kept.clear();
  }
  void read(const std::string& line) {
    if (line.starts_with("bestmove") || line == "readyok") return;
    const InfoWords info = infoWords(line);
    if (line.starts_with("info ") && !info.score.empty() && !info.pv.empty()) {
      const std::size_t place = info.multipv == 0 ? 0 : static_cast<std::size_t>(info.multipv - 1);
      if (place == 0) {
        score = info.score;
        previousDepth = depth;
        depth = info.depth;
      }
      if (place < lines) {
        if (place < kept.size()) {
          kept[place] = {info.score, info.pv};
        } else {
          kept.push_back({info.score, info.pv});
        }
      }
    }
    if (depth < previousDepth || previousDepth == 0) kept.clear();
    previousDepth = depth;
  }
  // The window's lines: each kept line's score and moves, the first with the search's score.
  [[nodiscard]] Lines shown() const {
    Lines window;
    for (std::size_t k = 0; k < kept.size(); ++k) window.push_back((k == 0 ? score : kept[k].score) + " " + kept[k].pv);
    return window;
  }
};

// What python-chess's analysis keeps: for each multipv (1 when absent), the words of its last
// line, a score with the pv of its own line.
Lines pythonChessLines(const Lines& reply) {
  std::map<int, std::string> latest;
  for (const std::string& line : reply) {
    if (!line.starts_with("info ")) continue;
    const InfoWords info = infoWords(line);
    if (!info.score.empty() && !info.pv.empty()) latest[std::max(info.multipv, 1)] = info.score + " " + info.pv;
  }
  Lines kept;
  for (const auto& [multipv, words] : latest) kept.push_back(words);
  return kept;
}

// Scid shows all N lines of a MultiPV search, each score with its own move, as python-chess and
// any GUI that keeps each line's last words read them: one final line per multipv, the best
// first, bestmove its move.
TEST(UciOptions, MultiPvShowsEveryLineWithItsOwnScoreInScid) {
  const std::vector<std::pair<std::string, std::size_t>> positions = {
      {"position startpos", legalIn(startFen).size()},
      {"position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6",
       tarnwick::test::legalMovesAfter({"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6"}).size()},
      {"position fen 6k1/5ppp/8/8/8/8/8/R6K w - - 0 1", legalIn("6k1/5ppp/8/8/8/8/8/R6K w - - 0 1").size()},
      {"position fen 4k3/8/8/8/8/8/8/4K3 b - - 0 1", legalIn("4k3/8/8/8/8/8/8/4K3 b - - 0 1").size()}};
  for (const std::size_t wanted : {2u, 3u, 5u, 8u}) {
    std::string input = "setoption name MultiPV value " + std::to_string(wanted) + "\n";
    for (const auto& [position, legal] : positions) input += position + "\ngo infinite\nstop\n";
    const Lines lines = uci(input);
    ScidAnalysis scid;
    scid.lines = wanted;
    std::size_t at = 0;
    for (const auto& [position, legal] : positions) {
      SCOPED_TRACE(std::to_string(wanted) + " lines, " + position);
      scid.newSearch();
      Lines reply;
      while (at < lines.size() && !lines[at].starts_with("bestmove ")) reply.push_back(lines[at++]);
      ASSERT_LT(at, lines.size());
      const std::string bestMove = lines[at++];
      for (const std::string& line : reply) scid.read(line);
      scid.read(bestMove);
      // The engine's last line for each multipv, in order.
      const Lines final = pythonChessLines(reply);
      EXPECT_EQ(scid.shown(), final);
      ASSERT_EQ(final.size(), std::min(wanted, legal));
      // Each final line once, in multipv order, after the best alone; the time above 0.
      ASSERT_EQ(reply.size(), final.size() + 1);
      for (std::size_t k = 0; k < final.size(); ++k) {
        const InfoWords info = infoWords(reply[k + 1]);
        EXPECT_EQ(info.multipv, static_cast<int>(k + 1)) << reply[k + 1];
        EXPECT_GE(readInfo(reply[k + 1]).milliseconds, 1) << reply[k + 1];
      }
      EXPECT_EQ(bestMove, "bestmove " + infoWords(reply[0]).pv);
      // The rule Scid keeps by, as the model has it: one block of lines alone leaves it N-1
      // lines, the first with the best line's score and the second line's move.
      ScidAnalysis once;
      once.lines = wanted;
      for (std::size_t k = 1; k < reply.size(); ++k) once.read(reply[k]);
      EXPECT_EQ(once.kept.size(), final.size() - 1);
    }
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

TEST(UciOptions, PonderFalseTurnsPonderingOff) {
  for (const std::string options : {"setoption name Ponder value false\n",
                                    "setoption name Ponder value true\nsetoption name Ponder value false\n"}) {
    const Lines lines = uci(options + "position startpos\ngo\n");
    ASSERT_EQ(lines.size(), 2u) << options;
    EXPECT_TRUE(lines[1].starts_with("bestmove ")) << lines[1];
    EXPECT_EQ(lines[1].find(" ponder "), std::string::npos) << options;
  }
}

// The engine's own checking move, then the position after it: every answer it lists is an
// evasion, though scoring its move looked at its own king's castling while black was to move.
TEST(UciGo, TheAnswerToItsOwnCheckIsAnEvasion) {
  const std::string fen = "4k3/7p/8/8/8/8/8/R3K2R w KQ - 0 1";
  const std::vector<std::string> legal = legalIn(fen);
  const auto check = static_cast<std::uint32_t>(std::find(legal.begin(), legal.end(), "a1a8") - legal.begin());
  ASSERT_LT(check, legal.size());
  const Lines lines = uciFrozen(
      "position fen " + fen + "\ngo\nsetoption name MultiPV value 256\nposition fen " + fen + " moves a1a8\ngo\n",
      check);
  ASSERT_EQ(lines.size(), 7u) << testing::PrintToString(lines);
  EXPECT_EQ(lines[1], "bestmove a1a8");
  std::vector<std::string> answers;
  for (std::size_t k = 3; k < 6; ++k) answers.push_back(readInfo(lines[k]).move);
  std::sort(answers.begin(), answers.end());
  EXPECT_EQ(answers, (std::vector<std::string>{"e8d7", "e8e7", "e8f7"}));
}

TEST(UciOptions, NamesAreCaseInsensitiveAndBadValuesChangeNothing) {
  const Lines lines = uci(
      "setoption name multipv value 2\nsetoption name MULTIPV value 0\nsetoption name MultiPV value x\n"
      "setoption name Skill Level value 16\nsetoption name ponder value maybe\nsetoption name UCI_Chess960 value true\n"
      "setoption name uci_chess960 value false\nsetoption value 3\nposition startpos\ngo\n");
  // UCI_Chess960 is taken in silence, either way.
  ASSERT_EQ(lines.size(), 9u) << testing::PrintToString(lines);
  EXPECT_EQ(lines[0], "info string option MULTIPV takes a whole number from 1 to 256, not '0': unchanged");
  EXPECT_EQ(lines[1], "info string option MultiPV takes a whole number from 1 to 256, not 'x': unchanged");
  EXPECT_EQ(lines[2], "info string unknown option: Skill Level");
  EXPECT_EQ(lines[3], "info string option ponder takes true or false, not 'maybe': unchanged");
  EXPECT_EQ(lines[4], "info string setoption without a name: value 3");
  EXPECT_EQ(readInfo(lines[5]).multipv, 1);
  EXPECT_EQ(readInfo(lines[6]).multipv, 1);
  EXPECT_EQ(readInfo(lines[7]).multipv, 2);
  EXPECT_TRUE(lines[8].starts_with("bestmove ")) << lines[8];
  EXPECT_EQ(lines[8].find(" ponder "), std::string::npos);
}

}  // namespace
