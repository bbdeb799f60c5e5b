// The FEN reader as the library's users meet it: what GUIs and databases send is taken as the
// record means it, with a note of what was dropped; what describes no position is refused with
// its reason, and the game is left as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fenRecord.h"
#include "game.h"

namespace {
// A record the reader must accept, with what it should make of it. The expected position has four
// fields, because positionText leaves the counters out: a record ending in "b AHah - 0 1" comes
// back ending in "b KQkq -".
struct Taken {
  const char* fen;
  const char* position;  // the record as positionText writes it
  std::size_t notes;     // what the reader dropped or ignored
  // Words found where a counter or the end of the record should be, in their order and not counted
  // in notes. Once one word is no counter the rest is unread too: "x 1" leaves both "x" and "1".
  std::vector<std::string> unread;
};

class FenTaken : public ::testing::TestWithParam<Taken> {};

// Takes the record through both steps a user needs: reading it, then setting up a new game from
// it. The reading is asserted because the later checks would otherwise look at a record that was
// not filled.
TEST_P(FenTaken, SetsUpWhatTheRecordMeans) {
  FenRecord record;
  std::string fault;
  ASSERT_TRUE(readFen(GetParam().fen, record, &fault)) << fault;
  EXPECT_EQ(positionText(record), GetParam().position);
  EXPECT_EQ(record.forgiven.size(), GetParam().notes) << ::testing::PrintToString(record.forgiven);
  EXPECT_EQ(record.unread, GetParam().unread);
  Game game;
  // A record already read may have unread words and still set up a game. The same text with "junk"
  // at its end is refused when setupFen gets the text itself, as the last case of FenRefused
  // shows.
  EXPECT_TRUE(game.setupFen(record, &fault)) << fault;
}

// A castling letter may name the rook's file: with rooks on a and h, "HAha" means KQkq. A right
// whose king or rook is not in place is dropped with a note, as K without a rook on h1 or Q with
// the king on d1. For en passant, d6 stays with a black pawn on d5 and a white one on e5, while e6
// goes because e5 is empty.
INSTANTIATE_TEST_SUITE_P(
    Records, FenTaken,
    ::testing::Values(Taken{"r3k2r/8/8/8/8/8/8/R3K2R w HAha -", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", 0, {}},
                      Taken{"r3k2r/8/8/8/8/8/8/R3K2R b AHah - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", 0, {}},
                      Taken{"r3k2r/8/8/8/8/8/8/R3K2R w KAqh -", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", 0, {}},
                      Taken{"r3k2r/8/8/8/8/8/8/R3K2R w KQBkq -", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", 1, {}},
                      Taken{"4k3/8/8/8/8/8/8/4K3 w K -", "4k3/8/8/8/8/8/8/4K3 w - -", 1, {}},
                      Taken{"r3k3/8/8/8/8/8/8/R2K4 w Qq -", "r3k3/8/8/8/8/8/8/R2K4 w q -", 1, {}},
                      Taken{"4k3/8/8/3p4/8/8/8/4K3 w - e6", "4k3/8/8/3p4/8/8/8/4K3 w - -", 1, {}},
                      Taken{"4k3/8/8/8/3p4/8/8/4K3 w - d3", "4k3/8/8/8/3p4/8/8/4K3 w - -", 1, {}},
                      Taken{"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "4k3/8/8/3pP3/8/8/8/4K3 w - d6", 0, {}},
                      Taken{"4k3/8/8/8/8/8/8/4K3 w - - - -", "4k3/8/8/8/8/8/8/4K3 w - -", 0, {}},
                      Taken{"4k3/8/8/8/8/8/8/4K3 w - - 0 1 junk", "4k3/8/8/8/8/8/8/4K3 w - -", 0, {"junk"}},
                      Taken{"4k3/8/8/8/8/8/8/4K3 w - - x 1", "4k3/8/8/8/8/8/8/4K3 w - -", 0, {"x", "1"}},
                      Taken{"4k3/8/8/8/8/8/8/4K3 w - - 0 1 2", "4k3/8/8/8/8/8/8/4K3 w - -", 0, {"2"}},
                      // The square the pawn came from is occupied: it cannot have just passed.
                      Taken{"4k3/3n4/8/3pP3/8/8/8/4K3 w - d6 0 1", "4k3/3n4/8/3pP3/8/8/8/4K3 w - -", 1, {}},
                      // A counter of nine digits is a counter; one of ten is a word after the record.
                      Taken{"4k3/8/8/8/8/8/8/4K3 w - - 0 123456789", "4k3/8/8/8/8/8/8/4K3 w - -", 0, {}},
                      Taken{"4k3/8/8/8/8/8/8/4K3 w - - 0 1234567890", "4k3/8/8/8/8/8/8/4K3 w - -", 0, {"1234567890"}},
                      // Single empty squares are written too: these two positions stay apart.
                      Taken{"4k3/8/8/8/8/8/8/R1R1K3 w - -", "4k3/8/8/8/8/8/8/R1R1K3 w - -", 0, {}},
                      Taken{"4k3/8/8/8/8/8/8/1RR1K3 w - -", "4k3/8/8/8/8/8/8/1RR1K3 w - -", 0, {}}));

struct Refused {
  const char* fen;
  const char* fault;
};

class FenRefused : public ::testing::TestWithParam<Refused> {};

// Plays e2e4 first so that the game differs from a fresh one: a setup that cleared or reset the
// board before finding the fault would change the turn or empty e4. The reason must match word for
// word.
TEST_P(FenRefused, NamesTheReasonAndLeavesTheGameAsItWas) {
  Game game;
  ASSERT_TRUE(game.move("e2e4"));
  std::string fault;
  EXPECT_FALSE(game.setupFen(GetParam().fen, &fault));
  EXPECT_EQ(fault, GetParam().fault);
  EXPECT_EQ(game.getTurn(), 1);
  // Files and ranks count from zero, so e4 is 4, 3.
  EXPECT_NE(game.getBoard()->getPiece(4, 3), nullptr) << "the pawn on e4";
}

// FEN gives rank 8 first, so the second group is rank 7. A rank's size is the sum of its digits
// plus one for each letter: "4k4" is 4 + 1 + 4 = 9. "KK" repeats a letter, while "KH" names the
// right of the h1 rook in two ways. In "4k2R" with White to move, the rook on h8 already attacks
// the black king across empty squares.
INSTANTIATE_TEST_SUITE_P(
    Records, FenRefused,
    ::testing::Values(Refused{"4k3/7/8/8/8/8/8/4K3 w - -", "rank 7 has 7 squares, not 8"},
                      Refused{"4k3/8/8/8/8/8/8/4K2 w - -", "rank 1 has 7 squares, not 8"},
                      Refused{"4k4/8/8/8/8/8/8/4K3 w - -", "rank 8 has 9 squares, not 8"},
                      Refused{"4k3/8/8/8/8/8/4K3 w - -", "the placement has 7 ranks, not 8"},
                      Refused{"4k3/8/8/8/8/8/8/8/4K3 w - -", "the placement has 9 ranks, not 8"},
                      // A ninth piece is counted, never written past the rank.
                      Refused{"4k3p/8/8/8/8/8/8/4K3 w - -", "rank 8 has 9 squares, not 8"},
                      Refused{"4k3/8/8/8/9/8/8/4K3 w - -", "unknown piece letter 9 in the placement"},
                      Refused{"4k3/8/8/8/8/8/8/4K2\x7f w - -", "an unknown character in the placement"},
                      Refused{"4k3/8/8/8/8/8/8/4K2X w - -", "unknown piece letter X in the placement"},
                      Refused{"4k3/8/8/8/8/8/8/4K2R w KK -", "the castling letter K is repeated"},
                      Refused{"4k3/8/8/8/8/8/8/4K2R w KH -", "the castling field names a right twice"},
                      Refused{"4k3/8/8/8/8/8/8/4K2R w K+ -", "the castling field is not - or castling letters"},
                      Refused{"4k3/8/8/8/8/8/8/8 w - -", "each side needs exactly one king"},
                      Refused{"3kk3/8/8/8/8/8/8/4K3 w - -", "each side needs exactly one king"},
                      Refused{"3Pk3/8/8/8/8/8/8/4K3 w - -", "a pawn stands on the first or last rank"},
                      Refused{"4k3/8/8/8/8/8/8/4K3 x - -", "the side to move is neither w nor b"},
                      Refused{"4k3/8/8/8/8/8/8/4K3 w - e9", "the en-passant field is not - or a square"},
                      Refused{"4k3/8/8/8/8/8/8/4K3 w -",
                              "a FEN record has at least 4 fields: placement, side, castling, en passant"},
                      Refused{"4k2R/8/8/8/8/8/8/4K3 w - -", "the side not to move is in check"},
                      Refused{"4k3/8/8/8/8/8/8/4K3 w - - 0 1 junk", "more fields than a FEN record has"}));

// The first record has a pawn on d8 and two white kings, each a reason for refusal under the
// default rules, yet it is accepted here. The second has no black king, which even an editable
// position needs.
TEST(FenRecord, EditablePositionsNeedOnlyAKingEach) {
  Game game;
  EXPECT_TRUE(game.setupFen("3Pk3/8/8/8/8/8/8/3KK3 w - -", nullptr, FenPositions::editable));
  std::string fault;
  EXPECT_FALSE(game.setupFen("3P4/8/8/8/8/8/8/3KK3 w - -", &fault, FenPositions::editable));
  EXPECT_EQ(fault, "each side needs a king");
}

// The counters give the ply: two half-moves a move before the move number, one more when black
// is to move; absent or "-", the first move's.
TEST(FenRecord, ThePlyComesFromTheMoveCounters) {
  struct Case {
    const char* fen;
    int halfmoveClock;
    int fullmove;
    int ply;
  };
  for (const Case& c :
       {Case{"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 1, 0}, Case{"4k3/8/8/8/8/8/8/4K3 b - - 3 1", 3, 1, 1},
        Case{"4k3/8/8/8/8/8/8/4K3 w - - 10 6", 10, 6, 10}, Case{"4k3/8/8/8/8/8/8/4K3 b - - 0 40", 0, 40, 79},
        Case{"4k3/8/8/8/8/8/8/4K3 w - -", 0, 1, 0}, Case{"4k3/8/8/8/8/8/8/4K3 b - - - -", 0, 1, 1},
        Case{"4k3/8/8/8/8/8/8/4K3 w - - 0 0", 0, 0, 0}, Case{"4k3/8/8/8/8/8/8/4K3 b - - 5", 5, 1, 1},
        Case{"4k3/8/8/8/8/8/8/4K3 w - - 0 123456789", 0, 123456789, 246913576}}) {
    FenRecord record;
    ASSERT_TRUE(readFen(c.fen, record)) << c.fen;
    EXPECT_EQ(record.halfmoveClock, c.halfmoveClock) << c.fen;
    EXPECT_EQ(record.fullmove, c.fullmove) << c.fen;
    EXPECT_EQ(plyOf(record), c.ply) << c.fen;
  }
}

// Whether a later position may be of the same game: only what no game can do says no.
TEST(FenRecord, APositionMayFollowUnlessNoGameLeadsThere) {
  struct Case {
    const char* earlier;
    const char* later;
    bool follows;
  };
  const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  const std::vector<Case> cases = {
      // Repeated and re-sent positions, and the next ones.
      {start, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 4 3", true},
      {start, start, true},
      {start, "rnbqkb1r/pppppppp/5n2/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 2 2", true},
      {start, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", true},
      // The ply goes back, or stays with another position.
      {"rnbqkb1r/pppppppp/5n2/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 2 2", start, false},
      {start, "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 0 1", false},
      // Material: a knight more with no pawn gone; a queen more for a pawn gone, or not.
      {start, "rnbqkbnr/pppppppp/8/8/3n4/8/PPPPPPPP/RNBQKBNR w KQkq - 0 20", false},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "Q3k3/8/8/8/8/8/8/4K3 b - - 0 1", true},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "Q3k3/P7/8/8/8/8/8/4K3 b - - 0 1", false},
      {start, "4k3/8/8/8/8/8/8/4K2R w K - 0 30", true},
      // Pawns step forward only, and change files by taking.
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 5", false},
      {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2",
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 5", false},
      {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2",
       "rnbqkbnr/ppp1pppp/8/3P4/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2", true},
      {"4k3/8/8/8/8/4P3/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 9", false},
      // Only the placement counts: castling rights and the side to move are the counters' business.
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w Kkq - 0 9", true},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", true},
  };
  for (const Case& c : cases) {
    FenRecord earlier;
    FenRecord later;
    ASSERT_TRUE(readFen(c.earlier, earlier)) << c.earlier;
    ASSERT_TRUE(readFen(c.later, later)) << c.later;
    EXPECT_EQ(mayFollow(earlier, plyOf(earlier), later, plyOf(later)), c.follows) << c.earlier << " -> " << c.later;
  }
}

// Read as Chess960, KQkq name the outermost rooks; a king off e writes them as their files.
TEST(FenRecord, Chess960RightsAreWrittenAsTheRooksFiles) {
  FenRecord record;
  ASSERT_TRUE(
      readFen("rk5r/8/8/8/8/8/8/RK5R w KQkq - 0 1", record, nullptr, FenPositions::reachable, FenCastling::chess960));
  EXPECT_EQ(positionText(record), "rk5r/8/8/8/8/8/8/RK5R w HAha -");
}

}  // namespace
