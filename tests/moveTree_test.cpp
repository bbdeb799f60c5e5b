// The move tree on its own: nodes filled by hand with the change records each kind of move
// writes, the board edited by hand to match, then taken back and replayed by the tree.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "board.h"
#include "fen.h"
#include "game.h"
#include "piece.h"

namespace {
using tarnwick::test::setUpFen;
using tarnwick::test::Snapshot;
using tarnwick::test::takeSnapshot;

// Stands in a record for the old square of a piece that comes from no square. Squares are written
// as file * 10 + rank, so -11 is file -1, rank -1, which no real square gives.
constexpr int offBoard = -11;

// Gives file * 10 + rank, both from zero: "e2" is 41, which the helpers below split again with /
// 10 and % 10.
int sq(const char* square) { return Board::toInts(square); }

// Edits the grid the way a move does and writes the records that describe it.
class HandMade {
 public:
  explicit HandMade(Game& g) : game(g) {}

  Piece* at(const char* square) const { return game.getBoard()->getPiece(sq(square) / 10, sq(square) % 10); }
  // Sets the grid and the piece's own location together, since both have to agree. It overwrites
  // what stood on the square and leaves the piece's old square filled, so callers fetch a captured
  // piece first and empty the old square themselves.
  void put(Piece* piece, const char* square) {
    game.getBoard()->pieces[sq(square) / 10][sq(square) % 10] = piece;
    piece->setLocation(sq(square) / 10, sq(square) % 10);
  }
  void empty(const char* square) { game.getBoard()->clearSpace(sq(square) / 10, sq(square) % 10); }
  // Writes to the current node and leaves the board alone. The caller makes the matching edit, and
  // the two must agree or replaying the node would give another position.
  void record(Piece* piece, int oldLoc, int newLoc, bool captured = false, bool firstMove = false, bool ep = false) {
    game.addChange({piece, oldLoc, newLoc, captured, firstMove, ep});
  }
  // A new node in which one piece goes from one square to another, taking what stood there.
  Move* quietOrCapture(const char* from, const char* to) {
    // The node has to be opened before anything is recorded, or the records would land in the node
    // before it. Neither firstMove nor hasMoved is touched here, so the record and the piece agree
    // even when a pawn leaves its first square.
    game.addTurn();
    Piece* mover = at(from);
    // Read before put overwrites the square; afterwards the captured piece could not be found
    // through the board.
    Piece* taken = at(to);
    record(mover, sq(from), sq(to));
    if (taken != nullptr) record(taken, sq(to), sq(to), true);
    put(mover, to);
    empty(from);
    return game.moveTree->current;
  }
  // The game takes ownership, so the queen stays alive while records point to her, also when she
  // is off the board. The caller still has to record her and put her on a square.
  Piece* newQueen(int color) { return game.adopt(std::make_unique<Queen>(color, &game)); }

 private:
  Game& game;
};

// One kind of change to test. The two functions make the edits and write the records, but do not
// open nodes: the test does that before it calls each of them.
struct RecordShape {
  const char* name;
  const char* fen;
  std::function<void(HandMade&, Game&)> parent;  // an earlier node the shape needs, if any
  std::function<void(HandMade&, Game&)> make;    // fills the node that the test has opened
};

void PrintTo(const RecordShape& shape, std::ostream* out) { *out << shape.name; }

// Works in the node already open, unlike quietOrCapture. The record says first move and en
// passant, so hasMoved and enpasantable are set by hand to match; otherwise the position made here
// would differ from the one that replaying the record gives.
void doubleStep(HandMade& hand, Game& game, const char* from, const char* to) {
  Piece* pawn = hand.at(from);
  hand.record(pawn, sq(from), sq(to), false, true, true);
  hand.put(pawn, to);
  hand.empty(from);
  pawn->hasMoved = true;
  game.enpasantable = pawn;
}

const RecordShape shapes[] = {
    {"DoubleStep", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", nullptr,
     [](HandMade& hand, Game& game) { doubleStep(hand, game, "e2", "e4"); }},
    {"Capture", "4k3/8/8/3p4/8/4N3/8/4K3 w - -", nullptr,
     [](HandMade& hand, Game&) {
       Piece* knight = hand.at("e3");
       hand.record(knight, sq("e3"), sq("d5"));
       // The captured piece is recorded with the same old and new square, which is where it
       // returns. This must come before the knight is put on d5, while the pawn can still be
       // looked up there.
       hand.record(hand.at("d5"), sq("d5"), sq("d5"), true);
       hand.put(knight, "d5");
       hand.empty("e3");
     }},
    {"Castling", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", nullptr,
     [](HandMade& hand, Game&) {
       // Castling is two first moves in one node, the rook's and then the king's, so a single step
       // back must return both pieces and their right to castle.
       Piece* rook = hand.at("h1");
       Piece* king = hand.at("e1");
       hand.record(rook, sq("h1"), sq("f1"), false, true);
       hand.put(rook, "f1");
       hand.empty("h1");
       rook->hasMoved = true;
       hand.record(king, sq("e1"), sq("g1"), false, true);
       hand.put(king, "g1");
       hand.empty("e1");
       king->hasMoved = true;
     }},
    {"EnPassant", "4k3/3p4/8/4P3/8/8/8/4K3 w - -",
     [](HandMade& hand, Game& game) { doubleStep(hand, game, "d7", "d5"); },
     [](HandMade& hand, Game&) {
       Piece* pawn = hand.at("e5");
       // The captured pawn is on d5, not on d6 where the capturing pawn lands. Its record
       // therefore holds d5, and the square has to be emptied separately because nothing is put on
       // it.
       Piece* taken = hand.at("d5");
       hand.record(pawn, sq("e5"), sq("d6"));
       hand.put(pawn, "d6");
       hand.empty("e5");
       hand.record(taken, sq("d5"), sq("d5"), true);
       hand.empty("d5");
     }},
    {"Promotion", "4k3/P7/8/8/8/8/8/4K3 w - -", nullptr,
     [](HandMade& hand, Game&) {
       // Three records make a promotion: the pawn's step to a8, then one each for the pawn and the
       // queen with offBoard as the old square. The queen comes last, so replaying from first to
       // last ends with her on a8.
       Piece* pawn = hand.at("a7");
       Piece* queen = hand.newQueen(0);
       hand.record(pawn, sq("a7"), sq("a8"));
       hand.put(pawn, "a8");
       hand.empty("a7");
       hand.record(pawn, offBoard, sq("a8"));
       hand.record(queen, offBoard, sq("a8"));
       hand.put(queen, "a8");
     }},
    {"PromotionWithCapture", "3rk3/4P3/8/8/8/8/8/4K3 w - -", nullptr,
     [](HandMade& hand, Game&) {
       Piece* pawn = hand.at("e7");
       // The rook is fetched before the pawn is put on d8. Its capture is recorded between the
       // pawn's step and the two promotion records, so this node holds four records that all end
       // on d8, and going back must leave the rook there.
       Piece* rook = hand.at("d8");
       Piece* queen = hand.newQueen(0);
       hand.record(pawn, sq("e7"), sq("d8"));
       hand.record(rook, sq("d8"), sq("d8"), true);
       hand.put(pawn, "d8");
       hand.empty("e7");
       hand.record(pawn, offBoard, sq("d8"));
       hand.record(queen, offBoard, sq("d8"));
       hand.put(queen, "d8");
     }},
    {"ClearingTheBoard", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", nullptr,
     [](HandMade& hand, Game& game) {
       for (int x = 0; x < 8; ++x) {
         for (int y = 0; y < 8; ++y) {
           Piece* piece = game.getBoard()->getPiece(x, y);
           // Empty squares leave no record, so the start position gives 32 records, one for each
           // piece.
           if (piece == nullptr) continue;
           hand.record(piece, x * 10 + y, x * 10 + y, true);
           game.getBoard()->clearSpace(x, y);
         }
       }
     }},
    {"EditingASquare", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", nullptr,
     [](HandMade& hand, Game&) {
       // A black queen replaces the white pawn without any move: one record takes the pawn off e2,
       // the next brings the queen there from off the board.
       Piece* queen = hand.newQueen(1);
       hand.record(hand.at("e2"), sq("e2"), sq("e2"), true);
       hand.record(queen, offBoard, sq("e2"));
       hand.put(queen, "e2");
     }},
    // The edit is recorded after the move into the same node: reverting the move first would put
    // the pawn back on e2 while leaving it on e4 too.
    {"EditAfterAMove", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", nullptr,
     [](HandMade& hand, Game& game) {
       doubleStep(hand, game, "e2", "e4");
       Piece* queen = hand.newQueen(0);
       hand.record(hand.at("e4"), sq("e4"), sq("e4"), true);
       hand.record(queen, offBoard, sq("e4"));
       hand.put(queen, "e4");
     }},
};

class RecordShapes : public ::testing::TestWithParam<RecordShape> {};

// The hand-made position is the measure: going back must give the snapshot taken before the node
// was opened, and replaying must give the one taken after it was filled. The second round shows
// that the first left the records fit for use again.
TEST_P(RecordShapes, RevertLastToFirstAndReapplyFirstToLastRestoreTheWholeBoard) {
  const RecordShape& shape = GetParam();
  Game game;
  ASSERT_TRUE(setUpFen(game, shape.fen));
  HandMade hand(game);
  // A shape with nullptr here holds an empty function, which tests false. When there is a parent
  // it gets its own node, so that going back from the tested node ends on the parent and its
  // records.
  if (shape.parent) {
    game.addTurn();
    shape.parent(hand, game);
  }
  const Snapshot before = takeSnapshot(game);
  game.addTurn();
  Move* node = game.moveTree->current;
  shape.make(hand, game);
  const Snapshot after = takeSnapshot(game);

  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(game.moveBack());
    EXPECT_EQ(takeSnapshot(game), before) << "taking the node back, round " << round;
    ASSERT_TRUE(game.moveForward(node));
    EXPECT_EQ(takeSnapshot(game), after) << "replaying the node, round " << round;
  }
  // Stepping with redo (one continuation) and walking to the node both replay it the same way.
  ASSERT_TRUE(game.moveBack());
  ASSERT_TRUE(game.moveForward());
  EXPECT_EQ(takeSnapshot(game), after);
  // From the root, the walk to the node replays the parent's records as well where there is one:
  // two nodes for EnPassant, one for the others.
  ASSERT_TRUE(game.move(game.moveTree->root));
  ASSERT_TRUE(game.move(node));
  EXPECT_EQ(takeSnapshot(game), after);
}

INSTANTIATE_TEST_SUITE_P(EachKind, RecordShapes, ::testing::ValuesIn(shapes),
                         [](const ::testing::TestParamInfo<RecordShape>& shape) { return shape.param.name; });

// The first round checks a new game and the second a game that was played on and then reset,
// against the same expectations.
TEST(GameState, AFreshGameAndAResetGameStartTheSameWay) {
  Game game;
  HandMade hand(game);
  for (int round = 0; round < 2; ++round) {
    // Fetched again in each round, so the checks look at the tree the game holds after the reset.
    MoveTree& tree = *game.moveTree;
    EXPECT_EQ(tree.current, tree.root);
    EXPECT_EQ(tree.actual, tree.root);
    EXPECT_EQ(tree.root->turn, 0u);
    EXPECT_EQ(tree.root->id, "NULL");
    EXPECT_EQ(tree.root->parent, nullptr);
    EXPECT_TRUE(tree.root->changes.empty());
    EXPECT_TRUE(tree.root->choices.empty());
    EXPECT_EQ(game.getTurn(), 0);
    EXPECT_EQ(game.playAs, 1);
    EXPECT_EQ(game.enpasantable, nullptr);
    EXPECT_EQ(game.getKing(0), hand.at("e1"));
    EXPECT_EQ(game.getKing(0)->toShortString(), "K");
    EXPECT_EQ(game.getKing(1), hand.at("e8"));
    EXPECT_EQ(game.getKing(1)->toShortString(), "k");
    EXPECT_FALSE(game.moveBack());
    EXPECT_FALSE(game.moveForward());
    EXPECT_TRUE(game.goActualLayout());

    // Play on, then start again.
    ASSERT_TRUE(game.move("e2e4"));
    // These lines disturb what the next round checks, the engine's side and the en-passant pawn
    // among it, so a reset that forgot one of them would fail there.
    game.commitMove();
    game.playAs = -1;
    game.enpasantable = hand.at("e4");
    game.resetGame();
  }
}

TEST(GameState, KingsOfAnyColourButWhiteAreBlack) {
  Game game;
  Piece* black = game.getKing(1);
  EXPECT_EQ(game.getKing(2), black);
  EXPECT_EQ(game.getKing(-1), black);
  // The black queen on d8. Setting her as the king of colour 2 must change what colour 1 returns
  // and leave White's king alone.
  Piece* other = game.getBoard()->getPiece(3, 7);
  game.setKing(2, other);
  EXPECT_EQ(game.getKing(1), other);
  EXPECT_NE(game.getKing(0), other);
}

TEST(GameState, ClearRecordsEveryPieceItTakesOffInBoardOrder) {
  Game game;
  // Collected before clearing, while the pieces can still be found on the board. The order is file
  // by file and upwards in each file: a1, a2, a7, a8, b1 and so on, 32 in all.
  const std::vector<Piece*> expected = [&] {
    std::vector<Piece*> pieces;
    for (int x = 0; x < 8; ++x) {
      for (int y : {0, 1, 6, 7}) pieces.push_back(game.getBoard()->getPiece(x, y));
    }
    return pieces;
  }();
  Piece* whiteKing = game.getKing(0);
  game.clear();
  // A reference, not a copy, so the count after the second clear would show records added to this
  // node.
  const auto& changes = game.moveTree->current->changes;
  ASSERT_EQ(changes.size(), 32u);
  for (std::size_t i = 0; i < changes.size(); ++i) {
    EXPECT_EQ(changes[i].moded, expected[i]) << i;
    EXPECT_EQ(changes[i].oldLoc, changes[i].newLoc);
    // A piece taken off keeps its last coordinates, and they must be the square in its record.
    EXPECT_EQ(changes[i].oldLoc, expected[i]->getX() * 10 + expected[i]->getY());
    EXPECT_TRUE(changes[i].captured);
    EXPECT_FALSE(changes[i].firstMove);
    EXPECT_FALSE(changes[i].ep);
  }
  PieceList left;
  game.getBoard()->getPieces(0, left);
  game.getBoard()->getPieces(1, left);
  EXPECT_TRUE(left.empty());
  EXPECT_EQ(game.getKing(0), whiteKing);
  EXPECT_EQ(game.getTurn(), 0);

  game.clear();
  EXPECT_EQ(changes.size(), 32u) << "an empty board records nothing";
}

// The pawn that may be taken en passant is not stored apart for each node: after a step back it
// has to be found again in the records of the node arrived at. The moves need not be legal, since
// the nodes are filled by hand.
TEST(MoveTree, EnPassantPawnComesBackFromTheParentsRecords) {
  Game game;
  HandMade hand(game);
  game.addTurn();
  doubleStep(hand, game, "e2", "e4");
  Move* doubleStepNode = game.moveTree->current;
  Piece* pawn = hand.at("e4");
  hand.quietOrCapture("g8", "f6");
  EXPECT_EQ(game.enpasantable, nullptr);

  ASSERT_TRUE(game.moveBack());
  EXPECT_EQ(game.enpasantable, pawn) << "the node before holds the double step";
  ASSERT_TRUE(game.moveBack());
  EXPECT_EQ(game.enpasantable, nullptr);
  ASSERT_TRUE(game.moveForward(doubleStepNode));
  EXPECT_EQ(game.enpasantable, pawn);
  hand.quietOrCapture("d7", "d2");  // a capture
  ASSERT_TRUE(game.moveBack());
  // The latest continuation is the last in choices. The double-step node has two by now, g8f6 and
  // then d7d2, so this replays the capture.
  ASSERT_TRUE(game.moveForward(game.moveTree->current->choices.back()));
  EXPECT_EQ(game.enpasantable, nullptr) << "replaying a capture";

  // At the root nothing is taken back, the en-passant pawn included.
  ASSERT_TRUE(game.move(game.moveTree->root));
  // Set by hand at the root, where no record could bring it back. A refused step must not clear
  // it.
  game.enpasantable = pawn;
  EXPECT_FALSE(game.moveBack());
  EXPECT_EQ(game.enpasantable, pawn);
}

TEST(MoveTree, CountedStepsStopAtTheFirstFailureAndKeepTheStepsMade) {
  Game game;
  HandMade hand(game);
  Move* first = hand.quietOrCapture("e2", "e4");
  Move* second = hand.quietOrCapture("e7", "e5");
  const Snapshot deepest = takeSnapshot(game);

  // A count of zero or less succeeds and does nothing.
  EXPECT_TRUE(game.moveBack(0));
  EXPECT_TRUE(game.moveBack(-1));
  EXPECT_TRUE(game.moveForward(0));
  EXPECT_EQ(takeSnapshot(game), deepest);

  // Two plies are on the board, so the third step back fails. The call returns false, but the two
  // steps made stay made and the game is at the root; the same holds going forward.
  EXPECT_FALSE(game.moveBack(3));
  EXPECT_EQ(game.moveTree->current, game.moveTree->root);
  EXPECT_FALSE(game.moveForward(3));
  EXPECT_EQ(game.moveTree->current, second);
  EXPECT_EQ(takeSnapshot(game), deepest);
  EXPECT_TRUE(game.moveBack(1));
  EXPECT_EQ(game.moveTree->current, first);
  EXPECT_TRUE(game.moveForward(1));
  EXPECT_TRUE(game.moveBack(2));
  EXPECT_TRUE(game.moveForward(2));
  EXPECT_EQ(takeSnapshot(game), deepest);
}

// With both e2e4 and d2d4 recorded at the root, redo cannot tell which to follow. It refuses and
// leaves the position alone, also when given a count.
TEST(MoveTree, RedoRefusesWhenThePositionHasSeveralContinuations) {
  Game game;
  HandMade hand(game);
  hand.quietOrCapture("e2", "e4");
  ASSERT_TRUE(game.moveBack());
  hand.quietOrCapture("d2", "d4");
  ASSERT_TRUE(game.moveBack());
  const Snapshot atRoot = takeSnapshot(game);
  EXPECT_FALSE(game.moveForward());
  EXPECT_FALSE(game.moveForward(1));
  EXPECT_EQ(takeSnapshot(game), atRoot);

  Game other;
  // The cast selects the overload that takes a node. A null node and a node that is no child of
  // the current one are both refused.
  EXPECT_FALSE(game.moveForward(static_cast<Move*>(nullptr)));
  EXPECT_FALSE(game.moveForward(other.moveTree->root)) << "not a child of the current node";
  EXPECT_EQ(takeSnapshot(game), atRoot);
}

// The root has two branches: e2e4, e7e5, g1f3 ends at a2, and d2d4 splits into d7d5 (b1) and g8f6
// (b1Sibling). A snapshot is kept for each target as it is first reached, and every later arrival
// must match it.
TEST(MoveTree, MoveWalksBetweenAnyTwoNodes) {
  Game game;
  HandMade hand(game);
  const Snapshot root = takeSnapshot(game);
  Move* a = hand.quietOrCapture("e2", "e4");
  const Snapshot atA = takeSnapshot(game);
  hand.quietOrCapture("e7", "e5");
  Move* a2 = hand.quietOrCapture("g1", "f3");
  const Snapshot atA2 = takeSnapshot(game);
  ASSERT_TRUE(game.moveBack(3));
  hand.quietOrCapture("d2", "d4");
  Move* b1 = hand.quietOrCapture("d7", "d5");
  const Snapshot atB1 = takeSnapshot(game);
  ASSERT_TRUE(game.moveBack());
  Move* b1Sibling = hand.quietOrCapture("g8", "f6");
  const Snapshot atB1Sibling = takeSnapshot(game);

  struct Walk {
    Move* target;
    const Snapshot* expected;
  };
  // The list covers siblings, other branches, the root, an ancestor and, at its end, the node
  // already reached. From a2 to b1, for example, the walk is three steps back and two forward.
  const std::vector<Walk> walks = {
      {b1, &atB1}, {b1Sibling, &atB1Sibling}, {a2, &atA2}, {b1, &atB1}, {game.moveTree->root, &root}, {a2, &atA2},
      {a, &atA},   {b1Sibling, &atB1Sibling}, {a, &atA},   {a, &atA},
  };
  for (std::size_t i = 0; i < walks.size(); ++i) {
    EXPECT_TRUE(game.move(walks[i].target)) << "walk " << i;
    EXPECT_EQ(takeSnapshot(game), *walks[i].expected) << "walk " << i;
  }

  // A node of another tree is refused.
  Game other;
  HandMade otherHand(other);
  // The same move from the same position, yet refused: what counts is whether the node belongs to
  // this tree, and the refusal must not move the game.
  Move* foreign = otherHand.quietOrCapture("e2", "e4");
  ASSERT_TRUE(game.move(game.moveTree->root));
  EXPECT_FALSE(game.move(foreign));
  EXPECT_EQ(takeSnapshot(game), root);
}

// Two lines that part after two plies: the walk from one end to the other goes back to where they
// part and forward again, each way.
TEST(MoveTree, MoveWalksBetweenCousinsPliesApart) {
  Game game;
  HandMade hand(game);
  hand.quietOrCapture("e2", "e4");
  hand.quietOrCapture("e7", "e5");
  hand.quietOrCapture("g1", "f3");
  hand.quietOrCapture("b8", "c6");
  Move* first = hand.quietOrCapture("f1", "b5");
  const Snapshot atFirst = takeSnapshot(game);
  // Back to the position after e7e5, where the second line parts from the first.
  ASSERT_TRUE(game.moveBack(3));
  hand.quietOrCapture("d2", "d4");
  hand.quietOrCapture("e5", "d4");
  Move* second = hand.quietOrCapture("d1", "d4");
  hand.quietOrCapture("b8", "c6");
  const Snapshot atSecondsChild = takeSnapshot(game);
  ASSERT_TRUE(game.moveBack());
  const Snapshot atSecond = takeSnapshot(game);

  EXPECT_TRUE(game.move(first));
  EXPECT_EQ(takeSnapshot(game), atFirst);
  EXPECT_TRUE(game.move(second));
  EXPECT_EQ(takeSnapshot(game), atSecond);
  EXPECT_TRUE(game.move(first));
  // The ends lie at different depths here: three steps back from the fifth ply, then four forward
  // to the sixth.
  EXPECT_TRUE(game.move(second->choices.front()));
  EXPECT_EQ(takeSnapshot(game), atSecondsChild);
}

// Move entry by text replays the recorded continuation however it was recorded: by text before
// and after a lookup that found nothing (which lets the node learn its continuations' texts), by
// the engine's choice among them, or by squares, which leaves the node's text "NULL".
TEST(MoveTree, EntryByTextFindsEveryRecordedContinuation) {
  Game game;
  game.clock = [] { return std::int64_t{0}; };
  Move* const root = game.moveTree->root;
  // Arriving at the very same node proves that the move was replayed and not recorded a second
  // time. The step back returns to the position the caller was in.
  auto replays = [&](std::string_view text, Move* node) {
    EXPECT_TRUE(game.move(text)) << text;
    EXPECT_EQ(game.moveTree->current, node) << text << " did not replay its node";
    EXPECT_TRUE(game.moveBack());
  };
  ASSERT_TRUE(game.move("e2e4"));
  Move* const e4 = game.moveTree->current;
  ASSERT_TRUE(game.move("d7d5"));
  Move* const d5 = game.moveTree->current;
  ASSERT_TRUE(game.moveBack());
  ASSERT_TRUE(game.move("c7c5"));
  ASSERT_TRUE(game.moveBack());
  // Entry by squares gives the node no text of its own, so its id stays "NULL", and typing that
  // text is what finds it below.
  ASSERT_TRUE(game.move(Board::toInts("e7"), Board::toInts("e5")));
  Move* const bySquares = game.moveTree->current;
  ASSERT_TRUE(game.moveBack(2));
  ASSERT_TRUE(game.move("d2d4"));
  ASSERT_TRUE(game.moveBack());
  replays("e2e4", e4);
  replays("e2e4", e4);
  ASSERT_TRUE(game.move(e4));
  replays("d7d5", d5);
  replays("NULL", bySquares);
  ASSERT_TRUE(game.moveBack());

  // Lets the engine choose for White. White has 20 moves at the start, and e2e4 and d2d4 are
  // already recorded, so 18 are added.
  game.playAs = 0;
  ASSERT_NE(game.chooseMove(), noMove);  // records the other 18 moves of the start position
  ASSERT_EQ(root->choices.size(), 20U);
  // A copy, because a replay that wrongly recorded a move would grow root->choices while the loop
  // was still going through it.
  const std::vector<Move*> recorded = root->choices;
  for (Move* node : recorded) replays(node->id.view(), node);
  EXPECT_EQ(root->choices.size(), 20U) << "a move was recorded twice";
}

// Releasing each node from inside its parent's destructor would nest a million calls and overflow
// the stack. The line is released twice, by resetGame and by the game's own destructor.
TEST(MoveTree, AMillionPlyLineIsReleasedWithoutRecursion) {
  Game game;
  constexpr std::uint32_t plies = 1'000'000;
  for (std::uint32_t i = 0; i < plies; ++i) game.addTurn();
  ASSERT_EQ(game.moveTree->current->turn, plies);
  // The side to move alternates with each ply, so after an even number it is White's turn, 0.
  EXPECT_EQ(game.getTurn(), 0);
  game.resetGame();
  EXPECT_EQ(game.moveTree->current, game.moveTree->root);
  EXPECT_TRUE(game.moveTree->root->choices.empty());
  for (std::uint32_t i = 0; i < plies; ++i) game.addTurn();
  // ... and so is one still standing when the game itself goes.
}

}  // namespace
