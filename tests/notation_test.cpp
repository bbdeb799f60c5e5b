// Square and move notation, the board's piece order and its diagram.
#include <gtest/gtest.h>

#include <cstdint>

#include "board.h"
#include "game.h"
#include "piece.h"

namespace {

// An expected -1 stands for refused text. It cannot clash with a real result, because squares and
// moves give codes from 0 upward.
struct TextToNumber {
  std::string text;
  int expected;
};

// A square is read as file times 10 plus rank, both counted from 0, so "e2" gives 4 * 10 + 1 = 41.
// A move is its first square times 100 plus its second: "e2e4" gives 41 * 100 + 43 = 4143. Leading
// zeros vanish, so "a1a2" gives just 1. Three characters are read as a square and anything after
// the fourth is ignored.
TEST(Notation, ToIntsReadsSquaresAndMovesAndRefusesEverythingElse) {
  // The literals with a hex escape are split in two because the escape would otherwise take the
  // following digit as part of its own value.
  const std::vector<TextToNumber> cases = {
      {"", -1},
      {"e", -1},
      {"a1", 0},
      {"h8", 77},
      {"e2", 41},
      {"i1", -1},
      {"a0", -1},
      {"a9", -1},
      {"A1", -1},
      {"e2x", 41},
      {"e2e4", 4143},
      {"g8f6", 6755},
      {"a1a2", 1},
      {"a1a1", 0},
      {"h8h8", 7777},
      {"e2e4q", 4143},
      {"e2e4xyz", 4143},
      {"e2i4", -1},
      {"e2e0", -1},
      {"e2k4", -1},
      {"e2W4", -1},
      {"e2e9", -1},
      {"\xe5"
       "2",
       -1},
      {"e\xb2", -1},
      {"e2\xe5"
       "4",
       -1},
      {" e2e4", -1},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(Board::toInts(text), expected) << "'" << text << "'";
}

struct NumberToText {
  int code;
  std::string expected;
};

// Each of the four decimal digits must be 0 to 7, so 7778, 7780, 7800 and 8000 each fail on a
// different digit. INT32_MIN is listed because it has no positive counterpart in an int.
TEST(Notation, ToStrWritesMoveCodesAndTheNoMoveMarkerForAnythingElse) {
  const std::vector<NumberToText> cases = {
      {4143, "e2e4"},      {0, "a1a1"},          {1, "a1a2"},
      {77, "a1h8"},        {7777, "h8h8"},       {6755, "g8f6"},
      {7778, "...---..."}, {7780, "...---..."},  {7800, "...---..."},
      {8000, "...---..."}, {8, "...---..."},     {80, "...---..."},
      {800, "...---..."},  {9999, "...---..."},  {10000, "...---..."},
      {-1, "...---..."},   {-4143, "...---..."}, {INT32_MIN, "...---..."},
  };
  for (const auto& [code, expected] : cases) EXPECT_EQ(Board::toStr(code), expected) << code;
}

TEST(Notation, ToStrGivesBackEveryMoveTextOfTwoSquares) {
  for (char fromFile = 'a'; fromFile <= 'h'; ++fromFile) {
    for (char fromRank = '1'; fromRank <= '8'; ++fromRank) {
      for (char toFile = 'a'; toFile <= 'h'; ++toFile) {
        for (char toRank = '1'; toRank <= '8'; ++toRank) {
          // Covers all 8 * 8 * 8 * 8 = 4096 texts, including those whose two squares are the same.
          const std::string text{fromFile, fromRank, toFile, toRank};
          ASSERT_EQ(Board::toStr(Board::toInts(text)), text);
          ASSERT_TRUE(Board::moveFormat(text)) << text;
        }
      }
    }
  }
}

struct MoveShape {
  std::string text;
  bool isMove;
};

// Stricter than toInts, which reads "e2e4xyz" as a move: here a fifth character must be a
// lower-case q, r, b or n, and even a trailing space or carriage return is refused. Only the shape
// counts, so "a1a1" passes.
TEST(Notation, MoveFormatAcceptsFourCharactersOrAPromotionLetter) {
  const std::vector<MoveShape> cases = {
      {"e2e4", true},    {"a1a1", true},    {"e7e8q", true},  {"e7e8r", true},  {"e7e8b", true},
      {"a7a8n", true},   {"e7e8Q", false},  {"e7e8k", false}, {"e7e8e", false}, {"e2e4 ", false},
      {"e2e4q1", false}, {"e2", false},     {"e2e", false},   {"e2e9", false},  {"i2i4", false},
      {"", false},       {"e2e4\r", false}, {"new", false},   {"E2E4", false},
  };
  for (const auto& [text, isMove] : cases) EXPECT_EQ(Board::moveFormat(text), isMove) << "'" << text << "'";
}

std::vector<std::string> squaresOf(const PieceList& pieces) {
  std::vector<std::string> squares;
  // A lone square code is also a move code from a1: 41 becomes "a1e2", and dropping two characters
  // leaves "e2".
  for (Piece* piece : pieces) squares.push_back(Board::toStr(piece->getX() * 10 + piece->getY()).substr(2));
  return squares;
}

TEST(BoardGrid, GetPiecesGoesFileByFileAndAppends) {
  Game game;
  PieceList white;
  game.getBoard()->getPieces(0, white);
  const std::vector<std::string> whiteSquares = {"a1", "a2", "b1", "b2", "c1", "c2", "d1", "d2",
                                                 "e1", "e2", "f1", "f2", "g1", "g2", "h1", "h2"};
  EXPECT_EQ(squaresOf(white), whiteSquares);

  PieceList black;
  game.getBoard()->getPieces(1, black);
  EXPECT_EQ(squaresOf(black).front(), "a7");
  EXPECT_EQ(squaresOf(black).back(), "h8");
  for (Piece* piece : black) EXPECT_EQ(piece->getColor(), 1);

  // The list is not emptied first: a second call appends every piece again.
  game.getBoard()->getPieces(0, white);
  ASSERT_EQ(white.size(), 32u);
  // Compares pointers, so the second half must hold the same piece objects in the same order.
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(white[i], white[i + 16]);

  game.getBoard()->clearBoard();
  // Starting with one entry shows that an empty board neither adds to the list nor clears it; only
  // the size is checked.
  PieceList none = {white.front()};
  game.getBoard()->getPieces(0, none);
  EXPECT_EQ(none.size(), 1u);
}

TEST(BoardGrid, DiagramOfAnEmptyBoardShowsTheSquareColours) {
  Game game;
  game.getBoard()->clearBoard();
  ::testing::internal::CaptureStdout();
  game.getBoard()->printBoard();
  // A square is '#' when file plus rank, counted from 0, is even, as on a1. Each rank row ends in
  // a space, but the row of file letters does not.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "8  . # . # . # . # \n"
            "7  # . # . # . # . \n"
            "6  . # . # . # . # \n"
            "5  # . # . # . # . \n"
            "4  . # . # . # . # \n"
            "3  # . # . # . # . \n"
            "2  . # . # . # . # \n"
            "1  # . # . # . # . \n"
            "\n"
            "   a b c d e f g h\n");
}

}  // namespace
