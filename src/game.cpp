#include "game.h"

#include <array>
#include <cctype>
#include <chrono>

#include "boardLines.h"

namespace {
std::int64_t calendarSeconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t steadyMicroseconds() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

bool onBoard(int loc) { return Piece::onBoard(loc / 10, loc % 10); }

// A record's location as x*8 + y, or -1 when it is off the board: one look-up where taking back
// and replaying would otherwise divide by ten again and again.
constexpr auto locSquares = [] {
  std::array<std::int8_t, 78> table{};
  for (int loc = 0; loc < 78; ++loc)
    table[static_cast<std::size_t>(loc)] = static_cast<std::int8_t>(loc % 10 <= 7 ? loc / 10 * 8 + loc % 10 : -1);
  return table;
}();
int squareOf(std::int32_t loc) { return loc >= 0 && loc < 78 ? locSquares[static_cast<std::size_t>(loc)] : -1; }

// A new piece of the kind a letter names (either case), or null.
std::unique_ptr<Piece> newPiece(char letter, int color, Game* game) {
  switch (std::tolower(static_cast<unsigned char>(letter))) {
    case 'p':
      return std::make_unique<Pawn>(color, game);
    case 'n':
      return std::make_unique<Knight>(color, game);
    case 'b':
      return std::make_unique<Bishop>(color, game);
    case 'r':
      return std::make_unique<Rook>(color, game);
    case 'q':
      return std::make_unique<Queen>(color, game);
    case 'k':
      return std::make_unique<King>(color, game);
    default:
      return nullptr;
  }
}

int letterColor(char letter) { return std::isupper(static_cast<unsigned char>(letter)) ? 0 : 1; }

bool refuse(std::string* fault, const char* why) {
  if (fault != nullptr) *fault = why;
  return false;
}
}  // namespace

Game::Game()
    : board(new Board(this)), moveTree(new MoveTree(this)), clock(calendarSeconds), microseconds(steadyMicroseconds) {
  resetGame();
}

Game::~Game() {
  delete moveTree;
  delete board;
}

Piece* Game::adopt(std::unique_ptr<Piece> piece) {
  ownedPieces.push_back(std::move(piece));
  return ownedPieces.back().get();
}

// ---- Setup --------------------------------------------------------------------------------

void Game::resetGame() {
  releaseGame();
  setupBoard();
  startHistory(0);
}

void Game::releaseGame() {
  enpasantable = nullptr;
  delete moveTree->root;
  moveTree->root = moveTree->current = moveTree->actual = nullptr;
  // Nothing names the old pieces once the old tree is gone.
  board->clearBoard();
  ownedPieces.clear();
}

void Game::startHistory(int turn) {
  playAs = turn == 0 ? 1 : 0;
  moveTree->root = new Move();
  moveTree->root->turn = static_cast<std::uint32_t>(turn);
  moveTree->actual = moveTree->root;
  moveTree->current = moveTree->root;
}

void Game::setupBoard() {
  board->clearBoard();
  auto placeBackRank = [this](int color, int y) {
    board->placePiece(adopt(std::make_unique<Rook>(color, this)), 0, y);
    board->placePiece(adopt(std::make_unique<Rook>(color, this)), 7, y);
    board->placePiece(adopt(std::make_unique<Knight>(color, this)), 1, y);
    board->placePiece(adopt(std::make_unique<Knight>(color, this)), 6, y);
    board->placePiece(adopt(std::make_unique<Bishop>(color, this)), 2, y);
    board->placePiece(adopt(std::make_unique<Bishop>(color, this)), 5, y);
    board->placePiece(adopt(std::make_unique<Queen>(color, this)), 3, y);
    board->placePiece(adopt(std::make_unique<King>(color, this)), 4, y);
  };
  auto placePawns = [this](int color, int y) {
    for (int x = 0; x < 8; ++x) board->placePiece(adopt(std::make_unique<Pawn>(color, this)), x, y);
  };
  placeBackRank(0, 0);
  whiteKing = board->getPiece(4, 0);
  placePawns(0, 1);
  placeBackRank(1, 7);
  blackKing = board->getPiece(4, 7);
  placePawns(1, 6);
}

bool Game::setupFen(std::string_view fen, std::string* fault, FenPositions positions) {
  FenRecord record;
  if (!readFen(fen, record, fault, positions, chess960 ? FenCastling::chess960 : FenCastling::standard)) return false;
  if (!record.unread.empty()) return refuse(fault, "more fields than a FEN record has");
  return setupFen(record, fault);
}

bool Game::setupFen(const FenRecord& record, std::string* fault) {
  if (record.positions == FenPositions::editable) {
    placeFen(record);
    return true;
  }
  // Only the position itself can tell whether the side that has just moved stands in check: a
  // trial game is set up first, so that a refused record leaves this one as it was.
  {
    Game trial;
    trial.placeFen(record);
    if (trial.inCheck(trial.getKing(record.turn == 0 ? 1 : 0))) {
      return refuse(fault, "the side not to move is in check");
    }
  }
  placeFen(record);
  return true;
}

void Game::placeFen(const FenRecord& record) {
  releaseGame();
  // In the record's order, rank 8 first: of two kings of a colour, the one read last is the
  // king, as when edit mode places them.
  for (int y = 7; y >= 0; --y) {
    for (int x = 0; x < 8; ++x) {
      const char letter = record.squares[x][y];
      if (letter == 0) continue;
      const int color = letterColor(letter);
      Piece* const piece = adopt(newPiece(letter, color, this));
      const char white = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
      const bool* const rights = record.castling[color];
      const int* const files = record.rookFile[color];
      if (white == 'P') piece->hasMoved = y != (color == 0 ? 1 : 6);
      if (white == 'R') piece->hasMoved = !((x == files[0] && rights[0]) || (x == files[1] && rights[1]));
      // The rooks carry the rights: a king on its home square counts as unmoved, as in edit mode,
      // and so does a king of Chess960 that has a right, wherever it stands on its first rank.
      if (white == 'K') {
        piece->hasMoved = !(y == (color == 0 ? 0 : 7) && (x == 4 || rights[0] || rights[1]));
        setKing(color, piece);
      }
      board->placePiece(piece, x, y);
    }
  }
  startHistory(record.turn);
  if (record.enPassantFile >= 0) {
    const int y = record.turn == 0 ? 4 : 3;
    enpasantable = board->getPiece(record.enPassantFile, y);
    // Recorded in the root, so that taking the first move back makes the pawn takeable again.
    const int square = record.enPassantFile * 10 + y;
    addChange({enpasantable, square, square, false, false, true});
  }
}

void Game::clear() {
  bool changed = false;
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) {
      Piece* piece = board->getPiece(x, y);
      if (piece == nullptr) continue;
      addChange({piece, x * 10 + y, x * 10 + y, true, false, false});
      board->clearSpace(x, y);
      changed = true;
    }
  }
  if (changed) forgetContinuations();
}

void Game::setKing(int color, Piece* k) {
  // The king of a side is part of what the current node knows of its position.
  if (moveTree->current != nullptr) moveTree->current->forgetPosition();
  if (color == 0) {
    whiteKing = k;
  } else {
    blackKing = k;
  }
}

// ---- Move entry ---------------------------------------------------------------------------

bool Game::move(std::string_view str) {
  // A recorded node's text has at most five characters, so a longer one matches none.
  if (str.size() > 5) return false;
  const MoveText text(str);
  Move* const recorded = recordedContinuation(text, moveTree->current->choices.size());
  return recorded != nullptr ? move(recorded) : moveAnew(str, text);
}

Move* Game::recordedContinuation(const MoveText& text, std::size_t among) const {
  // The block is found once, not at every step: perft asks this for every move it makes.
  Move* const node = moveTree->current;
  const std::uint64_t filter = node->continuationTexts;
  // Continuations never labelled keep the text "NULL", which no filter needs to know.
  if ((filter & text.filterBit()) == 0 && filter != 0 && !(text == MoveText{})) return nullptr;
  Move* const* const choices = node->choices.data();
  for (std::size_t i = 0; i < among; ++i) {
    if (choices[i]->id == text) return choices[i];
  }
  if (filter == 0) {
    // A lookup that found nothing has visited the continuations, which now lie in the cache:
    // the filter is built from them for the lookups to come, as perft makes them.
    for (const Move* choice : node->choices) node->continuationTexts |= choice->id.filterBit();
  }
  return nullptr;
}

bool Game::moveAnew(std::string_view str, const MoveText& text) {
  if (str.size() < 4 || str.size() > 5) return false;
  // What move(from, to) does once both squares are read: the piece on the first is asked. The
  // squares are taken apart as file and rank from the letters, not from their indexes.
  if (Board::squareIndex(str[0], str[1]) < 0 || Board::squareIndex(str[2], str[3]) < 0) return false;
  const int toX = str[2] - 'a';
  const int toY = str[3] - '1';
  Piece* const mover = board->getPiece(str[0] - 'a', str[1] - '1');
  if (mover == nullptr) return false;
  // Promotion looks at both last ranks; a pawn that stops short of them can only find one that
  // already stood there before the move.
  const bool pawnMove = mover->isPawn();
  const bool pawnsOnLastRanks = pawnMove && pawnOnLastRanksHere();
  if (!mover->move(toX, toY)) return false;
  if (pawnMove && (mover->getY() == 0 || mover->getY() == 7 || pawnsOnLastRanks)) {
    board->promotePawn(str.size() == 5 ? str[4] : 'e', mover);
  }
  moveTree->current->label(text);
  return true;
}

bool Game::playCandidate(const MoveCode& code, bool pawnsOnLastRanks) {
  Piece* const mover = board->pieces[code.fromX][code.fromY];
  if (!mover->play(code.toX, code.toY)) return false;
  if (mover->isPawn() && (code.toY == 0 || code.toY == 7 || pawnsOnLastRanks)) {
    board->promotePawn(code.promotion != 0 ? code.promotion : 'e', mover);
  }
  moveTree->current->id = textOf(code);
  return true;
}

bool Game::move(int from, int to) {
  auto isSquare = [](int index) { return index >= -9 && index <= 79 && index % 10 >= 0 && index % 10 <= 7; };
  if (!isSquare(from) || !isSquare(to)) return false;
  Piece* piece = board->getPiece(from / 10, from % 10);
  if (piece == nullptr) return false;
  return piece->move(to / 10, to % 10);
}

// ---- Game end -----------------------------------------------------------------------------

bool Game::inMate(Piece* matey) {
  // The pieces of the colour in board order, as Board::getPieces lists them, taken from the grid
  // as the search reaches them: every trial leaves the grid as it found it, and the search
  // usually ends at the first piece that can move.
  const int color = matey->getColor();
  MoveCodes moves;
  for (const auto& file : board->pieces) {
    for (Piece* piece : file) {
      if (piece == nullptr || piece->getColor() != color) continue;
      moves.clear();
      piece->listMoves(moves);
      for (const MoveCode& code : moves) {
        if (!piece->causesCheck(code.toX, code.toY)) return false;
      }
    }
  }
  return true;
}

bool Game::inCheckmate(Piece* matey) { return inCheck(matey) && inMate(matey); }

bool Game::inStalemate(Piece* matey) { return !inCheck(matey) && inMateUnattacked(matey); }

bool Game::sideToMoveHasNoMove() {
  Piece* const king = getKing(getTurn());
  return sideToMoveChecked(king) ? inMate(king) : inMateUnattacked(king);
}

bool Game::inMateUnattacked(Piece* matey) {
  // The king is not attacked, so each trial of the search needs only inCheckThrough.
  Piece* const before = unattackedKing;
  if (getKing(matey->getColor()) == matey && standsOnItsSquare(matey)) unattackedKing = matey;
  const bool mate = inMate(matey);
  unattackedKing = before;
  return mate;
}

bool Game::causesCheck(Piece* piece, int mov) {
  const int from = mov / 100;
  const int to = mov % 100;
  if (!onBoard(from) || !onBoard(to)) return false;
  Piece* const atTarget = board->getPiece(to / 10, to % 10);
  Piece* const mover = board->getPiece(from / 10, from % 10);
  if (mover == nullptr) return false;
  mover->setLocation(to / 10, to % 10);
  board->pieces[to / 10][to % 10] = mover;
  board->clearSpace(from / 10, from % 10);
  const bool check = inCheck(piece);
  mover->setLocation(from / 10, from % 10);
  board->pieces[from / 10][from % 10] = mover;
  board->pieces[to / 10][to % 10] = atTarget;
  return check;
}

bool Game::endGame() {
  // inCheckmate for each king and inStalemate for the side to move, each king's check test made
  // once: none of the searches changes the position.
  Piece* const kings[2] = {getKing(0), getKing(1)};
  const int turn = getTurn();
  const bool checked[2] = {turn == 0 ? sideToMoveChecked(kings[0]) : inCheck(kings[0]),
                           turn == 1 ? sideToMoveChecked(kings[1]) : inCheck(kings[1])};
  GameResult result{};
  if (checked[1] && inMate(kings[1])) {
    result = GameResult::whiteMates;
  } else if (checked[0] && inMate(kings[0])) {
    result = GameResult::blackMates;
  } else if (!checked[turn] && inMateUnattacked(kings[turn])) {
    result = GameResult::stalemate;
  } else {
    return false;
  }
  if (announceResult) announceResult(result);
  return true;
}

// ---- Position editing ---------------------------------------------------------------------

bool Game::modSquare(std::string mod, int color) {
  if (mod.size() != 3) return false;
  const int square = Board::toInts(mod.substr(1, 2));
  if (square < 0) return false;
  const int x = square / 10;
  const int y = square % 10;

  std::unique_ptr<Piece> created = newPiece(mod[0], color, this);
  bool moved = false;
  switch (mod[0]) {
    case 'P':
    case 'p':
      moved = y != (color == 0 ? 1 : 6);
      break;
    case 'R':
    case 'r':
      moved = !((x == 0 || x == 7) && y == (color == 0 ? 0 : 7));
      break;
    case 'K':
    case 'k':
      moved = !(x == 4 && y == (color == 0 ? 0 : 7));
      break;
    default:
      break;
  }
  Piece* const placed = created ? adopt(std::move(created)) : nullptr;
  if (placed != nullptr) placed->hasMoved = moved;

  Move* const node = moveTree->current;
  if (placed != nullptr && (mod[0] == 'K' || mod[0] == 'k')) {
    // The king role belongs to the node's history: taking the edit back hands it back.
    const int role = color == 0 ? 0 : 1;
    KingRoles& roles = node->ownKingRoles();
    if (roles.before[role] == nullptr) roles.before[role] = getKing(color);
    roles.after[role] = placed;
    setKing(color, placed);
  }

  bool changed = false;
  if (Piece* old = board->getPiece(x, y); old != nullptr) {
    addChange({old, square, square, true, false, false});
    changed = true;
  }
  if (placed != nullptr) {
    placed->setLocation(x, y);
    board->pieces[x][y] = placed;
    addChange({placed, -11, square, false, false, false});
    changed = true;
  } else {
    board->clearSpace(x, y);
  }
  if (changed) forgetContinuations();
  return true;
}

void Game::forgetContinuations() {
  Move* const node = moveTree->current;
  // `actual` never lies below the edited node in play; should it, it falls back to the node.
  for (Move* walk = moveTree->actual; walk != nullptr && walk->turn > node->turn; walk = walk->parent) {
    if (walk->parent == node) moveTree->actual = node;
  }
  node->releaseChoices();
}

// ---- Check --------------------------------------------------------------------------------

bool Game::inCheck(Piece* checkie) {
  const int other = checkie->getColor() == 0 ? 1 : 0;
  const int x = checkie->getX();
  const int y = checkie->getY();
  auto attacks = [&](Piece* attacker) {
    return attacker != nullptr && attacker->getColor() == other &&
           mayReach(attacker->shortLetter(), attacker->getX(), attacker->getY(), x, y) && attacker->isLeagal(x, y);
  };
  if (!Piece::onBoard(x, y)) {
    for (const auto& file : board->pieces) {
      for (Piece* attacker : file) {
        if (attacks(attacker)) return true;
      }
    }
    return false;
  }
  // Every piece whose rule can take it to (x, y) stands on a square that the grid shows from
  // there: the first piece along each of the eight lines (a slider with a free path, a king or
  // a pawn next to it), a knight's jump away, or a pawn's double step away. Asking only those,
  // with each piece's own isLeagal, gives the answer that asking every piece of the other
  // colour gives, without visiting the whole board for every trial move.
  if (board->pieces[x][y] == checkie) {
    // The usual case, the piece on its own square: each kind's rule is known from its letter,
    // and a pawn's steps straight ahead, which need an empty target, cannot reach it.
    const SquareReach& reach = squareReach[static_cast<std::size_t>(x * 8 + y)];
    for (int i = 0; i < 8; ++i) {
      const std::uint8_t* const squares = reach.line[i];
      for (int k = 0; k < reach.lineLength[i]; ++k) {
        const Piece* const attacker = board->pieces[squares[k] >> 3][squares[k] & 7];
        if (attacker == nullptr) continue;
        if (attacker->getColor() == other &&
            attacksAlong(attacker->shortLetter(), checkLines[i][0], checkLines[i][1], k + 1)) {
          return true;
        }
        break;
      }
    }
    const char knight = other == 0 ? 'N' : 'n';
    for (int k = 0; k < reach.jumpCount; ++k) {
      const Piece* const attacker = board->pieces[reach.jump[k] >> 3][reach.jump[k] & 7];
      if (attacker != nullptr && attacker->shortLetter() == knight) return true;
    }
    return false;
  }
  for (const auto& line : checkLines) {
    if (attacks(board->firstAlong(x, y, line[0], line[1]))) return true;
  }
  for (const auto& jump : knightJumps) {
    if (Piece::onBoard(x + jump[0], y + jump[1]) && attacks(board->pieces[x + jump[0]][y + jump[1]])) return true;
  }
  for (int ty : {y - 2, y + 2}) {
    if (Piece::onBoard(x, ty) && attacks(board->pieces[x][ty])) return true;
  }
  return false;
}

bool Game::sideToMoveChecked(Piece* king) {
  Move* const node = moveTree->current;
  if (king != getKing(getTurn())) return inCheck(king);
  if (!node->knows(Move::Known::check)) node->learn(Move::Known::check, inCheck(king), Move::Known::attacked);
  return node->knows(Move::Known::attacked);
}

bool Game::pawnOnLastRanksHere() {
  Move* const node = moveTree->current;
  if (!node->knows(Move::Known::lastRanks)) {
    node->learn(Move::Known::lastRanks, board->pawnOnLastRanks(), Move::Known::pawnOnLastRanks);
  }
  return node->knows(Move::Known::pawnOnLastRanks);
}

bool Game::inCheckThroughLine(Piece* king, int x, int y) {
  const int kx = king->getX();
  const int ky = king->getY();
  const int dx = x - kx;
  const int dy = y - ky;
  if (!Piece::onBoard(kx, ky) || (dx == 0 && dy == 0)) return inCheck(king);
  if (Piece::onBoard(x, y) && board->pieces[kx][ky] == king) {
    // Off every line through the king, the square shields nothing.
    const int line = lineBetween[static_cast<std::size_t>(kx * 8 + ky)][static_cast<std::size_t>(x * 8 + y)];
    if (line < 0) return false;
    const SquareReach& reach = squareReach[static_cast<std::size_t>(kx * 8 + ky)];
    for (int k = 0; k < reach.lineLength[line]; ++k) {
      const Piece* const first = board->pieces[reach.line[line][k] >> 3][reach.line[line][k] & 7];
      if (first == nullptr) continue;
      return first->getColor() != king->getColor() &&
             attacksAlong(first->shortLetter(), checkLines[line][0], checkLines[line][1], k + 1);
    }
    return false;
  }
  if (dx != 0 && dy != 0 && dx != dy && dx != -dy) return false;
  const int stepX = dx > 0 ? 1 : (dx < 0 ? -1 : 0);
  const int stepY = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
  Piece* const first = board->firstAlong(kx, ky, stepX, stepY);
  return first != nullptr && first->getColor() != king->getColor() &&
         mayReach(first->shortLetter(), first->getX(), first->getY(), kx, ky) && first->isLeagal(kx, ky);
}

// ---- History ------------------------------------------------------------------------------

void Game::addTurn() {
  Move* node = new Move(moveTree->current);
  moveTree->current->choices.push_back(node);
  // move(Move*) on a child of the current node is moveForward, which for a node without records
  // comes to this.
  moveTree->current = node;
  enpasantable = nullptr;
}

void Game::revert(const change_t& change) {
  Piece* const piece = change.moded;
  const int from = squareOf(change.oldLoc);
  if (change.oldLoc != change.newLoc) {
    if (from >= 0) {
      board->pieces[from >> 3][from & 7] = piece;
      piece->setLocation(from >> 3, from & 7);
    }
    if (const int to = squareOf(change.newLoc); to >= 0 && board->pieces[to >> 3][to & 7] == piece) {
      board->pieces[to >> 3][to & 7] = nullptr;
    }
  }
  if (change.captured && from >= 0) board->pieces[from >> 3][from & 7] = piece;
  if (change.firstMove) piece->hasMoved = false;
}

void Game::reapply(const change_t& change) {
  Piece* const piece = change.moded;
  const int to = squareOf(change.newLoc);
  if (change.oldLoc != change.newLoc) {
    if (to >= 0) {
      board->pieces[to >> 3][to & 7] = piece;
      piece->setLocation(to >> 3, to & 7);
    }
    if (const int from = squareOf(change.oldLoc); from >= 0 && board->pieces[from >> 3][from & 7] == piece) {
      board->pieces[from >> 3][from & 7] = nullptr;
    }
  }
  if (change.captured && to >= 0 && board->pieces[to >> 3][to & 7] == piece) board->pieces[to >> 3][to & 7] = nullptr;
  if (change.firstMove) piece->hasMoved = true;
  if (change.ep) enpasantable = piece;
}

bool Game::moveBack() {
  Move* const node = moveTree->current;
  if (node->parent == nullptr) return false;
  takeBack(recordedEnPassant(*node->parent));
  return true;
}

Piece* Game::recordedEnPassant(const Move& node) {
  Piece* pawn = nullptr;
  for (const change_t& change : node.changes) {
    if (change.ep) pawn = change.moded;
  }
  return pawn;
}

inline void Game::takeBack(Piece* parentsEnPassant) {
  Move* const node = moveTree->current;
  // Last to first: edits recorded after a move must be undone before the move itself.
  for (auto change = node->changes.rbegin(); change != node->changes.rend(); ++change) revert(*change);
  if (const KingRoles* roles = node->kingRoles(); roles != nullptr) {
    for (int color : {0, 1}) {
      if (roles->before[color] != nullptr) setKing(color, roles->before[color]);
    }
  }
  enpasantable = parentsEnPassant;
  moveTree->current = node->parent;
}

bool Game::moveBack(int steps) {
  for (int i = 0; i < steps; ++i) {
    if (!moveBack()) return false;
  }
  return true;
}

bool Game::moveForward(Move* mov) {
  if (mov == nullptr || mov->parent != moveTree->current) return false;
  moveTree->current = mov;
  enpasantable = nullptr;
  for (const change_t& change : mov->changes) reapply(change);
  if (const KingRoles* roles = mov->kingRoles(); roles != nullptr) {
    for (int color : {0, 1}) {
      if (roles->after[color] != nullptr) setKing(color, roles->after[color]);
    }
  }
  return true;
}

bool Game::moveForward() {
  const auto& choices = moveTree->current->choices;
  return choices.size() == 1 && moveForward(choices.front());
}

bool Game::moveForward(int steps) {
  for (int i = 0; i < steps; ++i) {
    if (!moveForward()) return false;
  }
  return true;
}

bool Game::move(Move* mov) {
  if (mov == moveTree->current) return true;
  if (mov->parent == moveTree->current) return moveForward(mov);
  while (moveTree->current->turn > mov->turn) moveBack();
  std::vector<Move*> path;
  while (mov->turn > moveTree->current->turn) {
    path.push_back(mov);
    mov = mov->parent;
  }
  while (mov->parent != moveTree->current->parent) {
    if (moveTree->current->parent == nullptr) return false;
    moveBack();
    path.push_back(mov);
    mov = mov->parent;
  }
  if (mov != moveTree->current) {
    if (moveTree->current->parent == nullptr) return false;
    moveBack();
    if (!moveForward(mov)) return false;
  }
  while (!path.empty()) {
    Move* next = path.back();
    path.pop_back();
    if (!moveForward(next)) return false;
  }
  return true;
}

void Game::moveRoot() {
  while (moveBack()) {
  }
}

bool Game::goActualLayout() { return move(moveTree->actual); }

void Game::commitMove() { moveTree->actual = moveTree->current; }

// ---- Move choice --------------------------------------------------------------------------

std::string Game::chooseMove(MovePicker* picker) {
  if (playAs != getTurn()) return noMove;
  // The pieces in the order of Board::getPieces, each listing its candidates on one list.
  MoveCodes candidates;
  for (const auto& file : board->pieces) {
    for (Piece* piece : file) {
      if (piece != nullptr && piece->getColor() == playAs) piece->listMoves(candidates);
    }
  }
  candidatesTried = candidates.size();
  // The candidates are distinct texts, so a node that one of them records here cannot be the
  // recorded continuation of a later one: only the continuations recorded before this call
  // need to be looked through, as move(std::string_view) would.
  Move* const node = moveTree->current;
  const std::size_t recorded = node->choices.size();
  if (recorded == 0) node->choices.reserve(candidates.size());
  std::array<std::uint16_t, MoveCodes::capacity> legal;  // indexes of the legal candidates
  std::size_t legalCount = 0;
  Piece* const king = getKing(playAs);
  unattackedKing = standsOnItsSquare(king) && !sideToMoveChecked(king) ? king : nullptr;
  // No trial that starts from here puts a pawn on a last rank that it does not move there.
  const bool pawnsOnLastRanks = pawnOnLastRanksHere();
  // Every trial is taken back to this node, whose records name the same en-passant pawn each time.
  Piece* const enPassantHere = recordedEnPassant(*node);
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    Move* const replay = recorded == 0 ? nullptr : recordedContinuation(textOf(candidates[i]), recorded);
    if (replay != nullptr ? move(replay) : playCandidate(candidates[i], pawnsOnLastRanks)) {
      legal[legalCount++] = static_cast<std::uint16_t>(i);
      takeBack(enPassantHere);
    }
  }
  // The block was reserved for every candidate; the tree keeps only the legal ones.
  if (recorded == 0) node->choices.shrink_to_fit();
  // The candidates were labelled without the filter, which is built again when it is needed.
  node->continuationTexts = 0;
  unattackedKing = nullptr;
  if (legalCount == 0) return noMove;
  if (picker != nullptr) return candidates[legal[picker->pick(legalCount) % legalCount]].text();
  const auto seconds = static_cast<std::uint32_t>(clock());
  return candidates[legal[seconds % legalCount]].text();
}

double Game::evaluateBoard() {
  const PositionBalance terms = balance();
  return terms.material + terms.mobility;
}

PositionBalance Game::balance() {
  // White's pieces and black's, in any order: the sums of whole numbers are the same.
  PositionBalance terms;
  for (const auto& file : board->pieces) {
    for (Piece* piece : file) {
      if (piece == nullptr) continue;
      const int sign = piece->getColor() == 0 ? 1 : -1;
      terms.material += sign * piece->getValue();
      terms.mobility += sign * static_cast<int>(piece->countMoves());
    }
  }
  return terms;
}
