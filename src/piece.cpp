#include "piece.h"

#include <algorithm>
#include <cstdlib>

#include "board.h"
#include "game.h"

namespace {
std::string colourWord(int color) { return color == 0 ? "White" : "Black"; }
}  // namespace

Piece::Piece(int col, Game* game, int val) : value(val), color(col), gm(game) {}

bool Piece::targetFree(int x, int y) const {
  const Piece* occupant = gm->getBoard()->getPiece(x, y);
  return occupant == nullptr || occupant->getColor() != color;
}

bool Piece::pathClear(int x, int y, int hortmod, int vertmod) const {
  const Board* board = gm->getBoard();
  for (int tx = X + hortmod, ty = Y + vertmod; tx != x || ty != y; tx += hortmod, ty += vertmod) {
    if (board->getPiece(tx, ty) != nullptr) return false;
  }
  return true;
}

std::string MoveCode::text() const {
  std::string text = {static_cast<char>('a' + fromX), static_cast<char>('1' + fromY), static_cast<char>('a' + toX),
                      static_cast<char>('1' + toY)};
  if (promotion != 0) text += promotion;
  return text;
}

void Piece::getMoves(MoveList& moves) {
  MoveCodes codes;
  listMoves(codes);
  // A list with no room yet gets room for a whole side's candidates at once, not piece by piece.
  if (moves.capacity() < moves.size() + codes.size()) moves.reserve(std::max<std::size_t>(64, 2 * moves.capacity()));
  for (const MoveCode& code : codes) {
    const char text[5] = {static_cast<char>('a' + code.fromX), static_cast<char>('1' + code.fromY),
                          static_cast<char>('a' + code.toX), static_cast<char>('1' + code.toY), code.promotion};
    moves.emplace_back(text, code.promotion != 0 ? 5 : 4);
  }
}

int Piece::lineReach(const int (*lines)[2], int count, int* reach) const {
  // Over empty squares, and onto the first occupied one when it holds a piece of the other colour.
  int farthest = 0;
  const Board* board = gm->getBoard();
  for (int i = 0; i < count; ++i) {
    reach[i] = 0;
    for (int x = X + lines[i][0], y = Y + lines[i][1]; onBoard(x, y); x += lines[i][0], y += lines[i][1]) {
      const Piece* occupant = board->getPiece(x, y);
      if (occupant == nullptr || occupant->color != color) ++reach[i];
      if (occupant != nullptr) break;
    }
    farthest = std::max(farthest, reach[i]);
  }
  return farthest;
}

void Piece::addLines(MoveCodes& moves, const int (*lines)[2], int count) {
  int reach[8];
  const int farthest = lineReach(lines, count, reach);
  for (int d = 1; d <= farthest; ++d) {
    for (int i = 0; i < count; ++i) {
      if (d <= reach[i]) moves.push(X, Y, X + d * lines[i][0], Y + d * lines[i][1]);
    }
  }
}

std::size_t Piece::countLines(const int (*lines)[2], int count) const {
  int reach[8];
  lineReach(lines, count, reach);
  std::size_t moves = 0;
  for (int i = 0; i < count; ++i) moves += static_cast<std::size_t>(reach[i]);
  return moves;
}

change_t* Piece::ownRecord() {
  for (change_t& change : gm->moveTree->current->changes) {
    if (change.moded == this) return &change;
  }
  return nullptr;
}

bool Piece::ownKingAttacked(int fromX, int fromY) {
  Piece* const king = gm->getKing(color);
  // A king known to be safe before this piece left (fromX, fromY) can only be exposed along the
  // line through that square.
  if (king == gm->unattackedKing && king != this) return gm->inCheckThrough(king, fromX, fromY);
  return gm->inCheck(king);
}

bool Piece::move(int x, int y) {
  if (!onBoard(x, y)) return false;
  if (color != gm->getTurn()) return false;
  if (!isLeagal(x, y)) return false;
  return play(x, y);
}

bool Piece::play(int x, int y) { return makeMove(x, y); }

bool Piece::makeMove(int x, int y, bool oneSquareLeft) {
  Board* board = gm->getBoard();
  // A king known to be safe before this piece leaves its square can only be exposed along the
  // line through that square: chooseMove knows it for all its trials, and otherwise the node
  // remembers it for every move tried from its position.
  Piece* const king = gm->getKing(color);
  const bool safeBefore = oneSquareLeft && king != this &&
                          (king == gm->unattackedKing || (gm->standsOnItsSquare(king) && !gm->sideToMoveChecked(king)));
  Piece* const formerEnPassant = gm->enpasantable;
  const int oldX = X;
  const int oldY = Y;
  Piece* const oldPiece = board->pieces[x][y];
  board->pieces[x][y] = this;
  board->pieces[oldX][oldY] = nullptr;
  setLocation(x, y);
  // The check test sees the board as it is after the move and no en-passant pawn, as it would
  // once the new node is open; nothing it asks depends on the tree, so a move that leaves the
  // own king attacked is taken back before any node is opened for it.
  gm->enpasantable = nullptr;
  if (safeBefore ? gm->inCheckThrough(king, oldX, oldY) : gm->inCheck(king)) {
    board->pieces[oldX][oldY] = this;
    setLocation(oldX, oldY);
    board->pieces[x][y] = oldPiece;
    gm->enpasantable = formerEnPassant;
    return false;
  }
  gm->addTurn();
  gm->addChange({this, oldX * 10 + oldY, x * 10 + y, false, false, false});
  if (oldPiece != nullptr) gm->addChange({oldPiece, x * 10 + y, x * 10 + y, true, false, false});
  return true;
}

bool Piece::causesCheck(int x, int y) {
  Board* board = gm->getBoard();
  Piece* const oldPiece = board->pieces[x][y];
  const int oldX = X;
  const int oldY = Y;
  setLocation(x, y);
  board->pieces[x][y] = this;
  board->pieces[oldX][oldY] = nullptr;
  const bool check = ownKingAttacked(oldX, oldY);
  setLocation(oldX, oldY);
  board->pieces[oldX][oldY] = this;
  board->pieces[x][y] = oldPiece;
  return check;
}

// Pawn ---------------------------------------------------------------------------------------

Pawn::Pawn(int col, Game* game) : Piece(col, game, 1) { nameLetter = col == 0 ? 'P' : 'p'; }
std::string Pawn::toString() { return colourWord(color) + " Pawn"; }
std::string Pawn::toShortString() { return {nameLetter}; }

Piece* Pawn::enPassantVictim(int x, int y) const {
  // After an edit the en-passant pawn may no longer stand on its square, or the square it
  // passed may be occupied: then there is nothing to take.
  Piece* const epv = gm->enpasantable;
  const Board* board = gm->getBoard();
  if (epv == nullptr || std::abs(x - X) != 1 || std::abs(y - Y) != 1 || epv->getX() != x) return nullptr;
  if (board->getPiece(x, y) != nullptr || board->getPiece(epv->getX(), epv->getY()) != epv) return nullptr;
  return epv;
}

bool Pawn::isLeagal(int x, int y) {
  const Board* board = gm->getBoard();
  if (y == Y + colAdjust()) {
    const Piece* target = board->getPiece(x, y);
    if (x == X) return target == nullptr;
    if (std::abs(x - X) != 1) return false;
    if (target != nullptr) return target->getColor() != color;
    const Piece* epv = enPassantVictim(x, y);
    return epv != nullptr && epv->getColor() != color && epv->getY() == Y;
  }
  if (y == Y + 2 * colAdjust()) {
    return !hasMoved && x == X && board->getPiece(x, y - colAdjust()) == nullptr && board->getPiece(x, y) == nullptr;
  }
  return false;
}

bool Pawn::causesCheck(int x, int y) {
  Piece* const epv = enPassantVictim(x, y);
  Board* board = gm->getBoard();
  Piece* const unattacked = gm->unattackedKing;
  if (epv != nullptr) {
    board->clearSpace(epv->getX(), epv->getY());
    gm->unattackedKing = nullptr;  // a second square is emptied
  }
  const bool check = Piece::causesCheck(x, y);
  gm->unattackedKing = unattacked;
  if (epv != nullptr) board->pieces[epv->getX()][epv->getY()] = epv;
  return check;
}

bool Pawn::play(int x, int y) {
  const bool doubleStep = std::abs(y - Y) == 2;
  // Decided before the capture square is emptied, which the legality test must still see.
  Piece* const epv = gm->enpasantable != nullptr ? enPassantVictim(x, y) : nullptr;
  Board* board = gm->getBoard();
  // Taking en passant empties a second square, so the full check test is needed.
  Piece* const unattacked = gm->unattackedKing;
  if (epv != nullptr) {
    board->clearSpace(epv->getX(), epv->getY());
    gm->unattackedKing = nullptr;
  }
  const bool made = makeMove(x, y, epv == nullptr);
  gm->unattackedKing = unattacked;
  if (!made) {
    if (epv != nullptr) board->pieces[epv->getX()][epv->getY()] = epv;
    return false;
  }
  change_t* own = ownRecord();
  if (!hasMoved) {
    own->firstMove = true;
    hasMoved = true;
  }
  if (doubleStep) {
    own->ep = true;
    gm->enpasantable = this;
  } else if (epv != nullptr) {
    const int square = epv->getX() * 10 + epv->getY();
    gm->addChange({epv, square, square, true, false, false});
  }
  return true;
}

namespace {
// listMoves and countMoves of a kind whose visitMoves(add) calls add(x, y, promotion) for each
// of its moves in order: the list and its length come from the same visit.
template <class Kind>
void listVisited(Kind& piece, MoveCodes& moves) {
  piece.visitMoves([&](int x, int y, char promotion) { moves.push(piece.getX(), piece.getY(), x, y, promotion); });
}

template <class Kind>
std::size_t countVisited(Kind& piece) {
  std::size_t count = 0;
  piece.visitMoves([&](int, int, char) { ++count; });
  return count;
}
}  // namespace

template <class Add>
void Pawn::visitMoves(Add&& add) const {
  // The pawn's rule reaches only the row ahead and the double step ahead, so the squares behind
  // it are not asked: the list is the same, the row ahead first, file by file, then the step.
  // Each square is judged as isLeagal judges a square of the row ahead.
  const int y = Y + colAdjust();
  if (y < 0 || y > 7) return;  // the double step lies further off still
  const Board* board = gm->getBoard();
  for (int j : {-1, 0, 1}) {
    const int x = X + j;
    if (x < 0 || x > 7) continue;
    const Piece* const target = board->getPiece(x, y);
    bool legal = false;
    if (j == 0) {
      legal = target == nullptr;
    } else if (target != nullptr) {
      legal = target->getColor() != color;
    } else if (gm->enpasantable != nullptr) {
      const Piece* const epv = enPassantVictim(x, y);
      legal = epv != nullptr && epv->getColor() != color && epv->getY() == Y;
    }
    if (!legal) continue;
    if (y != 0 && y != 7) {
      add(x, y, char{0});
    } else {
      for (char letter : {'q', 'r', 'b', 'n'}) add(x, y, letter);
    }
  }
  const int twoAhead = Y + 2 * colAdjust();
  if (!hasMoved && onBoard(X, twoAhead) && board->getPiece(X, y) == nullptr &&
      board->getPiece(X, twoAhead) == nullptr) {
    add(X, twoAhead, char{0});
  }
}

void Pawn::listMoves(MoveCodes& moves) { listVisited(*this, moves); }

std::size_t Pawn::countMoves() { return countVisited(*this); }

// Knight -------------------------------------------------------------------------------------

Knight::Knight(int col, Game* game) : Piece(col, game, 3) { nameLetter = col == 0 ? 'N' : 'n'; }
std::string Knight::toString() { return colourWord(color) + " Knight"; }
std::string Knight::toShortString() { return {nameLetter}; }

bool Knight::isLeagal(int x, int y) {
  if (x == X || y == Y) return false;
  const int dx = std::abs(x - X);
  const int dy = std::abs(y - Y);
  if (!((dx == 1 && dy == 2) || (dx == 2 && dy == 1))) return false;
  return targetFree(x, y);
}

template <class Add>
void Knight::visitMoves(Add&& add) const {
  // The eight jumps, file step first, from the far left.
  static constexpr int jumps[8][2] = {{-2, -1}, {-2, 1}, {-1, -2}, {-1, 2}, {1, -2}, {1, 2}, {2, -1}, {2, 1}};
  for (const auto& jump : jumps) {
    const int x = X + jump[0];
    const int y = Y + jump[1];
    // A jump has the knight's shape, so of isLeagal only the target test is left to ask.
    if (onBoard(x, y) && targetFree(x, y)) add(x, y, char{0});
  }
}

void Knight::listMoves(MoveCodes& moves) { listVisited(*this, moves); }

std::size_t Knight::countMoves() { return countVisited(*this); }

// Bishop, Rook, Queen ------------------------------------------------------------------------

namespace {
int step(int from, int to) { return to < from ? -1 : (to > from ? 1 : 0); }

// The sliders' lines in the order their moves are listed, ring by ring, as isLeagal would take
// them square by square.
constexpr int bishopLines[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
constexpr int rookLines[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr int queenLines[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
}  // namespace

Bishop::Bishop(int col, Game* game) : Piece(col, game, 3) { nameLetter = col == 0 ? 'B' : 'b'; }
std::string Bishop::toString() { return colourWord(color) + " Bishop"; }
std::string Bishop::toShortString() { return {nameLetter}; }

bool Bishop::isLeagal(int x, int y) {
  if (x == X || std::abs(y - Y) != std::abs(x - X)) return false;
  return pathClear(x, y, x < X ? -1 : 1, y < Y ? -1 : 1) && targetFree(x, y);
}

void Bishop::listMoves(MoveCodes& moves) { addLines(moves, bishopLines, 4); }

std::size_t Bishop::countMoves() { return countLines(bishopLines, 4); }

Rook::Rook(int col, Game* game) : Piece(col, game, 5) { nameLetter = col == 0 ? 'R' : 'r'; }
std::string Rook::toString() { return colourWord(color) + " Rook"; }
std::string Rook::toShortString() { return {nameLetter}; }

bool Rook::isLeagal(int x, int y) {
  if (x != X && y != Y) return false;
  return pathClear(x, y, step(X, x), step(Y, y)) && targetFree(x, y);
}

bool Rook::play(int x, int y) {
  if (!makeMove(x, y)) return false;
  if (!hasMoved) {
    ownRecord()->firstMove = true;
    hasMoved = true;
  }
  return true;
}

void Rook::listMoves(MoveCodes& moves) { addLines(moves, rookLines, 4); }

std::size_t Rook::countMoves() { return countLines(rookLines, 4); }

Queen::Queen(int col, Game* game) : Piece(col, game, 9) { nameLetter = col == 0 ? 'Q' : 'q'; }
std::string Queen::toString() { return colourWord(color) + " Queen"; }
std::string Queen::toShortString() { return {nameLetter}; }

bool Queen::isLeagal(int x, int y) {
  if (x == X || y == Y) return pathClear(x, y, step(X, x), step(Y, y)) && targetFree(x, y);
  if (std::abs(y - Y) != std::abs(x - X)) return false;
  return pathClear(x, y, step(X, x), step(Y, y)) && targetFree(x, y);
}

void Queen::listMoves(MoveCodes& moves) { addLines(moves, queenLines, 8); }

std::size_t Queen::countMoves() { return countLines(queenLines, 8); }

// King ---------------------------------------------------------------------------------------

King::King(int col, Game* game) : Piece(col, game, 25) { nameLetter = col == 0 ? 'K' : 'k'; }
std::string King::toString() { return colourWord(color) + " King"; }
std::string King::toShortString() { return {nameLetter}; }

bool King::isLeagal(int x, int y) {
  if (std::abs(x - X) > 1 || std::abs(y - Y) > 1) return false;
  return targetFree(x, y);
}

bool King::castleLegal(int x, int y) {
  Board* board = gm->getBoard();
  if (std::abs(x - X) != 2 || (x != 2 && x != 6) || hasMoved) return false;
  if (board->getPiece(x, y) != nullptr) return false;
  // The tests of the squares come before the check tests: none of them changes anything, so
  // their order changes no answer, and the cheap ones usually decide.
  const int rx = X < x ? 7 : 0;
  Piece* rook = board->getPiece(rx, y);
  if (rook == nullptr || rook->hasMoved) return false;
  if (rook->shortLetter() != 'R' && rook->shortLetter() != 'r') return false;
  const int crossed = X + (X > x ? -1 : 1);
  if (board->getPiece(crossed, y) != nullptr) return false;
  if (x < X && board->getPiece(1, y) != nullptr) return false;
  if (gm->sideToMoveChecked(gm->getKing(color))) return false;

  // The king stands for a moment on the square it crosses, then on its target; its own start
  // square is empty meanwhile, so an attack along the rank through it counts.
  const int oX = X;
  const int hortmod = X > x ? -1 : 1;
  for (int trialX : {oX + hortmod, x}) {
    X = trialX;
    board->pieces[trialX][y] = board->pieces[oX][Y];
    board->pieces[oX][Y] = nullptr;
    const bool check = gm->inCheck(gm->getKing(color));
    board->pieces[oX][Y] = board->pieces[trialX][y];
    board->pieces[trialX][y] = nullptr;
    X = oX;
    if (check) return false;
  }
  return true;
}

Piece* King::castlingRook(int x, int y) const {
  const int homeRank = color == 0 ? 0 : 7;
  if (hasMoved || Y != homeRank || y != homeRank) return nullptr;
  Piece* const rook = gm->getBoard()->getPiece(x, y);
  if (rook == nullptr || rook->getColor() != color || rook->hasMoved) return nullptr;
  return rook->shortLetter() == 'R' || rook->shortLetter() == 'r' ? rook : nullptr;
}

namespace {
// Where Chess960's castling puts the king and the rook: on g and f with a rook on the king's h
// side, on c and d with one on its a side.
struct CastlingTargets {
  int kingTo;
  int rookTo;
};
CastlingTargets castlingTargets(int kingX, int rookX) {
  return rookX > kingX ? CastlingTargets{6, 5} : CastlingTargets{2, 3};
}
}  // namespace

bool King::castleLegal960(Piece* rook) {
  Board* board = gm->getBoard();
  const int rookX = rook->getX();
  const auto [kingTo, rookTo] = castlingTargets(X, rookX);
  auto onlyTheTwo = [&](int from, int to) {
    for (int x = std::min(from, to); x <= std::max(from, to); ++x) {
      const Piece* const occupant = board->getPiece(x, Y);
      if (occupant != nullptr && occupant != this && occupant != rook) return false;
    }
    return true;
  };
  if (!onlyTheTwo(X, kingTo) || !onlyTheTwo(rookX, rookTo)) return false;
  if (gm->sideToMoveChecked(gm->getKing(color))) return false;

  // The king stands for a moment on each square it crosses, the rook still on its own (the
  // king's start square empty meanwhile, which can open no line the king's square did not
  // already show), and then both stand on their targets.
  const int oX = X;
  const int step = kingTo > oX ? 1 : -1;
  board->pieces[oX][Y] = nullptr;
  bool check = false;
  for (int trialX = oX + step; oX != kingTo && trialX != kingTo && !check; trialX += step) {
    Piece* const there = board->pieces[trialX][Y];
    board->pieces[trialX][Y] = this;
    X = trialX;
    check = gm->inCheck(gm->getKing(color));
    board->pieces[trialX][Y] = there;
  }
  if (!check) {
    board->pieces[rookX][Y] = nullptr;
    board->pieces[rookTo][Y] = rook;
    board->pieces[kingTo][Y] = this;
    X = kingTo;
    check = gm->inCheck(gm->getKing(color));
    board->pieces[kingTo][Y] = nullptr;
    board->pieces[rookTo][Y] = nullptr;
    board->pieces[rookX][Y] = rook;
  }
  X = oX;
  board->pieces[oX][Y] = this;
  return !check;
}

bool King::castle960(Piece* rook) {
  Board* board = gm->getBoard();
  const int rookX = rook->getX();
  const auto [kingTo, rookTo] = castlingTargets(X, rookX);
  gm->addTurn();
  board->pieces[rookX][Y] = nullptr;
  board->pieces[X][Y] = nullptr;
  board->pieces[rookTo][Y] = rook;
  board->pieces[kingTo][Y] = this;
  // Taking back reverts the king first, then the rook, and replaying applies the rook first: a
  // record leaves a square it names as its start only when it still holds that piece, so the
  // two may trade squares.
  gm->addChange({rook, rookX * 10 + Y, rookTo * 10 + Y, false, true, false});
  gm->addChange({this, X * 10 + Y, kingTo * 10 + Y, false, true, false});
  rook->setLocation(rookTo, Y);
  rook->hasMoved = true;
  setLocation(kingTo, Y);
  hasMoved = true;
  return true;
}

bool King::move(int x, int y) {
  if (gm->chess960) {
    // The king onto its own rook is castling, by its own test; otherwise the king's step.
    Piece* const rook = onBoard(x, y) ? castlingRook(x, y) : nullptr;
    if (rook != nullptr) return color == gm->getTurn() && castleLegal960(rook) && castle960(rook);
    return Piece::move(x, y);
  }
  // Two squares along the rank is castling, by its own test; otherwise the king's step.
  if (std::abs(x - X) == 2 && color == gm->getTurn() && castleLegal(x, y)) return play(x, y);
  return Piece::move(x, y);
}

bool King::causesCheck(int x, int y) {
  // A castling of Chess960 is not a step onto the rook's square: its own test tells.
  if (gm->chess960) {
    if (Piece* const rook = castlingRook(x, y); rook != nullptr) return !castleLegal960(rook);
  }
  return Piece::causesCheck(x, y);
}

bool King::play(int x, int y) {
  if (gm->chess960) {
    // Among the king's candidates only a castling has the king's own piece as its target.
    if (Piece* const rook = gm->getBoard()->getPiece(x, y); rook != nullptr && rook->getColor() == color) {
      return castle960(rook);
    }
  } else if (std::abs(x - X) == 2) {
    const int rko = X > x ? 0 : 7;
    const int rkn = X > x ? 3 : 5;
    Board* board = gm->getBoard();
    if (!board->getPiece(rko, y)->move(rkn, y)) return false;
    board->pieces[x][y] = this;
    board->pieces[X][Y] = nullptr;
    gm->addChange({this, X * 10 + Y, x * 10 + y, false, true, false});
    setLocation(x, y);
    hasMoved = true;
    return true;
  }
  const bool firstMove = !hasMoved;
  if (!makeMove(x, y)) return false;
  if (firstMove) {
    ownRecord()->firstMove = true;
    hasMoved = true;
  }
  return true;
}

template <class Add>
void King::visitMoves(Add&& add) {
  for (int i = -1; i <= 1; ++i) {
    for (int j = -1; j <= 1; ++j) {
      // A neighbouring square is within the king's step, so only isLeagal's target test is left.
      if ((i != 0 || j != 0) && onBoard(X + i, Y + j) && targetFree(X + i, Y + j)) add(X + i, Y + j, char{0});
    }
  }
  // A king that has moved castles no more, in either chess.
  if (hasMoved) return;
  const int homeRank = color == 0 ? 0 : 7;
  if (gm->chess960) {
    // Onto the castling rook: the one on the h side first, as g before c in standard chess.
    if (Y != homeRank) return;
    for (int x : {7, 6, 5, 4, 3, 2, 1, 0}) {
      if (x == X) continue;
      Piece* const rook = castlingRook(x, homeRank);
      if (rook != nullptr && castleLegal960(rook)) add(x, homeRank, char{0});
    }
    return;
  }
  if (castleLegal(6, homeRank)) add(6, homeRank, char{0});
  if (castleLegal(2, homeRank)) add(2, homeRank, char{0});
}

void King::listMoves(MoveCodes& moves) { listVisited(*this, moves); }

std::size_t King::countMoves() { return countVisited(*this); }
