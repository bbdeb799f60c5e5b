// The board's lines as the check test uses them: mayReach rules out only what a kind's own rule
// can never take, whatever stands between.
#include <gtest/gtest.h>

#include "boardLines.h"

namespace {

TEST(BoardLines, MayReachFollowsEachKindsGeometry) {
  struct Case {
    char letter;
    int fromX, fromY, x, y;
    bool reaches;
  };
  const Case cases[] = {
      // A knight's two shapes, from e1: two files and a rank (g2), a file and two ranks (f3).
      {'N', 4, 0, 6, 1, true},
      {'n', 4, 0, 5, 2, true},
      {'N', 4, 0, 6, 2, false},
      {'N', 4, 0, 4, 2, false},
      {'B', 2, 0, 7, 5, true},
      {'b', 2, 0, 2, 5, false},
      {'B', 2, 0, 2, 0, false},
      {'R', 0, 0, 0, 7, true},
      {'r', 0, 0, 7, 0, true},
      {'R', 0, 0, 1, 1, false},
      {'Q', 3, 0, 7, 4, true},
      {'q', 3, 0, 3, 7, true},
      {'Q', 3, 0, 4, 2, false},
      {'K', 4, 0, 5, 1, true},
      {'k', 4, 7, 4, 5, false},
      // Pawns forward only: a step, a double step, the two diagonals.
      {'P', 4, 1, 3, 2, true},
      {'P', 4, 1, 4, 3, true},
      {'P', 4, 1, 4, 0, false},
      {'P', 4, 1, 5, 3, false},
      {'p', 4, 6, 5, 5, true},
      {'p', 4, 6, 4, 4, true},
      {'p', 4, 6, 3, 7, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mayReach(c.letter, c.fromX, c.fromY, c.x, c.y), c.reaches)
        << c.letter << " (" << c.fromX << "," << c.fromY << ") -> (" << c.x << "," << c.y << ")";
  }
}

}  // namespace
