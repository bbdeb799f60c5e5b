// The one game: board, kings, en-passant state, the engine's side and the move tree.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "board.h"
#include "fenRecord.h"
#include "moveTree.h"
#include "piece.h"

// What endGame found: a mate of either king, or the side to move stalemated.
enum class GameResult { whiteMates, blackMates, stalemate };

// The terms of the evaluation, each positive when it favours white: the pieces' values (the
// kings' cancel) and the number of candidate moves.
struct PositionBalance {
  int material = 0;
  int mobility = 0;
};

// The text of a candidate move as a move-tree node's label: "e2e4", "e7e8q".
inline MoveText textOf(const MoveCode& code) {
  return {static_cast<char>('a' + code.fromX), static_cast<char>('1' + code.fromY), static_cast<char>('a' + code.toX),
          static_cast<char>('1' + code.toY), code.promotion};
}

// What picks among the legal moves in place of the clock (MoveChoice's generator).
class MovePicker {
 public:
  virtual ~MovePicker() = default;
  // The index of one of `count` legal moves, below `count`.
  [[nodiscard]] virtual std::size_t pick(std::size_t count) = 0;
};

class Game {
  Piece* whiteKing = nullptr;
  Piece* blackKing = nullptr;
  Board* board;

 public:
  Piece* enpasantable = nullptr;
  int playAs = 1;  // the colour the engine plays: 0, 1, or -1 for neither ("force")
  MoveTree* moveTree;
  // Whole seconds since the epoch, from which the engine picks its move.
  std::function<std::int64_t()> clock;
  // Microseconds of a steady clock, for the time a front end reports a reply took; frozen with
  // `clock`, so that a frozen run says the same bytes every time.
  std::function<std::int64_t()> microseconds;
  // How the front end says a result in its own protocol; endGame calls it when a game ends.
  std::function<void(GameResult)> announceResult;
  // The number of candidate moves the last chooseMove tried.
  std::size_t candidatesTried = 0;
  // Chess960 castling: the unmoved king castles with any unmoved rook of its first rank, the
  // move written as the king's onto that rook ("e1h1", "b1a1"), and FEN records are read with
  // such rights. Off (standard chess, castling written "e1g1") unless a front end turns it on;
  // a new game keeps it.
  bool chess960 = false;

  Game();
  ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // Setup.
  void clear();
  void resetGame();
  void setupBoard();
  // Sets up the position of a FEN record as a new game: the pieces, the side to move (the root
  // of the move tree has its parity), castling rights as the rooks' first-move flags (read as
  // Chess960's when chess960 is on), the en-passant pawn; the move counters are read and
  // ignored. The engine plays the side not to move, as after resetGame. What the reader refuses
  // (see readFen), words after the record and, for reachable positions, the side not to move in
  // check are refused: the game is left as it was and `fault`, when given, says why.
  bool setupFen(std::string_view fen, std::string* fault = nullptr, FenPositions positions = FenPositions::reachable);
  // The same for a record already read, whose words after it are the caller's business.
  bool setupFen(const FenRecord& record, std::string* fault = nullptr);
  [[nodiscard]] int getTurn() const { return static_cast<int>(moveTree->current->turn % 2); }
  [[nodiscard]] Board* getBoard() const { return board; }
  [[nodiscard]] Piece* getKing(int color) const { return color == 0 ? whiteKing : blackKing; }
  void setKing(int color, Piece* k);

  // Move entry: true when the move was made (newly or by replaying a recorded continuation);
  // false when nothing changed.
  bool move(std::string_view str);
  bool move(int from, int to);

  // Game end.
  [[nodiscard]] bool inCheckmate(Piece* matey);
  [[nodiscard]] bool inStalemate(Piece* matey);
  // Has the side to move no legal move? Mated when its king is attacked (sideToMoveChecked),
  // stalemated when not. Changes nothing.
  [[nodiscard]] bool sideToMoveHasNoMove();
  [[nodiscard]] bool causesCheck(Piece* piece, int mov);
  bool endGame();

  // Position editing: sets or empties one square from a piece line such as "Pe4".
  bool modSquare(std::string mod, int color);

  // Is `checkie` attacked by any piece of the other colour, on the square its own fields name?
  [[nodiscard]] bool inCheck(Piece* checkie);
  // inCheck for a king that was not attacked before one other piece of its colour left (x, y)
  // and nothing else changed but that piece's target square: only a line through (x, y) can
  // have opened, so only the first piece beyond it along that line is asked.
  [[nodiscard]] bool inCheckThrough(Piece* king, int x, int y) {
    // Off every line through a king on the board, the square shields nothing: most trials end
    // here, without a call.
    const int dx = x - king->getX();
    const int dy = y - king->getY();
    if (Piece::onBoard(king->getX(), king->getY()) && dx != 0 && dy != 0 && dx != dy && dx != -dy) return false;
    return inCheckThroughLine(king, x, y);
  }
  // While chooseMove tries its candidates, or the stalemate search its moves: the king of the
  // side that moves when it is not attacked in the position they start from, so that each
  // trial needs only inCheckThrough; otherwise null. A king that does not stand on the square
  // its fields name (taken off in edit mode) never qualifies: a piece arriving on that square
  // could give an enemy pawn a capture there.
  Piece* unattackedKing = nullptr;
  [[nodiscard]] bool standsOnItsSquare(Piece* piece) const {
    return board->getPiece(piece->getX(), piece->getY()) == piece;
  }

  // History.
  void addTurn();
  // Appends a copy of `change` to the current node's records; the caller has made the change.
  // Defined here so that the record is built in its place at every call.
  void addChange(change_t change) {
    moveTree->current->forgetPosition();
    moveTree->current->changes.push_back(change);
  }
  // inCheck for the king of the side to move, remembered in the current node: the trials of
  // the moves from one position all start from the same answer.
  [[nodiscard]] bool sideToMoveChecked(Piece* king);
  // Board::pawnOnLastRanks for the position of the current node, remembered there.
  [[nodiscard]] bool pawnOnLastRanksHere();
  void moveRoot();
  bool moveBack();
  bool moveBack(int steps);
  bool moveForward(Move* mov);
  bool moveForward();
  bool moveForward(int steps);
  bool move(Move* mov);
  bool goActualLayout();
  void commitMove();

  // Move choice. evaluateBoard is the sum of the two terms of balance. chooseMove records the
  // legal moves of the engine's side as continuations and picks one by the clock's seconds, or,
  // given a picker, the one at the index it picks for their number (in candidate order).
  [[nodiscard]] double evaluateBoard();
  [[nodiscard]] PositionBalance balance();
  [[nodiscard]] std::string chooseMove(MovePicker* picker = nullptr);

  // Takes ownership of a piece put in play; pieces live until the next reset.
  Piece* adopt(std::unique_ptr<Piece> piece);

 private:
  [[nodiscard]] bool inMate(Piece* matey);
  // inMate for a king that is not attacked: the stalemate search.
  [[nodiscard]] bool inMateUnattacked(Piece* matey);
  // inCheckThrough for the squares that it does not answer itself.
  [[nodiscard]] bool inCheckThroughLine(Piece* king, int x, int y);
  // Move entry after the recorded continuations: steps 2 on of move(std::string_view); `text` is
  // `str` as a node label.
  bool moveAnew(std::string_view str, const MoveText& text);
  // The continuation with the text `text` among the first `among` recorded from the current
  // node, or null.
  [[nodiscard]] Move* recordedContinuation(const MoveText& text, std::size_t among) const;
  // moveAnew for a candidate of chooseMove, which its piece has listed from the position on the
  // board: it needs no reading of a text. `pawnsOnLastRanks` says whether a pawn stood on the
  // first or last rank before the move, so that promotion need not look when none can be there.
  // The node gets the text of `code` without telling the filter of the continuations.
  bool playCandidate(const MoveCode& code, bool pawnsOnLastRanks);
  // moveBack of a node that has a parent, whose position makes `parentsEnPassant` takeable.
  inline void takeBack(Piece* parentsEnPassant);
  // The pawn that the records of `node` make takeable en passant, or null.
  [[nodiscard]] static Piece* recordedEnPassant(const Move& node);
  // Reverts one record of a node being taken back / re-applies one of a node being replayed.
  void revert(const change_t& change);
  void reapply(const change_t& change);
  // An edit changes the position of the current node, so the continuations recorded from it
  // no longer describe it.
  void forgetContinuations();

  // Releases the move tree and every piece: an empty board, no tree.
  void releaseGame();
  // A new root node for the position on the board, `turn` its side to move.
  void startHistory(int turn);
  // Sets up a record that has passed every test but the one of check.
  void placeFen(const FenRecord& record);

  std::vector<std::unique_ptr<Piece>> ownedPieces;
};
