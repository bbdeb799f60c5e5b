// The lines of the board: the squares along each line from a square and a knight's jump away,
// and which kinds of piece attack along them, for the check test. Squares are numbered
// x*8 + y (x the file, y the rank, both from 0) and a kind is its letter, upper case for white:
// nothing here knows of pieces, boards or games.
#pragma once

#include <array>
#include <cstdint>

// The eight lines from a square, straight ones first, and the knight's jumps, as steps (x, y).
inline constexpr int checkLines[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
inline constexpr int knightJumps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};

// For one square, the squares along each line of checkLines up to the edge, nearest first, and
// the squares a knight's jump away: the check test walks lists instead of testing the edges.
struct SquareReach {
  std::uint8_t lineLength[8];
  std::uint8_t line[8][7];
  std::uint8_t jumpCount;
  std::uint8_t jump[8];
};
// Indexed by square.
extern const std::array<SquareReach, 64> squareReach;

// For two squares, the index in checkLines of the line that leads from the first to the
// second, or -1 when they lie on no common line.
extern const std::array<std::array<std::int8_t, 64>, 64> lineBetween;

// False only when the rule of the kind `letter` cannot take a piece on (fromX, fromY) to (x, y)
// whatever stands between: each kind's isLeagal starts with this test of the geometry, so the
// check test skips the call.
[[nodiscard]] constexpr bool mayReach(char letter, int fromX, int fromY, int x, int y) {
  const int dx = x - fromX;
  const int dy = y - fromY;
  const int adx = dx < 0 ? -dx : dx;
  const int ady = dy < 0 ? -dy : dy;
  switch (letter) {
    case 'P':
      return (dy == 1 && adx <= 1) || (dy == 2 && dx == 0);
    case 'p':
      return (dy == -1 && adx <= 1) || (dy == -2 && dx == 0);
    case 'N':
    case 'n':
      return (adx == 1 && ady == 2) || (adx == 2 && ady == 1);
    case 'B':
    case 'b':
      return dx != 0 && adx == ady;
    case 'R':
    case 'r':
      return dx == 0 || dy == 0;
    case 'Q':
    case 'q':
      return dx == 0 || dy == 0 || adx == ady;
    case 'K':
    case 'k':
      return adx <= 1 && ady <= 1;
    default:
      return true;
  }
}

// Does a piece of the kind `letter`, the first piece met from the king's square along the line
// of step (stepX, stepY) at `distance` squares, attack that square, the king standing on it?
// Each kind's isLeagal gives this answer for an occupied target of the other colour at the end
// of a free path: sliders along their own lines, the king and a pawn's capture one square away.
// A pawn's steps straight ahead need an empty target, so a pawn never attacks along a file.
[[nodiscard]] constexpr bool attacksAlong(char letter, int stepX, int stepY, int distance) {
  const bool straight = stepX == 0 || stepY == 0;
  switch (letter) {
    case 'Q':
    case 'q':
      return true;
    case 'R':
    case 'r':
      return straight;
    case 'B':
    case 'b':
      return !straight;
    case 'K':
    case 'k':
      return distance == 1;
    case 'P':  // a white pawn takes upwards, so it stands below the square it attacks
      return distance == 1 && !straight && stepY == -1;
    case 'p':
      return distance == 1 && !straight && stepY == 1;
    default:
      return false;
  }
}
