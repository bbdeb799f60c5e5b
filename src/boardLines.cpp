/*
 * Computes both lookup tables at compile time, so they are ready before any code runs. The first
 * lists the squares met walking outwards from each square; the second inverts it, turning a pair
 * of squares into a line index. Both keep the order of checkLines.
 */
#include "boardLines.h"

namespace {
constexpr bool onBoard(int x, int y) { return x >= 0 && x <= 7 && y >= 0 && y <= 7; }

// squareReach, built at compile time: lineBetween is built from it.
constexpr std::array<SquareReach, 64> reachOfSquares = [] {
  std::array<SquareReach, 64> table{};
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) {
      SquareReach& reach = table[static_cast<std::size_t>(x * 8 + y)];
      for (int i = 0; i < 8; ++i) {
        int length = 0;
        for (int tx = x + checkLines[i][0], ty = y + checkLines[i][1]; onBoard(tx, ty);
             tx += checkLines[i][0], ty += checkLines[i][1]) {
          // From a1 (0) by step (1, 0) this stores 8, 16 and so on to 56: length 7, the row's full
          // size.
          reach.line[i][length++] = static_cast<std::uint8_t>(tx * 8 + ty);
        }
        reach.lineLength[i] = static_cast<std::uint8_t>(length);
      }
      for (const auto& jump : knightJumps) {
        if (onBoard(x + jump[0], y + jump[1])) {
          reach.jump[reach.jumpCount++] = static_cast<std::uint8_t>((x + jump[0]) * 8 + y + jump[1]);
        }
      }
    }
  }
  return table;
}();
}  // namespace

constinit const std::array<SquareReach, 64> squareReach = reachOfSquares;

constinit const std::array<std::array<std::int8_t, 64>, 64> lineBetween = [] {
  std::array<std::array<std::int8_t, 64>, 64> table{};
  for (auto& row : table) row.fill(-1);
  for (int from = 0; from < 64; ++from) {
    const SquareReach& reach = reachOfSquares[static_cast<std::size_t>(from)];
    for (int i = 0; i < 8; ++i) {
      for (int k = 0; k < reach.lineLength[i]; ++k) {
        // The index depends on direction: from a1 to h1 it is 0, from h1 to a1 it is 1.
        table[static_cast<std::size_t>(from)][reach.line[i][k]] = static_cast<std::int8_t>(i);
      }
    }
  }
  return table;
}();
