// The rules of chess as the pieces apply them. Most cases are lines of moves from a position;
// every move in a line is checked beyond its own result: a refused move must leave the board,
// the en-passant pawn and the move tree exactly as they were, and an accepted move must be
// taken back to the exact position before it and replayed (by node and by its text) to the
// exact position after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "board.h"
#include "engineProcess.h"
#include "fen.h"
#include "game.h"
#include "piece.h"

namespace {
using tarnwick::test::runEngine;
using tarnwick::test::setUpFen;
using tarnwick::test::Snapshot;
using tarnwick::test::takeSnapshot;

// These strings have four fields and no move counters; the string given directly to Game::setupFen
// further down has six.
constexpr const char* startFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
// Kings and rooks stand alone with all four castling rights, so a refusal in a case built on it
// comes from the moves played and not from a piece in the way.
constexpr const char* castlingFen = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -";

Piece* pieceOn(const Game& game, const std::string& square) {
  // A square's index is its file times ten plus its rank, both counted from zero: e2 is 41 and h8
  // is 77. The text is not checked here, so callers must pass a real square. An empty square gives
  // a null pointer.
  const int index = Board::toInts(square);
  return game.getBoard()->getPiece(index / 10, index % 10);
}

// Splits at white space and never yields an empty word, which lets playLine look at the first
// character unchecked. An empty text gives no words, so a case without preparatory moves plays
// nothing.
std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> result;
  for (std::string word; in >> word;) result.push_back(word);
  return result;
}

// Plays one move and checks what it must leave behind; see the comment at the top.
void playChecked(Game& game, const std::string& text, bool legal) {
  const Snapshot before = takeSnapshot(game);
  // Kept because an accepted move advances the tree's current node, while the checks below still
  // need the node the move started from.
  Move* const node = game.moveTree->current;
  // The accepted path expects exactly one more child at the end. A move that already has a node
  // under this position would reuse it and fail that check, so a line must not play the same move
  // twice from one node.
  const std::size_t continuations = node->choices.size();
  if (!legal) {
    EXPECT_FALSE(game.move(text)) << text << " was accepted";
    EXPECT_EQ(takeSnapshot(game), before) << "the refused " << text << " changed the position";
    EXPECT_EQ(node->choices.size(), continuations) << "the refused " << text << " left a node";
    return;
  }
  // Fatal, since after a refusal the moveBack below would take back an earlier move, and the later
  // messages would mislead.
  ASSERT_TRUE(game.move(text)) << text << " was refused";
  Move* const made = game.moveTree->current;
  EXPECT_EQ(made->parent, node);
  // The label is the text as typed, so g1f3q keeps its last letter although the move ignores it.
  EXPECT_EQ(made->id, text);
  const Snapshot after = takeSnapshot(game);
  // The move is undone and repeated twice, first through its node and then through its text. The
  // function ends with the move played, so that a line can go on from there.
  ASSERT_TRUE(game.moveBack());
  EXPECT_EQ(takeSnapshot(game), before) << "taking back " << text;
  ASSERT_TRUE(game.moveForward(made));
  EXPECT_EQ(takeSnapshot(game), after) << "replaying " << text;
  ASSERT_TRUE(game.moveBack());
  ASSERT_TRUE(game.move(text)) << "replaying " << text << " by its text";
  EXPECT_EQ(takeSnapshot(game), after) << "replaying " << text << " by its text";
  // Entering the text again must find the child made the first time instead of adding another.
  EXPECT_EQ(node->choices.size(), continuations + 1) << "the replay of " << text << " opened a second node";
}

// Moves separated by blanks; a move written with a leading '!' must be refused, and "undo"
// takes the last move back.
void playLine(Game& game, const std::string& line) {
  for (const std::string& word : words(line)) {
    // This goes straight to moveBack, so the node of the undone move stays in the tree and the
    // next move becomes its sibling.
    if (word == "undo") {
      ASSERT_TRUE(game.moveBack());
      continue;
    }
    const bool legal = word[0] != '!';
    playChecked(game, legal ? word : word.substr(1), legal);
    // A failed ASSERT in playChecked leaves that function alone, not this one. Without this check
    // the rest of the line would be played from a wrong position and bury the first error.
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// A position and a line in the notation of playLine. The name becomes part of the test's name and
// must be unique within its suite.
struct LineCase {
  const char* name;
  const char* fen;
  const char* moves;
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }
std::string lineCaseName(const ::testing::TestParamInfo<LineCase>& c) { return c.param.name; }

class Lines : public ::testing::TestWithParam<LineCase> {};

// The line does its own checking; this test adds only the start position, and it stops if that
// cannot be set up.
TEST_P(Lines, EachMoveIsAcceptedOrRefusedAndTakenBackExactly) {
  Game game;
  ASSERT_TRUE(setUpFen(game, GetParam().fen));
  playLine(game, GetParam().moves);
}

// The refusals cover black's pawn on white's turn, texts of two, three and six characters, a file
// and a rank off the board, and the empty e3. Once e2e4 is played, e2 is empty and black is to
// move, so repeating it is refused.
INSTANTIATE_TEST_SUITE_P(MoveEntry, Lines,
                         ::testing::Values(LineCase{"WrongSideLengthSquareOrEmptyStart", startFen,
                                                    "!e7e5 !e2 !e2e !e2e4e5 !i2i4 !e9e4 !e3e4 e2e4 !e2e4 e7e5"},
                                           LineCase{"ALetterAfterAPieceMoveIsIgnoredAndKept", startFen, "g1f3q b8c6"}),
                         lineCaseName);

// The first case begins with six moves that go nowhere, one for each kind of piece, and then aims
// pieces at their own neighbours. In the pawn case the knights on f3 and c6 stand where e2, g2, b7
// and d7 could capture; a2a3 merely passes the turn to black.
INSTANTIATE_TEST_SUITE_P(
    OwnSquares, Lines,
    ::testing::Values(LineCase{"EveryKindRefusesItsOwnSquare", "4k3/8/8/2N5/3Q4/2B1R3/4P3/4K3 w - -",
                               "!c5c5 !d4d4 !c3c3 !e3e3 !e2e2 !e1e1 !d4e3 !c3d4 !e3e2 !e1e2 !d4c3 !e3d4"},
                      LineCase{"NoKindTakesItsOwnColour", startFen,
                               "!a1a2 !b1d2 !g1e2 !c1d2 !c1b2 !d1e1 !d1c2 !e1f1 !e1d2 !f1e2 !h1g1"},
                      LineCase{"NoPawnTakesItsOwnColour", startFen, "g1f3 b8c6 !e2f3 !g2f3 a2a3 !b7c6 !d7c6 d7d6"}),
    lineCaseName);

// In the blocker cases two enemy pieces stand on one line, such as c1 and e1 before the rook on
// a1. The empty d1 and the farther e1 are refused and the nearer c1 is taken, so a slider must
// stop at the first piece it meets.
INSTANTIATE_TEST_SUITE_P(
    Sliders, Lines,
    ::testing::Values(
        LineCase{"BlockedByOwnPieces", startFen, "!a1a3 !c1e3 !d1d3 !d1h5 !f1c4 !h1h4"},
        LineCase{"RookTakesTheBlockerNotWhatIsBehind", "4k3/8/8/8/8/8/7K/R1n1r3 w - -", "!a1d1 !a1e1 a1c1"},
        LineCase{"BishopTakesTheBlockerNotWhatIsBehind", "4k3/8/8/8/4p3/3n4/8/1B5K w - -", "!b1e4 b1d3"},
        LineCase{"QueenTakesTheBlockerNotWhatIsBehind", "4k3/8/8/4r3/8/2n5/8/Q6K w - -", "!a1d4 !a1e5 a1c3"},
        LineCase{"BishopKeepsToDiagonals", "4k3/8/8/8/8/8/8/2B1K3 w - -", "!c1d1 !c1c3 !c1e2 c1h6"},
        LineCase{"RookKeepsToLines", "4k3/8/8/8/8/8/8/R3K3 w Q -", "!a1b2 !a1c2 a1a8"},
        LineCase{"QueenKeepsToLinesAndDiagonals", "4k3/8/8/8/8/8/8/Q3K3 w - -", "!a1b3 !a1c2 a1h8"}),
    lineCaseName);

// The start position has pawns in front of both knights, so the first line fails if a knight's
// path is tested for obstacles.
INSTANTIATE_TEST_SUITE_P(Knights, Lines,
                         ::testing::Values(LineCase{"JumpsOverPieces", startFen, "b1c3 g8f6 g1f3 b8c6"},
                                           LineCase{"OnlyItsOwnShape", "4k3/8/8/8/3N4/8/8/4K3 w - -",
                                                    "!d4d6 !d4f6 !d4e5 !d4d5 !d4g5 d4f5"}),
                         lineCaseName);

// A pinned piece may move as long as it stays on the line or takes the pinner: with the rook on e7
// and the king on e1, e2e5 is accepted and e2d2 is not. In CheckMustBeAnswered, f1 lies behind the
// king as seen from the rook on a1. e1f1 is refused only if the attack is judged with the king
// gone from e1.
INSTANTIATE_TEST_SUITE_P(
    PinsAndChecks, Lines,
    ::testing::Values(LineCase{"PinnedKnightCannotMove", "4k3/4r3/8/8/8/8/4N3/4K3 w - -", "!e2c3 !e2g3 !e2d4 e1d1"},
                      LineCase{"PinnedBishopMovesAlongThePin", "4k3/8/8/b7/8/8/3B4/4K3 w - -", "!d2e3 !d2c1 d2c3"},
                      LineCase{"PinnedBishopTakesThePinner", "4k3/8/8/b7/8/8/3B4/4K3 w - -", "d2a5"},
                      LineCase{"PinnedRookMovesAlongThePin", "4k3/4r3/8/8/8/8/4R3/4K3 w - -", "!e2d2 e2e5"},
                      LineCase{"PinnedPawnCannotStep", "4k3/8/8/8/1b6/8/3P4/4K3 w - -", "!d2d3 !d2d4 e1f2"},
                      LineCase{"PinnedPawnTakesThePinner", "4k3/8/8/8/8/2b5/3P4/4K3 w - -", "!d2d3 d2c3"},
                      LineCase{"CheckMustBeAnswered", "4k3/8/8/8/8/8/7P/r3K3 w - -", "!h2h3 !e1d1 !e1f1 e1e2"},
                      LineCase{"CheckBlocked", "4k3/8/8/8/8/8/3R3P/r3K3 w - -", "!d2d3 !h2h4 d2d1"},
                      LineCase{"CheckingPieceTaken", "4k3/8/8/8/8/8/1B5P/r3K3 w - -", "!h2h3 b2a1"}),
    lineCaseName);

// The two queen cases differ only in the rook on e3, which protects the queen on e2 and makes the
// capture illegal. Two-square moves are refused in several directions, including the castling
// squares when no rook is there.
INSTANTIATE_TEST_SUITE_P(
    Kings, Lines,
    ::testing::Values(LineCase{"NeverNextToTheOtherKing", "8/8/8/3k4/8/3K4/8/8 w - -", "!d3d4 !d3c4 !d3e4 d3d2"},
                      LineCase{"NeverOntoAnAttackedSquare", "4k3/8/8/8/8/8/r7/4K3 w - -", "!e1e2 !e1d2 !e1f2 e1f1"},
                      LineCase{"NeverTakesAProtectedPiece", "4k3/8/8/8/8/4r3/4q3/4K3 w - -", "!e1e2"},
                      LineCase{"TakesAnUnprotectedPiece", "4k3/8/8/8/8/8/4q3/4K3 w - -", "e1e2"},
                      LineCase{"NeverTwoSquaresExceptCastling", "4k3/8/8/8/8/8/8/4K3 w - -",
                               "!e1g1 !e1c1 !e1e3 !e1c3 e1d2"}),
    lineCaseName);

// A double step needs both squares ahead to be empty and a pawn that has not moved. The blocking
// knight on e4 refuses e2e4 and still leaves e2e3. A pawn set up on e3 counts as moved, and taking
// e2e3 back must give the pawn its double step again.
INSTANTIATE_TEST_SUITE_P(
    Pawns, Lines,
    ::testing::Values(
        LineCase{"BlockedByEitherColour", "4k3/8/8/8/8/3Np3/3PP3/4K3 w - -", "!d2d3 !d2d4 !e2e3 !e2e4 d2e3"},
        LineCase{"DoubleStepNeedsTheTargetEmptyToo", "4k3/8/8/8/4n3/8/4P3/4K3 w - -", "!e2e4 e2e3"},
        LineCase{"NoCaptureStraightAheadNorOntoAnEmptySquare", "4k3/8/8/8/4p3/4P3/8/4K3 w - -",
                 "!e3e4 !e3d4 !e3f4 !e3d2 !e3e2 e1d1"},
        LineCase{"NeverBackwardsNorSideways", "4k3/8/8/8/8/4P3/8/4K3 w - -", "!e3e2 !e3d3 !e3d2 e3e4"},
        LineCase{"PlacedOffItsHomeRankNoDoubleStep", "4k3/8/8/8/8/4P3/8/4K3 w - -", "!e3e5 e3e4"},
        LineCase{"MovedPawnNoDoubleStep", startFen, "e2e3 e7e6 !e3e5 e3e4 !e6e4 e6e5"},
        LineCase{"DoubleStepAgainOnceTheFirstMoveIsTakenBack", startFen, "e2e3 undo e2e4"},
        LineCase{"HomeRankPawnsDoubleStep", "4k3/4p3/8/8/8/8/4P3/4K3 w - -", "e2e4 e7e5"},
        LineCase{"BlackCapturesDownTheBoard", "4k3/8/8/8/8/3p4/4P3/4K3 w - -", "e1f1 !d3d4 !d3e4 !d3c4 d3e2"}),
    lineCaseName);

// In the case along the rank, the pawns on d4 and e4 both stand between the king on a4 and the
// rook on h4. The capture removes both at once and opens the rank, so a test that lifts only the
// moving pawn would miss the check. The last case tries an illegal knight move first, which must
// not use up the right to capture. The opening king moves in other cases just hand black the turn.
INSTANTIATE_TEST_SUITE_P(
    EnPassant, Lines,
    ::testing::Values(
        LineCase{"RightAfterTheDoubleStep", "4k3/8/8/8/3p4/8/4P3/4K3 w - -", "e2e4 d4e3"},
        LineCase{"OnlyAsTheVeryNextMove", "4k3/8/8/8/3p4/8/4P3/4K3 w - -", "e2e4 e8d8 e1d1 !d4e3"},
        LineCase{"NotAfterASingleStep", "4k3/8/8/8/3p4/4P3/8/4K3 w - -", "e3e4 !d4e3"},
        LineCase{"WhiteTakesToTheLeft", "4k3/3p4/8/4P3/8/8/8/4K3 w - -", "e1d1 d7d5 e5d6"},
        LineCase{"WhiteTakesToTheRight", "4k3/5p2/8/4P3/8/8/8/4K3 w - -", "e1d1 f7f5 !e5d6 e5f6"},
        LineCase{"NotFromTheWrongRank", "4k3/3p4/8/8/8/4P3/8/4K3 b - -", "d7d5 !e3d4 e3e4"},
        LineCase{"NotWhenItExposesTheKingAlongTheRank", "8/8/8/8/k2p3R/8/4P3/4K3 w - -", "e2e4 !d4e3 a4b3"},
        LineCase{"StillPossibleAfterARefusedPinnedMove", "4k3/3n4/8/8/B2p4/8/4P3/4K3 w - -", "e2e4 !d7f6 d4e3"}),
    lineCaseName);

// The king may not start on, cross or land on an attacked square, while attacks on the rook or on
// b1 do not matter. A piece on b1 does block, because the rook has to pass it. Moving one rook
// away and back spoils its own side only: e1g1 is refused and e1c1 still works. Taking back a
// king's or rook's move must restore the right.
INSTANTIATE_TEST_SUITE_P(
    Castling, Lines,
    ::testing::Values(
        LineCase{"WhiteKingsSide", castlingFen, "e1g1"}, LineCase{"WhiteQueensSide", castlingFen, "e1c1"},
        LineCase{"BlackKingsSide", castlingFen, "a1b1 e8g8"}, LineCase{"BlackQueensSide", castlingFen, "h1g1 e8c8"},
        LineCase{"NotOnTheOtherSidesTurn", castlingFen, "!e8g8 !e8c8 e1g1 !e1g1"},
        LineCase{"NotAfterTheKingMovedAndCameBack", castlingFen, "e1f1 e8f8 f1e1 f8e8 !e1g1 !e1c1"},
        LineCase{"NotWithARookThatMovedAndCameBack", castlingFen, "h1h2 a8b8 h2h1 b8a8 !e1g1 e1c1"},
        LineCase{"NotWithARookThatReachedItsCornerByACapture", "4k3/8/8/8/8/8/7R/4K2n w - -", "h2h1 e8d8 !e1g1"},
        LineCase{"NotThroughAPieceOnTheCrossedSquare", "r3k2r/8/8/8/8/8/8/R3KB1R w KQkq -", "!e1g1"},
        LineCase{"NotOntoAPiece", "r3k2r/8/8/8/8/8/8/R3K1NR w KQkq -", "!e1g1"},
        LineCase{"NotPastAPieceOnTheBFile", "r3k2r/8/8/8/8/8/8/RN2K2R w KQkq -", "!e1c1 e1g1"},
        LineCase{"NotOntoAPieceOnTheCFile", "r3k2r/8/8/8/8/8/8/R1B1K2R w KQkq -", "!e1c1"},
        LineCase{"NotThroughAPieceOnTheDFile", "r3k2r/8/8/8/8/8/8/R2QK2R w KQkq -", "!e1c1"},
        LineCase{"NotOutOfCheck", "4k3/4r3/8/8/8/8/8/R3K2R w KQ -", "!e1g1 !e1c1 e1d1"},
        LineCase{"NotThroughAnAttackedSquareOnTheKingsSide", "4k3/5r2/8/8/8/8/8/R3K2R w KQ -", "!e1g1 e1c1"},
        LineCase{"NotThroughAnAttackedSquareOnTheQueensSide", "4k3/3r4/8/8/8/8/8/R3K2R w KQ -", "!e1c1 e1g1"},
        LineCase{"NotOntoAnAttackedSquareOnTheKingsSide", "4k3/6r1/8/8/8/8/8/R3K2R w KQ -", "!e1g1 e1c1"},
        LineCase{"NotOntoAnAttackedSquareOnTheQueensSide", "2r1k3/8/8/8/8/8/8/R3K2R w KQ -", "!e1c1 e1g1"},
        LineCase{"BlackNotThroughAnAttackedSquare", "r3k2r/8/8/8/8/8/5R2/4K3 w kq -", "e1d1 !e8g8 e8c8"},
        LineCase{"AllowedWithTheKingsRookAttacked", "4k3/7r/8/8/8/8/8/R3K2R w KQ -", "e1g1"},
        LineCase{"AllowedWithTheQueensRookAttacked", "r3k3/8/8/8/8/8/8/R3K2R w KQq -", "e1c1"},
        LineCase{"AllowedWithTheBFileSquareAttacked", "1r2k3/8/8/8/8/8/8/R3K2R w KQ -", "e1c1"},
        LineCase{"AgainAfterTheKingsCaptureIsTakenBack", "r3k2r/8/8/8/8/8/5n2/R3K2R w KQkq -", "e1f2 undo e1g1"},
        LineCase{"AgainAfterTheRooksMoveIsTakenBack", castlingFen, "h1h2 undo e1g1"}),
    lineCaseName);

// The records each kind of move writes into its node, in order: piece, from, to, and the flags
// x (captured), f (first move), e (double step).
std::string describe(const change_t& change) {
  // toStr puts the square's name from its third character on. A location outside the board stands
  // for no square: -1 splits into 0 and -1, which onBoard refuses, so it reads "off".
  auto square = [](int loc) {
    return Piece::onBoard(loc / 10, loc % 10) ? Board::toStr(loc).substr(2) : std::string("off");
  };
  // The piece's letter is upper case for white and lower case for black, so the text also tells
  // the colours apart. Flags follow in the fixed order x, f, e, which the expected strings must
  // keep.
  std::string text = change.moded->toShortString() + " " + square(change.oldLoc) + " " + square(change.newLoc);
  if (change.captured) text += " x";
  if (change.firstMove) text += " f";
  if (change.ep) text += " e";
  return text;
}

// One move whose records are compared in full, after an optional line that brings the game to the
// wanted position.
struct RecordCase {
  const char* name;
  const char* fen;
  const char* before;  // moves played first
  const char* move;
  std::vector<std::string> records;
};

void PrintTo(const RecordCase& c, std::ostream* out) { *out << c.name; }
std::string recordCaseName(const ::testing::TestParamInfo<RecordCase>& c) { return c.param.name; }

class Records : public ::testing::TestWithParam<RecordCase> {};

TEST_P(Records, EachMoveWritesItsRecordsInOrder) {
  const RecordCase& c = GetParam();
  Game game;
  ASSERT_TRUE(setUpFen(game, c.fen));
  playLine(game, c.before);
  // playLine returns normally even after a fatal failure inside it, so the test has to ask and
  // stop by itself.
  ASSERT_FALSE(HasFatalFailure());
  playChecked(game, c.move, true);
  ASSERT_FALSE(HasFatalFailure());
  std::vector<std::string> written;
  // By now playChecked has replayed the move twice, so this also shows that a replay does not add
  // its records a second time.
  for (const change_t& change : game.moveTree->current->changes) written.push_back(describe(change));
  EXPECT_EQ(written, c.records);
}

// The mover's record comes before that of the piece it takes, and castling writes the rook before
// the king. In en passant the taken pawn is recorded on e4, not on the target e3. A promotion adds
// two records, the pawn's and the new piece's, so e7d8n with a capture makes four. Letters other
// than r, b and n give a queen, and a capital R works like r.
INSTANTIATE_TEST_SUITE_P(
    EachKind, Records,
    ::testing::Values(
        RecordCase{"DoubleStep", startFen, "", "e2e4", {"P e2 e4 f e"}},
        RecordCase{"SingleStep", startFen, "", "e2e3", {"P e2 e3 f"}},
        RecordCase{"LaterPawnStep", startFen, "e2e3 e7e6", "e3e4", {"P e3 e4"}},
        RecordCase{"KnightCapture", "4k3/8/8/3p4/8/4N3/8/4K3 w - -", "", "e3d5", {"N e3 d5", "p d5 d5 x"}},
        RecordCase{"PawnsFirstMoveACapture", "4k3/8/8/8/8/3p4/4P3/4K3 w - -", "", "e2d3", {"P e2 d3 f", "p d3 d3 x"}},
        RecordCase{"RooksFirstMoveACapture", "r3k3/8/8/8/8/8/8/R3K3 w Qq -", "", "a1a8", {"R a1 a8 f", "r a8 a8 x"}},
        RecordCase{"RooksSecondMove", "4k3/8/8/8/8/8/8/R3K3 w Q -", "a1a2 e8d8", "a2a3", {"R a2 a3"}},
        RecordCase{"KingsFirstMoveACapture", "4k3/8/8/8/8/8/4p3/4K3 w - -", "", "e1e2", {"K e1 e2 f", "p e2 e2 x"}},
        RecordCase{"KingsSideCastling", castlingFen, "", "e1g1", {"R h1 f1 f", "K e1 g1 f"}},
        RecordCase{"QueensSideCastling", castlingFen, "a1b1", "e8c8", {"r a8 d8 f", "k e8 c8 f"}},
        RecordCase{"EnPassant", "4k3/8/8/8/3p4/8/4P3/4K3 w - -", "e2e4", "d4e3", {"p d4 e3", "P e4 e4 x"}},
        RecordCase{"PromotionToAQueenByDefault",
                   "k7/4P3/8/8/8/8/8/4K3 w - -",
                   "",
                   "e7e8",
                   {"P e7 e8", "P off e8", "Q off e8"}},
        RecordCase{"PromotionToAQueen", "k7/4P3/8/8/8/8/8/4K3 w - -", "", "e7e8q", {"P e7 e8", "P off e8", "Q off e8"}},
        RecordCase{"PromotionToARook", "k7/4P3/8/8/8/8/8/4K3 w - -", "", "e7e8r", {"P e7 e8", "P off e8", "R off e8"}},
        RecordCase{
            "PromotionToABishop", "k7/4P3/8/8/8/8/8/4K3 w - -", "", "e7e8b", {"P e7 e8", "P off e8", "B off e8"}},
        RecordCase{
            "PromotionToAKnight", "k7/4P3/8/8/8/8/8/4K3 w - -", "", "e7e8n", {"P e7 e8", "P off e8", "N off e8"}},
        RecordCase{"PromotionWithAnyOtherLetterToAQueen",
                   "k7/4P3/8/8/8/8/8/4K3 w - -",
                   "",
                   "e7e8x",
                   {"P e7 e8", "P off e8", "Q off e8"}},
        RecordCase{"PromotionWithACapitalLetter",
                   "k7/4P3/8/8/8/8/8/4K3 w - -",
                   "",
                   "e7e8R",
                   {"P e7 e8", "P off e8", "R off e8"}},
        RecordCase{"PromotionByCapture",
                   "k2r4/4P3/8/8/8/8/8/4K3 w - -",
                   "",
                   "e7d8n",
                   {"P e7 d8", "r d8 d8 x", "P off d8", "N off d8"}},
        RecordCase{"BlackPromotion", "4k3/8/8/8/8/8/p7/4K3 w - -", "e1e2", "a2a1", {"p a2 a1", "p off a1", "q off a1"}},
        // A pawn put on the last rank in edit mode is promoted by the next pawn move, and taking
        // that move back must bring it back: it is recorded as taken off its square.
        RecordCase{"PawnAlreadyOnTheLastRank",
                   "k3P3/8/8/8/8/8/P7/4K3 w - -",
                   "",
                   "a2a3",
                   {"P a2 a3 f", "P e8 e8 x", "Q off e8"}},
        RecordCase{"PawnAlreadyOnTheFirstRank",
                   "4k3/8/8/8/8/8/P7/2p1K3 w - -",
                   "",
                   "a2a4n",
                   {"P a2 a4 f e", "p c1 c1 x", "n off c1"}}),
    recordCaseName);

// A rook is made on the last rank without having moved itself, so its flag must be set at
// creation, for the small letter and the capital alike.
TEST(Promotion, APromotedRookCanNeverCastle) {
  for (const char* text : {"e7e8r", "e7e8R"}) {
    Game game;
    ASSERT_TRUE(setUpFen(game, "k7/4P3/8/8/8/8/8/4K3 w - -"));
    ASSERT_TRUE(game.move(text));
    EXPECT_EQ(pieceOn(game, "e8")->toShortString(), "R");
    EXPECT_TRUE(pieceOn(game, "e8")->hasMoved) << text;
  }
}

// Candidate lists, in the order the engine's choice of move depends on. The list given to
// getMoves already holds an entry, which must stay first.
struct CandidateCase {
  // The moves are compared in order, not as a set. Changing the order in which a piece generates
  // them fails here even if the moves are the same.
  const char* name;
  const char* fen;
  const char* square;
  std::vector<std::string> moves;
};

void PrintTo(const CandidateCase& c, std::ostream* out) { *out << c.name; }
std::string candidateCaseName(const ::testing::TestParamInfo<CandidateCase>& c) { return c.param.name; }

class Candidates : public ::testing::TestWithParam<CandidateCase> {};

TEST_P(Candidates, ListedInOrderAfterWhatTheListHeld) {
  const CandidateCase& c = GetParam();
  Game game;
  ASSERT_TRUE(setUpFen(game, c.fen));
  Piece* piece = pieceOn(game, c.square);
  ASSERT_NE(piece, nullptr);
  const Snapshot before = takeSnapshot(game);
  // The placeholder shows that getMoves appends to the list and neither clears nor reorders it.
  MoveList listed = {"held"};
  piece->getMoves(listed);
  std::vector<std::string> expected = {"held"};
  expected.insert(expected.end(), c.moves.begin(), c.moves.end());
  EXPECT_EQ(listed, expected);
  // Building the list must leave no trace on the position, including where the king has to test
  // its castling squares.
  EXPECT_EQ(takeSnapshot(game), before);
}

// Knights and kings list targets by rising file, then rank, and castling follows the king's steps,
// king's side first. Sliders go outward by distance: the rook on a1 gives b1 and a2, then c1 and
// a3. A pawn lists captures before steps and expands each promotion into q, r, b and n. In the
// last case the rook on f7 attacks f1 and f2, yet both steps are listed and only e1g1 is missing.
// So king steps are not yet checked for attack here, while castling is.
INSTANTIATE_TEST_SUITE_P(
    EachKind, Candidates,
    ::testing::Values(
        CandidateCase{"KnightInTheStartPosition", startFen, "g1", {"g1f3", "g1h3"}},
        CandidateCase{"KnightInACorner", "4k3/8/8/8/8/8/8/N3K3 w - -", "a1", {"a1b3", "a1c2"}},
        CandidateCase{"KnightInTheCentre",
                      "4k3/8/8/8/3N4/8/8/4K3 w - -",
                      "d4",
                      {"d4b3", "d4b5", "d4c2", "d4c6", "d4e2", "d4e6", "d4f3", "d4f5"}},
        CandidateCase{"RookRingByRing",
                      "4k3/8/8/8/8/8/8/R3K3 w Q -",
                      "a1",
                      {"a1b1", "a1a2", "a1c1", "a1a3", "a1d1", "a1a4", "a1a5", "a1a6", "a1a7", "a1a8"}},
        CandidateCase{"RookTakesTheBlockerOnly",
                      "4k3/8/8/8/8/8/8/R1n1K3 w Q -",
                      "a1",
                      {"a1b1", "a1a2", "a1c1", "a1a3", "a1a4", "a1a5", "a1a6", "a1a7", "a1a8"}},
        CandidateCase{
            "BishopRingByRing",
            "4k3/8/8/8/3B4/8/8/4K3 w - -",
            "d4",
            {"d4e5", "d4c5", "d4e3", "d4c3", "d4f6", "d4b6", "d4f2", "d4b2", "d4g7", "d4a7", "d4g1", "d4a1", "d4h8"}},
        CandidateCase{"QueenListsTheKingItAttacks",
                      "4k2Q/8/8/8/8/8/8/4K3 w - -",
                      "h8",
                      {"h8g8", "h8h7", "h8g7", "h8f8", "h8h6", "h8f6", "h8e8", "h8h5", "h8e5", "h8h4", "h8d4", "h8h3",
                       "h8c3", "h8h2", "h8b2", "h8h1", "h8a1"}},
        CandidateCase{"WhitePawnAtHome", startFen, "e2", {"e2e3", "e2e4"}},
        CandidateCase{"BlackPawnAtHome", startFen, "e7", {"e7e6", "e7e5"}},
        CandidateCase{"PawnBlocked", "4k3/8/8/8/8/4n3/4P3/4K3 w - -", "e2", {}},
        CandidateCase{"PawnOnTheSeventh",
                      "k2r4/4P3/8/8/8/8/8/4K3 w - -",
                      "e7",
                      {"e7d8q", "e7d8r", "e7d8b", "e7d8n", "e7e8q", "e7e8r", "e7e8b", "e7e8n"}},
        CandidateCase{
            "WhiteKingWithBothCastlings", castlingFen, "e1", {"e1d1", "e1d2", "e1e2", "e1f1", "e1f2", "e1g1", "e1c1"}},
        CandidateCase{
            "BlackKingWithBothCastlings", castlingFen, "e8", {"e8d7", "e8d8", "e8e7", "e8f7", "e8f8", "e8g8", "e8c8"}},
        // A piece between king and rook would also stop the rook's own move; the list shows
        // that the castling test itself refuses.
        CandidateCase{"KingWithPiecesOnTheBAndFFiles",
                      "r3k2r/8/8/8/8/8/8/RN2KB1R w KQkq -",
                      "e1",
                      {"e1d1", "e1d2", "e1e2", "e1f2"}},
        CandidateCase{"KingWithPiecesOnTheCAndGFiles",
                      "r3k2r/8/8/8/8/8/8/R1B1K1NR w KQkq -",
                      "e1",
                      {"e1d1", "e1d2", "e1e2", "e1f1", "e1f2"}},
        CandidateCase{"KingWithAPieceOnTheDFile",
                      "r3k2r/8/8/8/8/8/8/R2QK2R w KQkq -",
                      "e1",
                      {"e1d2", "e1e2", "e1f1", "e1f2", "e1g1"}},
        CandidateCase{"KingWithACastlingRefused",
                      "4k3/5r2/8/8/8/8/8/R3K2R w KQ -",
                      "e1",
                      {"e1d1", "e1d2", "e1e2", "e1f1", "e1f2", "e1c1"}}),
    candidateCaseName);

// Callers that want a fresh list must empty it themselves, since entries from an earlier call are
// kept and duplicates are not removed.
TEST(Candidates, TwoCallsListEveryMoveTwice) {
  Game game;
  MoveList listed;
  pieceOn(game, "b1")->getMoves(listed);
  pieceOn(game, "b1")->getMoves(listed);
  EXPECT_EQ(listed, (MoveList{"b1a3", "b1c3", "b1a3", "b1c3"}));
}

struct AttackCase {
  const char* fen;
  int color;  // whose king is asked about
  bool attacked;
};

TEST(Check, APawnAttacksOnlyDiagonallyForward) {
  // The black pawn attacks e1 from d2 and f2, but not from e2 straight ahead or from d1 beside the
  // king. For white's pawn the directions turn round: d7 attacks e8 and e7 does not. The knights
  // on g1 and f3 check that another piece's attack is judged by its own shape.
  const AttackCase cases[] = {
      {"4k3/8/8/8/8/8/3p4/4K3 w - -", 0, true},  {"4k3/8/8/8/8/8/5p2/4K3 w - -", 0, true},
      {"4k3/8/8/8/8/8/4p3/4K3 w - -", 0, false}, {"4k3/8/8/8/8/8/8/3pK3 w - -", 0, false},
      {"4k3/3P4/8/8/8/8/8/4K3 w - -", 1, true},  {"4k3/4P3/8/8/8/8/8/4K3 w - -", 1, false},
      {"8/8/8/8/8/8/8/3PK2k w - -", 0, false},   {"4k3/8/8/8/8/8/8/4K1n1 w - -", 0, false},
      {"4k3/8/8/8/8/5n2/8/4K3 w - -", 0, true},
  };
  for (const AttackCase& c : cases) {
    Game game;
    ASSERT_TRUE(setUpFen(game, c.fen));
    const Snapshot before = takeSnapshot(game);
    // All these positions have white to move, yet the black king is asked about too, so the answer
    // must depend on the king passed in and not on the turn.
    EXPECT_EQ(game.inCheck(game.getKing(c.color)), c.attacked) << c.fen;
    EXPECT_EQ(takeSnapshot(game), before);
  }
}

// What a node remembers of the check of the side to move is learned of that side's king only:
// the castling test of the other king, which asks whether that king is attacked, teaches it
// nothing, so the answer to a check is still an evasion.
TEST(Check, TheOtherKingsCheckIsNotRememberedAsTheSideToMoves) {
  Game game;
  ASSERT_TRUE(game.setupFen("4k3/7p/8/8/8/8/8/R3K2R w KQ - 0 1"));
  // The rook gives check along the eighth rank, so black now has to answer it.
  ASSERT_TRUE(game.move("a1a8"));
  (void)game.balance();  // white's king counts its castling while black is to move
  game.playAs = 1;
  // The search fills the current node's choices, which are read next. It must leave that node
  // current, or the loop would list the answers to some other position.
  EXPECT_NE(game.chooseMove(), noMove);
  std::vector<std::string> answers;
  for (const Move* node : game.moveTree->current->choices) answers.emplace_back(node->id.view());
  // Sorting makes the comparison independent of the order in which the engine ranks its moves.
  std::sort(answers.begin(), answers.end());
  // d8 and f8 stay on the rook's rank, and the pawn on h7 can neither block nor capture, which
  // leaves three king moves. If the engine did not know it was in check, pawn moves could turn up
  // here.
  EXPECT_EQ(answers, (std::vector<std::string>{"e8d7", "e8e7", "e8f7"}));
}

// causesCheck asks only whether the own king would be attacked after the move. From e2, c3 and a1
// leave the file of the rook on e7 and expose the king, while e5 still covers it. Pushing d4 to d3
// keeps the e4 pawn as a shield, and the king's step to b5 leaves the rank.
TEST(Check, CausesCheckAnswersForAnyTargetAndChangesNothing) {
  struct Trial {
    const char* fen;
    const char* before;
    const char* from;
    const char* to;
    bool exposes;
  };
  // Targets that the piece's own rule refuses (e2a1, e2e5, e1e2 onto the own knight) are
  // answered all the same. d4e3 takes the e4 pawn en passant and so opens the rank.
  const Trial trials[] = {
      {"4k3/4r3/8/8/8/8/4N3/4K3 w - -", "", "e2", "c3", true},
      {"4k3/4r3/8/8/8/8/4N3/4K3 w - -", "", "e2", "a1", true},
      {"4k3/4r3/8/8/8/8/4N3/4K3 w - -", "", "e2", "e5", false},
      {"4k3/4r3/8/8/8/8/4N3/4K3 w - -", "", "e1", "e2", true},
      {"4k3/4r3/8/8/8/8/4N3/4K3 w - -", "", "e1", "d1", false},
      {"8/8/8/8/k2p3R/8/4P3/4K3 w - -", "e2e4", "d4", "e3", true},
      {"8/8/8/8/k2p3R/8/4P3/4K3 w - -", "e2e4", "d4", "d3", false},
      {"8/8/8/8/k2p3R/8/4P3/4K3 w - -", "e2e4", "a4", "b5", false},
  };
  for (const Trial& trial : trials) {
    Game game;
    ASSERT_TRUE(setUpFen(game, trial.fen));
    // These moves are needed for the en passant trials, as the capture exists only directly after
    // e2e4.
    for (const std::string& move : words(trial.before)) ASSERT_TRUE(game.move(move));
    const Snapshot before = takeSnapshot(game);
    const int to = Board::toInts(trial.to);
    EXPECT_EQ(pieceOn(game, trial.from)->causesCheck(to / 10, to % 10), trial.exposes) << trial.from << trial.to;
    EXPECT_EQ(takeSnapshot(game), before);
  }
}

TEST(MoveEntry, SquareIndexesOutsideTheBoardAreRefused) {
  Game game;
  const Snapshot before = takeSnapshot(game);
  // Both digits need checking: 18 has a valid file but rank digit 8, 80 has file digit 8, and
  // negative numbers must be refused before they reach the board. The target 43 is e4.
  for (int from : {-1, 80, 18, -9, 8, 100}) EXPECT_FALSE(game.move(from, 43)) << from;
  for (int to : {-1, 48, 80, -11}) EXPECT_FALSE(game.move(41, to)) << to;
  EXPECT_FALSE(game.move(0, 77)) << "the rook on a1 cannot reach h8";
  EXPECT_EQ(takeSnapshot(game), before);
  EXPECT_TRUE(game.move(41, 43));
  EXPECT_EQ(game.moveTree->current->id, "NULL") << "only move entry with a text labels the node";
}

// The expected texts and value of the piece found on a square of the start position, which is how
// the test picks its samples.
struct PieceName {
  const char* square;
  const char* shortName;
  const char* name;
  int value;
};

TEST(Pieces, NamesAndValues) {
  Game game;
  const PieceName names[] = {
      {"a1", "R", "White Rook", 5},  {"b8", "n", "Black Knight", 3}, {"c1", "B", "White Bishop", 3},
      {"d8", "q", "Black Queen", 9}, {"e1", "K", "White King", 25},  {"e8", "k", "Black King", 25},
      {"e7", "p", "Black Pawn", 1},  {"d2", "P", "White Pawn", 1},
  };
  for (const PieceName& expected : names) {
    Piece* piece = pieceOn(game, expected.square);
    EXPECT_EQ(piece->toShortString(), expected.shortName);
    EXPECT_EQ(piece->toString(), expected.name);
    EXPECT_EQ(piece->getValue(), expected.value);
  }
  // One step beyond each of the four edges is outside, and the two opposite corners are inside.
  EXPECT_FALSE(Piece::onBoard(-1, 0));
  EXPECT_FALSE(Piece::onBoard(8, 0));
  EXPECT_FALSE(Piece::onBoard(0, 8));
  EXPECT_FALSE(Piece::onBoard(0, -1));
  EXPECT_TRUE(Piece::onBoard(0, 0));
  EXPECT_TRUE(Piece::onBoard(7, 7));
}

// A line as typed in edit mode together with the colour being placed. The colour, not the case of
// the letter, decides the side: "nb1" with colour 0 gives a white knight.
struct EditCase {
  const char* line;
  int color;
  const char* shortName;
  bool hasMoved;
};

TEST(ModSquare, NewPiecesKnowWhetherTheyMayStillCastleOrDoubleStep) {
  // Kings count as unmoved on e1 for white and e8 for black, rooks in their own side's corners,
  // and pawns on their own second rank. Elsewhere they are marked as moved, so a king on e2 cannot
  // castle and a pawn on e4 has no double step. The knights, bishops and queens listed stay
  // unmarked wherever they are put.
  const EditCase cases[] = {
      {"Ke1", 0, "K", false}, {"Ke2", 0, "K", true},  {"Kd3", 0, "K", true},  {"ke1", 1, "k", true},
      {"ke8", 1, "k", false}, {"Ke8", 0, "K", true},  {"Pa2", 0, "P", false}, {"Pa2", 1, "p", true},
      {"pa7", 1, "p", false}, {"Pa7", 0, "P", true},  {"Pe4", 0, "P", true},  {"pe8", 1, "p", true},
      {"Ra1", 0, "R", false}, {"Rh1", 0, "R", false}, {"Ra8", 0, "R", true},  {"rh8", 1, "r", false},
      {"ra8", 1, "r", false}, {"Rb1", 0, "R", true},  {"ra1", 1, "r", true},  {"Nb1", 0, "N", false},
      {"nb1", 0, "N", false}, {"Bc1", 0, "B", false}, {"Qd1", 0, "Q", false}, {"qe4", 1, "q", false},
      {"Be4", 1, "b", false},
  };
  for (const EditCase& c : cases) {
    Game game;
    game.clear();
    // Counted after clear(), so that records left by the clearing itself do not spoil the
    // comparison below.
    const std::size_t recorded = game.moveTree->current->changes.size();
    ASSERT_TRUE(game.modSquare(c.line, c.color)) << c.line;
    Piece* piece = pieceOn(game, std::string(c.line + 1));
    ASSERT_NE(piece, nullptr) << c.line;
    EXPECT_EQ(piece->toShortString(), c.shortName) << c.line << " colour " << c.color;
    EXPECT_EQ(piece->getColor(), c.color) << c.line;
    EXPECT_EQ(piece->hasMoved, c.hasMoved) << c.line << " colour " << c.color;
    EXPECT_EQ(Board::toStr(piece->getX() * 10 + piece->getY()).substr(2), c.line + 1);
    const bool isKing = c.shortName[0] == 'K' || c.shortName[0] == 'k';
    // Placing a king gives it the role of that colour's king at once, and placing another kind of
    // piece must not.
    EXPECT_EQ(game.getKing(c.color) == piece, isKing) << c.line;
    const auto& changes = game.moveTree->current->changes;
    ASSERT_EQ(changes.size(), recorded + 1) << c.line;
    EXPECT_EQ(describe(changes.back()), std::string(c.shortName) + " off " + (c.line + 1));
  }
}

TEST(ModSquare, BadLinesChangeNothingAndAnyOtherLetterEmptiesTheSquare) {
  Game game;
  // A reference to the current node's list, so the edits below show up through it. No move is
  // played in this test, which keeps that node current.
  const auto& changes = game.moveTree->current->changes;
  const Snapshot before = takeSnapshot(game);
  // The bad lines have a rank or file off the board, a capital file letter, a wrong length or no
  // file at all.
  for (const char* bad : {"Pe9", "PE4", "Pe", "Pe44", "", "e4", "Pi4", "P 4"}) {
    EXPECT_FALSE(game.modSquare(bad, 0)) << bad;
  }
  // A letter that names no piece means "empty this square". On an already empty square this
  // succeeds without writing a record.
  EXPECT_TRUE(game.modSquare("xe4", 0)) << "an empty square emptied";
  EXPECT_EQ(takeSnapshot(game), before);
  EXPECT_TRUE(changes.empty());

  Piece* pawn = pieceOn(game, "e2");
  // The colour given is black and the pawn is white: emptying a square does not look at the
  // colour.
  EXPECT_TRUE(game.modSquare("xe2", 1));
  EXPECT_EQ(pieceOn(game, "e2"), nullptr);
  ASSERT_EQ(changes.size(), 1u);
  // The record points to the very piece that was removed, so the piece has to outlive its removal
  // from the board for an undo to bring it back.
  EXPECT_EQ(changes[0].moded, pawn);
  EXPECT_EQ(describe(changes[0]), "P e2 e2 x");

  EXPECT_TRUE(game.modSquare("Qd2", 0));
  // Placing on an occupied square writes two records, first the old piece as taken and then the
  // new one coming from off the board.
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(describe(changes[1]), "P d2 d2 x");
  EXPECT_EQ(describe(changes[2]), "Q off d2");
}

// An edit recorded after a move is taken back with the move and repeated with it.
TEST(ModSquare, AnEditAfterAMoveIsTakenBackAndReplayedWithIt) {
  Game game;
  const Snapshot start = takeSnapshot(game);
  Piece* whiteKing = game.getKing(0);
  ASSERT_TRUE(game.move("e2e4"));
  Move* node = game.moveTree->current;
  ASSERT_TRUE(game.modSquare("Qe4", 0));
  // White now has two kings on the board, the old one on e1 and this one, and the role goes to the
  // one placed last.
  ASSERT_TRUE(game.modSquare("Kd3", 0));
  Piece* newKing = pieceOn(game, "d3");
  EXPECT_EQ(game.getKing(0), newKing);
  const Snapshot edited = takeSnapshot(game);

  // One step back undoes both edits along with e2e4, because they were recorded in that move's
  // node. The role has to return to the king on e1 as well.
  ASSERT_TRUE(game.moveBack());
  EXPECT_EQ(takeSnapshot(game), start) << "one pawn on e2, no queen, the old king in its role";
  EXPECT_EQ(game.getKing(0), whiteKing);
  ASSERT_TRUE(game.moveForward(node));
  EXPECT_EQ(takeSnapshot(game), edited);
  EXPECT_EQ(game.getKing(0), newKing);
  ASSERT_TRUE(game.moveBack());
  // The text must lead to the existing node, since playing e2e4 afresh would bring neither the
  // queen nor the new king.
  ASSERT_TRUE(game.move("e2e4")) << "replayed by its text, edits included";
  EXPECT_EQ(takeSnapshot(game), edited);
}

// An edit makes the moves recorded from the edited position meaningless: they must be judged
// again on the board as it now stands.
TEST(EditFaults, AMoveRecordedBeforeAnEditIsNotReplayed) {
  Game game;
  ASSERT_TRUE(game.move("e2e4"));
  ASSERT_TRUE(game.moveBack());
  // The edit must drop the node recorded for e2e4. A replay follows the stored records, so
  // otherwise the pawn that no longer exists would be put on e4.
  ASSERT_TRUE(game.modSquare("xe2", 0));
  EXPECT_TRUE(game.moveTree->current->choices.empty());
  const Snapshot before = takeSnapshot(game);
  EXPECT_FALSE(game.move("e2e4")) << "no pawn from nowhere";
  EXPECT_EQ(takeSnapshot(game), before);
  EXPECT_EQ(pieceOn(game, "e4"), nullptr);

  // The same after clearing the board.
  Game cleared;
  ASSERT_TRUE(cleared.move("g1f3"));
  ASSERT_TRUE(cleared.moveBack());
  cleared.clear();
  EXPECT_TRUE(cleared.moveTree->current->choices.empty());
  EXPECT_FALSE(cleared.move("g1f3"));
}

TEST(EditFaults, AKingReplacedByAKingMovesAsTheNewKing) {
  Game game;
  ASSERT_TRUE(setUpFen(game, "4k3/8/8/8/8/8/8/4K3 w - -"));
  Piece* oldKing = game.getKing(0);
  // Leaves a recorded e1f1 that refers to the old king, which is the move that must not be
  // replayed after the replacement.
  ASSERT_TRUE(game.move("e1f1"));
  ASSERT_TRUE(game.moveBack());
  ASSERT_TRUE(game.modSquare("Ke1", 0));
  Piece* newKing = game.getKing(0);
  ASSERT_NE(newKing, oldKing);
  ASSERT_TRUE(game.move("e1f1"));
  EXPECT_EQ(pieceOn(game, "f1"), newKing);
  // Searches the whole board, because a stale record could put the old king back on a square other
  // than the one moved to.
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) EXPECT_NE(game.getBoard()->getPiece(x, y), oldKing);
  }
  ASSERT_TRUE(game.moveBack());
  EXPECT_EQ(pieceOn(game, "e1"), newKing);
}

TEST(EditFaults, UndoingAKingPlacementGivesTheRoleBackToTheOldKing) {
  // The king on d3 is recorded with e2e4, so undo removes both. The moves after it give mate on h4
  // to the king on e1, which is noticed only if that king has its role back. The final a2a3 is
  // refused because the game is over.
  const auto result = runEngine("force\ne2e4\nedit\nKd3\n.\nundo\nf2f3\ne7e5\ng2g4\nd8h4\na2a3\n");
  EXPECT_TRUE(result.exitedCleanly());
  const std::vector<std::string> expected = {"feature myname=\"Tarnwick 0.3.0\" sigint=0 sigterm=0",
                                             "0-1 {Black mates}", "Illegal move: a2a3"};
  EXPECT_EQ(result.lines(), expected);
}

TEST(EditFaults, NoEnPassantOnceThePawnIsReplaced) {
  // In edit mode "#" empties the board and "c" switches to the black pieces. The second edit puts
  // a white knight on e4 in place of the pawn that has just made its double step, so d4e3 would
  // have nothing to take. The diagram confirms that both pieces stay where they were.
  const auto result = runEngine("new\nforce\nedit\n#\nKe1\nPe2\nc\nke8\npd4\n.\ne2e4\nedit\nNe4\n.\nd4e3\nprint\n");
  EXPECT_TRUE(result.exitedCleanly());
  const std::vector<std::string> expected = {
      "feature myname=\"Tarnwick 0.3.0\" sigint=0 sigterm=0",
      "Illegal move: d4e3",
      "8  . # . # k # . # ",
      "7  # . # . # . # . ",
      "6  . # . # . # . # ",
      "5  # . # . # . # . ",
      "4  . # . p N # . # ",
      "3  # . # . # . # . ",
      "2  . # . # . # . # ",
      "1  # . # . K . # . ",
      "",
      "   a b c d e f g h",
  };
  EXPECT_EQ(result.lines(), expected);
}

TEST(EditFaults, NoEnPassantOntoAnOccupiedSquare) {
  Game game;
  ASSERT_TRUE(setUpFen(game, "4k3/8/8/8/3p4/8/4P3/4K3 w - -"));
  ASSERT_TRUE(game.move("e2e4"));
  // The bishop fills the square the pawn skipped, so d4e3 now looks both like en passant and like
  // a normal capture.
  ASSERT_TRUE(game.modSquare("Be3", 0));
  playChecked(game, "d4e3", true);  // an ordinary capture of the bishop
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(pieceOn(game, "e4")->toShortString(), "P") << "the pawn on e4 is not taken as well";
  std::vector<std::string> written;
  for (const change_t& change : game.moveTree->current->changes) written.push_back(describe(change));
  // A record for the pawn on e4 would mean that the one move had taken two pieces.
  EXPECT_EQ(written, (std::vector<std::string>{"p d4 e3", "B e3 e3 x"}));
}

TEST(Pawns, UndoingAPawnsFirstMoveLetsItDoubleStepAgain) {
  Game game;
  ASSERT_TRUE(setUpFen(game, "4k3/8/8/8/8/3p4/4P3/4K3 w - -"));
  Piece* taken = pieceOn(game, "d3");
  ASSERT_TRUE(taken->hasMoved) << "placed off its home rank";
  // A plain step and a capture, because the capture also writes a record for the taken pawn, and
  // undoing it must reset only the mover's flag. The d3 pawn was marked as moved from the start
  // and has to stay so.
  for (const char* first : {"e2e3", "e2d3"}) {
    ASSERT_TRUE(game.move(first));
    ASSERT_TRUE(game.moveBack());
    EXPECT_FALSE(pieceOn(game, "e2")->hasMoved) << first;
    EXPECT_TRUE(taken->hasMoved) << "taking the capture back leaves the taken pawn's flag alone";
  }
  // The two earlier moves remain as children of this node. e2e4 is new to it, so the count of
  // continuations still grows by one.
  playChecked(game, "e2e4", true);
}

}  // namespace
