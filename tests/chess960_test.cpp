// Chess960 through the library: the castling rule, the reading of its castling letters, and
// perft of every start position and of positions that castle in the hard ways, against the
// reference counts of tests/data/chess960_perft.txt. Those counts were made once with Debian's
// stockfish (setoption name UCI_Chess960 value true, position fen FEN, go perft N) by
// tools/chess960-perft-reference.py; the suite reads the file and needs no other program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fen.h"
#include "fenRecord.h"
#include "game.h"

namespace {
using tarnwick::test::divide;
using tarnwick::test::formatDivide;
using tarnwick::test::legalMoves;
using tarnwick::test::perft;
using tarnwick::test::setUpFen;
using tarnwick::test::takeSnapshot;

// The back rank of start position `number` (0 to 959) by the standard numbering: the bishops on
// a light and a dark square, the queen, the two knights, then rook, king and rook on what is left.
std::string startRank(int number) {
  std::string rank(8, ' ');
  rank[static_cast<std::size_t>(2 * (number % 4) + 1)] = 'B';
  number /= 4;
  rank[static_cast<std::size_t>(2 * (number % 4))] = 'B';
  number /= 4;
  auto putOnEmpty = [&](int index, char piece) {
    for (char& square : rank) {
      if (square == ' ' && index-- == 0) {
        square = piece;
        return;
      }
    }
  };
  putOnEmpty(number % 6, 'Q');
  number /= 6;
  constexpr int knights[10][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
  putOnEmpty(knights[number][1], 'N');  // the second first, so that the first's index still holds
  putOnEmpty(knights[number][0], 'N');
  for (char piece : {'R', 'K', 'R'}) putOnEmpty(0, piece);
  return rank;
}

// The start position as FEN, its rights in Shredder letters (the h-side rook first).
std::string startFen(int number) {
  const std::string rank = startRank(number);
  std::string lower = rank;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string rights;
  for (int x = 7; x >= 0; --x) {
    if (rank[static_cast<std::size_t>(x)] == 'R') rights += static_cast<char>('A' + x);
  }
  std::string blackRights = rights;
  for (char& c : blackRights) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower + "/pppppppp/8/8/8/8/PPPPPPPP/" + rank + " w " + rights + blackRights + " - 0 1";
}

struct Reference {
  std::string name;
  std::string fen;
  std::vector<std::uint64_t> counts;  // depth 1, 2, ...
};

// The fixture's lines "name | fen | count count ...", by name.
const std::map<std::string, Reference>& references() {
  static const std::map<std::string, Reference> read = [] {
    std::map<std::string, Reference> table;
    std::ifstream file(std::filesystem::path(__FILE__).parent_path() / "data" / "chess960_perft.txt");
    std::string line;
    while (std::getline(file, line)) {
      if (line.empty() || line.front() == '#') continue;
      const std::size_t first = line.find(" | ");
      const std::size_t second = line.find(" | ", first + 3);
      Reference reference{line.substr(0, first), line.substr(first + 3, second - first - 3), {}};
      std::istringstream counts(line.substr(second + 3));
      for (std::uint64_t count = 0; counts >> count;) reference.counts.push_back(count);
      table.emplace(reference.name, reference);
    }
    return table;
  }();
  return read;
}

// Leaf counts with the engine's own move lists, move entry and take-back, without the snapshots
// of the support's perft: every start position is counted, and a position's depths are counted
// on one game, so that each shallower ply replays the nodes of the count before.
std::uint64_t countLeaves(Game& game, int depth) {
  if (depth == 0) return 1;
  PieceList pieces;
  game.getBoard()->getPieces(game.getTurn(), pieces);
  MoveList moves;
  for (Piece* piece : pieces) piece->getMoves(moves);
  std::uint64_t nodes = 0;
  for (const std::string& text : moves) {
    if (!game.move(text)) continue;
    nodes += countLeaves(game, depth - 1);
    game.moveBack();
  }
  return nodes;
}

TEST(Chess960Fixture, HoldsEveryStartPositionByTheNumbering) {
  const auto& table = references();
  ASSERT_FALSE(table.empty()) << "tests/data/chess960_perft.txt not read";
  std::size_t deep = 0;
  for (int number = 0; number < 960; ++number) {
    const auto found = table.find("start" + std::to_string(number));
    ASSERT_NE(found, table.end()) << number;
    EXPECT_EQ(found->second.fen, startFen(number));
    ASSERT_GE(found->second.counts.size(), 3u) << number;
    if (found->second.counts.size() >= 4) ++deep;
  }
  EXPECT_EQ(deep, 50u);
  EXPECT_EQ(startRank(518), "RNBQKBNR");
  EXPECT_EQ(startRank(0), "BBQNNRKR");
  EXPECT_EQ(startRank(959), "RKRNNQBB");
}

// The start positions in shards that ctest runs side by side; the ones counted to depth 4 (every
// twentieth) are spread over all the shards.
constexpr int shards = 16;

class Chess960Starts : public ::testing::TestWithParam<int> {};

TEST_P(Chess960Starts, CountAsTheReference) {
  for (int number = 0; number < 960; ++number) {
    if ((number + number / 20) % shards != GetParam()) continue;
    const auto found = references().find("start" + std::to_string(number));
    ASSERT_NE(found, references().end()) << number;
    const Reference& reference = found->second;
    Game game;
    game.chess960 = true;
    ASSERT_TRUE(game.setupFen(reference.fen)) << reference.fen;
    for (std::size_t depth = 1; depth <= reference.counts.size(); ++depth) {
      ASSERT_EQ(countLeaves(game, static_cast<int>(depth)), reference.counts[depth - 1])
          << reference.name << " " << reference.fen << ", depth " << depth << "; per first move:\n"
          << formatDivide(divide(game, static_cast<int>(depth)));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, Chess960Starts, ::testing::Range(0, shards));

class Chess960Hard : public ::testing::TestWithParam<const char*> {};

TEST_P(Chess960Hard, CountsEveryDepthAndRestoresTheBoardAtEveryReturn) {
  const auto found = references().find(GetParam());
  ASSERT_NE(found, references().end()) << GetParam();
  const Reference& reference = found->second;
  Game game;
  game.chess960 = true;
  ASSERT_TRUE(setUpFen(game, reference.fen));
  const auto start = takeSnapshot(game);
  for (std::size_t depth = 1; depth <= reference.counts.size(); ++depth) {
    const auto result = perft(game, static_cast<int>(depth));
    EXPECT_EQ(result.nodes, reference.counts[depth - 1]) << "depth " << depth << "; per first move:\n"
                                                         << formatDivide(divide(game, static_cast<int>(depth)));
    EXPECT_EQ(result.restoreFaults, 0u) << "depth " << depth << ": " << result.firstFault;
    ASSERT_EQ(takeSnapshot(game), start);
  }
}

INSTANTIATE_TEST_SUITE_P(Positions, Chess960Hard,
                         ::testing::Values("KingB1RookA1", "KingAndRookSideBySide", "KingAlreadyOnG1",
                                           "RookOnTheKingsTarget", "ThroughAnAttackedSquare", "IntoCheck", "OutOfCheck",
                                           "BlockedPath", "RightsLostByACapture", "RookShieldsTheBackRank",
                                           "CastlingGivesCheck", "BothSidesInTheMiddlegame"),
                         [](const auto& position) { return std::string(position.param); });

// What stands on the first rank, a to h, "." for an empty square.
std::string firstRank(const Game& game) {
  std::string rank;
  for (int x = 0; x < 8; ++x) {
    const Piece* piece = game.getBoard()->getPiece(x, 0);
    rank += piece == nullptr ? '.' : piece->shortLetter();
  }
  return rank;
}

Game& chess960Game(Game& game, const char* fen) {
  game.chess960 = true;
  EXPECT_TRUE(game.setupFen(fen)) << fen;
  return game;
}

TEST(Chess960Castling, TheKingOntoItsRookEndsOnGAndFOrCAndD) {
  struct Case {
    const char* fen;
    const char* move;
    const char* rank;  // the first rank after the move
  };
  const Case cases[] = {
      {"rk2r3/pppppppp/8/8/8/8/PPPPPPPP/RK2R3 w AEae - 0 1", "b1a1", "..KRR..."},  // the king one step, the rook three
      {"rk2r3/pppppppp/8/8/8/8/PPPPPPPP/RK2R3 w AEae - 0 1", "b1e1", "R....RK."},
      {"2rkr3/pppppppp/8/8/8/8/PPPPPPPP/2RKR3 w CEce - 0 1", "d1c1", "..KRR..."},  // the two trade squares
      {"r5kr/pppppppp/8/8/8/8/PPPPPPPP/R5KR w HAha - 0 1", "g1h1", "R....RK."},    // the king stays on g1
      {"r5kr/pppppppp/8/8/8/8/PPPPPPPP/R5KR w HAha - 0 1", "g1a1", "..KR...R"},
      {"3rk3/pppppppp/8/8/8/8/PPPPPPPP/3RK3 w Dd - 0 1", "e1d1", "..KR...."},      // the rook stays on d1
      {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", "e1h1", "R....RK."},  // the standard ones too
      {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", "e1a1", "..KR...R"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + c.move);
    Game game;
    chess960Game(game, c.fen);
    const std::string before = firstRank(game);
    const auto start = takeSnapshot(game);
    ASSERT_TRUE(game.move(c.move));
    EXPECT_EQ(firstRank(game), c.rank);
    const auto after = takeSnapshot(game);
    // Taken back and replayed from its record, and made again from the text.
    ASSERT_TRUE(game.moveBack());
    EXPECT_EQ(takeSnapshot(game), start);
    EXPECT_EQ(firstRank(game), before);
    ASSERT_TRUE(game.moveForward());
    EXPECT_EQ(takeSnapshot(game), after);
    ASSERT_TRUE(game.moveBack());
    ASSERT_TRUE(game.move(c.move));
    EXPECT_EQ(takeSnapshot(game), after) << "the text replays the recorded node";
  }
}

TEST(Chess960Castling, IsWrittenAsTheKingOntoItsRookOnlyInChess960) {
  const char* fen = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
  Game standard;
  ASSERT_TRUE(standard.setupFen(fen));
  const auto standardMoves = legalMoves(standard);
  EXPECT_NE(std::find(standardMoves.begin(), standardMoves.end(), "e1g1"), standardMoves.end());
  EXPECT_FALSE(standard.move("e1h1"));
  Game chess960;
  chess960Game(chess960, fen);
  const auto moves = legalMoves(chess960);
  EXPECT_NE(std::find(moves.begin(), moves.end(), "e1h1"), moves.end());
  EXPECT_NE(std::find(moves.begin(), moves.end(), "e1a1"), moves.end());
  EXPECT_EQ(std::find(moves.begin(), moves.end(), "e1g1"), moves.end());
  EXPECT_EQ(moves.size(), standardMoves.size());
  EXPECT_FALSE(chess960.move("e1g1"));
  EXPECT_FALSE(chess960.move("e1c1"));
}

TEST(Chess960Castling, RightsGoWithTheKingsOrTheRooksMoveAndComeBackWithATakeBack) {
  // Each line, from the position, leaves white unable to castle with the g1 rook.
  const char* fen = "1r2k2r/8/8/8/8/8/8/1R2K1R1 w GBhb - 0 1";
  const std::vector<std::vector<const char*>> lines = {
      {"e1d1", "e8d8", "d1e1", "d8e8"},  // the king went and came back
      {"g1g2", "e8d8", "g2g1", "d8e8"},  // the rook went and came back
  };
  for (const auto& line : lines) {
    Game game;
    chess960Game(game, fen);
    ASSERT_TRUE(game.move("e1g1"));
    ASSERT_TRUE(game.moveBack());
    for (const char* move : line) ASSERT_TRUE(game.move(move)) << move;
    EXPECT_FALSE(game.move("e1g1"));
    const auto moves = legalMoves(game);
    EXPECT_EQ(std::find(moves.begin(), moves.end(), "e1g1"), moves.end()) << line.front();
    // The other rook keeps its right while the king has not moved.
    const bool kingMoved = line.front()[0] == 'e';
    EXPECT_EQ(std::find(moves.begin(), moves.end(), "e1b1") != moves.end(), !kingMoved) << line.front();
    // Taken back to the start, the rights are there again.
    game.moveRoot();
    EXPECT_TRUE(game.move("e1g1"));
  }
  // The rook taken on h1 and the capture taken back: black's right is its own again.
  Game game;
  chess960Game(game, "1r2k2r/8/8/8/8/8/8/1R2K2R b HBhb - 0 1");
  ASSERT_TRUE(game.move("h8h1"));
  ASSERT_TRUE(game.moveBack());
  ASSERT_TRUE(game.move("e8d8"));
  EXPECT_TRUE(game.move("e1h1"));
  EXPECT_EQ(firstRank(game), ".R...RK.");
}

TEST(Chess960Castling, ThePathMustBeFreeAndTheKingSafe) {
  struct Case {
    const char* fen;
    const char* castling;
    bool legal;
  };
  const Case cases[] = {
      {"1r2k3/8/8/8/8/8/8/qR1K4 w Bb - 0 1", "d1b1", false},   // the rook's leaving b1 opens a1 onto c1
      {"r5k1/8/8/8/4r3/8/8/1K5R w Ha - 0 1", "b1h1", false},   // the king crosses e1
      {"r5k1/8/8/8/3r4/8/8/1K5R w Ha - 0 1", "b1h1", false},   // d1
      {"r5k1/8/8/8/7r/8/8/1K5R w Ha - 0 1", "b1h1", true},     // nothing crossed is attacked
      {"r3k3/b7/8/8/8/8/8/R3K2R w HAa - 0 1", "e1h1", false},  // into check on g1
      {"r3k3/b7/8/8/8/8/8/R3K2R w HAa - 0 1", "e1a1", true},
      {"r3k2r/8/8/8/8/3n4/8/R1K4R w HAha - 0 1", "c1h1", false},                // out of check
      {"rnk1r3/pppppppp/8/8/8/8/PPPPPPPP/RNK1R3 w AEae - 0 1", "c1a1", false},  // the knight on b1 in the rook's path
      {"rnk1r3/pppppppp/8/8/8/8/PPPPPPPP/RNK1R3 w AEae - 0 1", "c1e1", true},
      {"4k3/8/8/8/8/8/8/1R2KN1R w HB - 0 1", "e1h1", false},  // the knight on f1, the rook's target
      {"4k3/8/8/8/8/8/8/RN2K2R w HA - 0 1", "e1a1", false},   // b1 lies in the rook's path
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + c.castling);
    Game game;
    chess960Game(game, c.fen);
    const auto moves = legalMoves(game);
    EXPECT_EQ(std::find(moves.begin(), moves.end(), c.castling) != moves.end(), c.legal);
    // The mate search asks the king whether the castling leaves it attacked.
    Piece* const king = game.getKing(0);
    EXPECT_EQ(king->causesCheck(c.castling[2] - 'a', 0), !c.legal);
    EXPECT_EQ(game.move(c.castling), c.legal);
  }
}

// The letters of the castling field.
struct Letters {
  const char* fen;
  FenCastling castling;
  const char* position;  // as positionText writes it
  std::vector<std::string> notes;
};

class CastlingLetters : public ::testing::TestWithParam<Letters> {};

TEST_P(CastlingLetters, KeepWhatTheBoardBearsOutAndDropTheRestWithANote) {
  FenRecord record;
  std::string fault;
  ASSERT_TRUE(readFen(GetParam().fen, record, &fault, FenPositions::reachable, GetParam().castling)) << fault;
  EXPECT_EQ(positionText(record), GetParam().position);
  EXPECT_EQ(record.forgiven, GetParam().notes);
  Game game;
  game.chess960 = GetParam().castling == FenCastling::chess960;
  EXPECT_TRUE(game.setupFen(record, &fault)) << fault;
}

INSTANTIATE_TEST_SUITE_P(
    Records, CastlingLetters,
    ::testing::Values(
        // Standard chess: only the a- and h-file rooks with the king on e; other file letters
        // and rights the pieces do not bear out are dropped with a note, never refused.
        Letters{"4k3/8/8/8/8/8/8/4K1R1 w G -",
                FenCastling::standard,
                "4k3/8/8/8/8/8/8/4K1R1 w - -",
                {"castling right G dropped: only the rooks of the a and h files castle"}},
        Letters{"4k3/8/8/8/8/8/8/4K2N w K -",
                FenCastling::standard,
                "4k3/8/8/8/8/8/8/4K2N w - -",
                {"castling right K dropped: no king on e1 and rook on h1"}},
        Letters{"4k3/8/8/8/8/8/8/4K2N w K -",
                FenCastling::chess960,
                "4k3/8/8/8/8/8/8/4K2N w - -",
                {"castling right K dropped: no king on rank 1 with a rook on its h side"}},
        // Chess960: Shredder and X-FEN letters, written back as Shredder letters.
        Letters{"rk2r3/8/8/8/8/8/8/RK2R3 w EAea -", FenCastling::chess960, "rk2r3/8/8/8/8/8/8/RK2R3 w EAea -", {}},
        Letters{"rk2r3/8/8/8/8/8/8/RK2R3 w KQkq -", FenCastling::chess960, "rk2r3/8/8/8/8/8/8/RK2R3 w EAea -", {}},
        Letters{"1r2k1rr/8/8/8/8/8/8/1R2KR1R w KBkc -",
                FenCastling::chess960,
                "1r2k1rr/8/8/8/8/8/8/1R2KR1R w HBh -",
                {"castling right c dropped: no king on rank 8 with a rook on c8"}},
        Letters{
            "1r2k1rr/8/8/8/8/8/8/1R2KR1R w FQhb -", FenCastling::chess960, "1r2k1rr/8/8/8/8/8/8/1R2KR1R w FBhb -", {}},
        Letters{"r3k2r/8/8/8/8/8/8/R3K2R w HAha -", FenCastling::chess960, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", {}},
        Letters{"r3k2r/8/8/8/8/8/8/R3K2R w CEce -",
                FenCastling::chess960,
                "r3k2r/8/8/8/8/8/8/R3K2R w - -",
                {"castling right C dropped: no king on rank 1 with a rook on c1",
                 "castling right E dropped: no king on rank 1 with a rook on e1",
                 "castling right c dropped: no king on rank 8 with a rook on c8",
                 "castling right e dropped: no king on rank 8 with a rook on e8"}},
        Letters{"4k3/8/8/8/8/8/4K3/R6R w HA -",
                FenCastling::chess960,
                "4k3/8/8/8/8/8/4K3/R6R w - -",
                {"castling right H dropped: no king on rank 1 with a rook on h1",
                 "castling right A dropped: no king on rank 1 with a rook on a1"}}));

TEST(CastlingLetters, AChess960RightNamedTwiceIsRefused) {
  FenRecord record;
  std::string fault;
  EXPECT_FALSE(readFen("4k3/8/8/8/8/8/8/4KR1R w KF -", record, &fault, FenPositions::reachable, FenCastling::chess960));
  EXPECT_EQ(fault, "the castling field names a right twice");
}

}  // namespace
