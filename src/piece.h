// The chess men: the abstract Piece and its six kinds with their movement rules.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Game;
struct change_t;

using MoveList = std::vector<std::string>;

// One candidate as getMoves lists it, before it is written as text: the two squares and, for a
// pawn reaching the last rank, the promotion letter (0 for none).
struct MoveCode {
  std::int8_t fromX;
  std::int8_t fromY;
  std::int8_t toX;
  std::int8_t toY;
  char promotion;

  // The move text getMoves writes for it: "e2e4", "e7e8q".
  [[nodiscard]] std::string text() const;
};

// The candidates of one side, in a block on the stack: a reply lists them, tries them and
// forgets them without asking the heap. No piece reaches more than 27 squares, so 64 pieces
// can never list more than 64 * 27 moves.
class MoveCodes {
 public:
  static constexpr std::size_t capacity = 64 * 27;
  void push(int fromX, int fromY, int toX, int toY, char promotion = 0) {
    codes[count++] = {static_cast<std::int8_t>(fromX), static_cast<std::int8_t>(fromY), static_cast<std::int8_t>(toX),
                      static_cast<std::int8_t>(toY), promotion};
  }
  void clear() { count = 0; }
  [[nodiscard]] std::size_t size() const { return count; }
  [[nodiscard]] bool empty() const { return count == 0; }
  [[nodiscard]] const MoveCode& operator[](std::size_t i) const { return codes[i]; }
  [[nodiscard]] const MoveCode* begin() const { return codes.data(); }
  [[nodiscard]] const MoveCode* end() const { return codes.data() + count; }

 private:
  std::array<MoveCode, capacity> codes;  // only the first `count` are set
  std::size_t count = 0;
};

class Piece {
 public:
  Piece(int col, Game* game, int val);
  Piece(const Piece&) = delete;
  Piece& operator=(const Piece&) = delete;

  // May this piece go to (x, y) by its kind's rule on the board as it stands? Ignores whose
  // turn it is and the own king's safety; (x, y) must be on the board. Changes nothing.
  [[nodiscard]] virtual bool isLeagal(int x, int y) = 0;
  // Would moving this piece to (x, y) leave its own king attacked? Makes no legality test and
  // leaves the board exactly as it found it.
  [[nodiscard]] virtual bool causesCheck(int x, int y);
  [[nodiscard]] virtual std::string toString() = 0;
  [[nodiscard]] virtual std::string toShortString() = 0;
  // Plays the move in the game as a new node of the move tree, recording every change. When it
  // returns false, the board, the tree and the en-passant pawn are as they were.
  virtual bool move(int x, int y);
  // What move does once it has found the piece's colour to move and the move allowed by its
  // kind's rule (for the king, castling by castleLegal): for the candidates listMoves lists,
  // which chooseMove tries without asking the rule again. Same answer and records as move.
  virtual bool play(int x, int y);
  // Appends the piece's pseudo-legal moves as move texts; never clears the list. The texts
  // are those of listMoves, in its order.
  virtual void getMoves(MoveList& moves);
  // Appends the piece's pseudo-legal moves in the order of its kind's rule, as codes.
  virtual void listMoves(MoveCodes& moves) = 0;
  // The number of moves listMoves lists (the mobility of evaluateBoard), without listing them.
  [[nodiscard]] virtual std::size_t countMoves() = 0;
  virtual ~Piece() = default;

  [[nodiscard]] int getColor() const { return color; }
  [[nodiscard]] int getValue() const { return value; }
  [[nodiscard]] int getX() const { return X; }
  [[nodiscard]] int getY() const { return Y; }
  [[nodiscard]] Game* getGame() const { return gm; }
  void setLocation(int x, int y) {
    X = x;
    Y = y;
  }
  [[nodiscard]] static constexpr bool onBoard(int x, int y) { return x >= 0 && x <= 7 && y >= 0 && y <= 7; }
  // The one letter of toShortString, kept by the kind so that the pawn and rook tests of the
  // hot paths need not build the name.
  [[nodiscard]] char shortLetter() const { return nameLetter; }
  // Move entry and promotion know a pawn by its short name, "P" or "p".
  [[nodiscard]] bool isPawn() const { return nameLetter == 'P' || nameLetter == 'p'; }

 protected:
  // The move after its checks have passed (steps 4 on of the generic move): opens the node,
  // records and makes the move, and withdraws it all if the own king is then attacked.
  // `oneSquareLeft` is false when the move empties a second square (en passant), so that the
  // check test may not look only along the line through the square the piece leaves.
  bool makeMove(int x, int y, bool oneSquareLeft = true);
  // Is this piece's own king attacked, now that this piece has left (fromX, fromY) for its
  // trial or move square?
  [[nodiscard]] bool ownKingAttacked(int fromX, int fromY);
  // The first record of the current node that names this piece.
  change_t* ownRecord();
  // The kind's target test: an empty square or a piece of the other colour.
  [[nodiscard]] bool targetFree(int x, int y) const;
  // Walks the squares strictly between here and (x, y) in steps of (hortmod, vertmod).
  [[nodiscard]] bool pathClear(int x, int y, int hortmod, int vertmod) const;
  // Appends a slider's moves along `count` lines (steps of file and rank), nearest ring first
  // and within a ring in the order of the lines, as asking isLeagal square by square would.
  void addLines(MoveCodes& moves, const int (*lines)[2], int count);
  // How far along each of `count` lines the slider's rule lets it go; returns the farthest.
  int lineReach(const int (*lines)[2], int count, int* reach) const;
  // The number of moves addLines lists.
  [[nodiscard]] std::size_t countLines(const int (*lines)[2], int count) const;

  int value;
  int color;
  int X = 0;
  int Y = 0;
  Game* gm;
  char nameLetter = '?';

 public:
  bool hasMoved = false;
};

class Pawn final : public Piece {
 public:
  Pawn(int col, Game* game);
  bool isLeagal(int x, int y) override;
  bool causesCheck(int x, int y) override;
  std::string toString() override;
  std::string toShortString() override;
  bool play(int x, int y) override;
  void listMoves(MoveCodes& moves) override;
  std::size_t countMoves() override;
  // Calls add(x, y, promotion) for each move listMoves lists, in its order.
  template <class Add>
  void visitMoves(Add&& add) const;

 private:
  // The pawn that may be taken en passant by a diagonal step to (x, y), when the move has that
  // shape and the pawn still stands on its square; otherwise null.
  [[nodiscard]] Piece* enPassantVictim(int x, int y) const;
  [[nodiscard]] int colAdjust() const { return color == 0 ? 1 : -1; }
};

class Knight final : public Piece {
 public:
  Knight(int col, Game* game);
  bool isLeagal(int x, int y) override;
  std::string toString() override;
  std::string toShortString() override;
  void listMoves(MoveCodes& moves) override;
  std::size_t countMoves() override;
  // Calls add(x, y, 0) for each move listMoves lists, in its order.
  template <class Add>
  void visitMoves(Add&& add) const;
};

class Bishop final : public Piece {
 public:
  Bishop(int col, Game* game);
  bool isLeagal(int x, int y) override;
  std::string toString() override;
  std::string toShortString() override;
  void listMoves(MoveCodes& moves) override;
  std::size_t countMoves() override;
};

class Rook final : public Piece {
 public:
  Rook(int col, Game* game);
  bool isLeagal(int x, int y) override;
  std::string toString() override;
  std::string toShortString() override;
  bool play(int x, int y) override;
  void listMoves(MoveCodes& moves) override;
  std::size_t countMoves() override;
  [[nodiscard]] bool getHasMoved() const { return hasMoved; }
};

class Queen final : public Piece {
 public:
  Queen(int col, Game* game);
  bool isLeagal(int x, int y) override;
  std::string toString() override;
  std::string toShortString() override;
  void listMoves(MoveCodes& moves) override;
  std::size_t countMoves() override;
};

class King final : public Piece {
 public:
  King(int col, Game* game);
  bool isLeagal(int x, int y) override;
  std::string toString() override;
  std::string toShortString() override;
  bool move(int x, int y) override;
  bool play(int x, int y) override;
  bool causesCheck(int x, int y) override;
  void listMoves(MoveCodes& moves) override;
  std::size_t countMoves() override;
  // May this king castle to (x, y) in standard chess? Leaves the grid and the king's fields as it
  // found them. Chess960's castling has its own test (castleLegal960).
  [[nodiscard]] bool castleLegal(int x, int y);
  // Calls add(x, y, 0) for each move listMoves lists, in its order.
  template <class Add>
  void visitMoves(Add&& add);

 private:
  // In Chess960, the unmoved rook of this king's colour on (x, y) when this unmoved king may
  // castle with it from its first rank, its rule aside; otherwise null.
  [[nodiscard]] Piece* castlingRook(int x, int y) const;
  // Chess960's castling with `rook`: every square between the king and its target (g or c) and
  // between the rook and its target (f or d) empty but for the two, the king not attacked on
  // its square, on those it crosses or on its target. Leaves the board as it found it.
  [[nodiscard]] bool castleLegal960(Piece* rook);
  // Plays that castling, which castleLegal960 has allowed, as a new node: the rook's record,
  // then the king's, either of them perhaps already on its target.
  bool castle960(Piece* rook);
};
