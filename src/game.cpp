#include "game.h"

#include <chrono>

#include "frontEnd.h"

namespace {
std::int64_t calendarSeconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

bool isPawn(Piece* piece) {
  if (piece == nullptr) return false;
  const std::string name = piece->toShortString();
  return !name.empty() && (name[0] == 'P' || name[0] == 'p');
}

bool onBoard(int loc) { return Piece::onBoard(loc / 10, loc % 10); }
}  // namespace

Game::Game() : board(new Board(this)), moveTree(new MoveTree(this)), clock(calendarSeconds) { resetGame(); }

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
  enpasantable = nullptr;
  playAs = 1;
  delete moveTree->root;
  moveTree->root = moveTree->current = moveTree->actual = nullptr;
  // Nothing names the old pieces once the old tree is gone.
  board->clearBoard();
  ownedPieces.clear();
  setupBoard();
  moveTree->root = new Move();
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

int Game::getTurn() const { return static_cast<int>(moveTree->current->turn % 2); }

void Game::setKing(int color, Piece* k) {
  if (color == 0) {
    whiteKing = k;
  } else {
    blackKing = k;
  }
}

// ---- Move entry ---------------------------------------------------------------------------

bool Game::move(std::string str) {
  for (Move* choice : moveTree->current->choices) {
    if (choice->id == str) return move(choice);
  }
  if (str.size() < 4 || str.size() > 5) return false;
  const int from = Board::toInts(str.substr(0, 2));
  const int to = Board::toInts(str.substr(2, 2));
  Piece* const mover = from >= 0 ? board->getPiece(from / 10, from % 10) : nullptr;
  if (!move(from, to)) return false;
  if (isPawn(mover)) board->promotePawn(str.size() == 5 ? str[4] : 'e', mover);
  moveTree->current->id = MoveText(str);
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
  PieceList pieces;
  board->getPieces(matey->getColor(), pieces);
  MoveList moves;
  for (Piece* piece : pieces) {
    moves.clear();
    piece->getMoves(moves);
    for (const std::string& text : moves) {
      const int code = Board::toInts(text);
      const int target = code % 100;
      if (!piece->causesCheck(target / 10, target % 10)) return false;
    }
  }
  return true;
}

bool Game::inCheckmate(Piece* matey) { return inCheck(matey) && inMate(matey); }

bool Game::inStalemate(Piece* matey) { return !inCheck(matey) && inMate(matey); }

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
  const char* result = nullptr;
  if (inCheckmate(getKing(1))) {
    result = "1-0 {White mates}";
  } else if (inCheckmate(getKing(0))) {
    result = "0-1 {Black mates}";
  } else if (inStalemate(getKing(getTurn()))) {
    result = "1/2-1/2 {Stalemate}";
  }
  if (result == nullptr) return false;
  handleOutput(result);
  handleInput("force");
  return true;
}

// ---- Position editing ---------------------------------------------------------------------

bool Game::modSquare(std::string mod, int color) {
  if (mod.size() != 3) return false;
  const int square = Board::toInts(mod.substr(1, 2));
  if (square < 0) return false;
  const int x = square / 10;
  const int y = square % 10;

  std::unique_ptr<Piece> created;
  bool moved = false;
  switch (mod[0]) {
    case 'P':
    case 'p':
      created = std::make_unique<Pawn>(color, this);
      moved = y != (color == 0 ? 1 : 6);
      break;
    case 'N':
    case 'n':
      created = std::make_unique<Knight>(color, this);
      break;
    case 'B':
    case 'b':
      created = std::make_unique<Bishop>(color, this);
      break;
    case 'R':
    case 'r':
      created = std::make_unique<Rook>(color, this);
      moved = !((x == 0 || x == 7) && y == (color == 0 ? 0 : 7));
      break;
    case 'Q':
    case 'q':
      created = std::make_unique<Queen>(color, this);
      break;
    case 'K':
    case 'k':
      created = std::make_unique<King>(color, this);
      moved = !(x == 4 && y == (color == 0 ? 0 : 7));
      break;
    default:
      break;
  }
  Piece* const newPiece = created ? adopt(std::move(created)) : nullptr;
  if (newPiece != nullptr) newPiece->hasMoved = moved;

  Move* const node = moveTree->current;
  if (newPiece != nullptr && (mod[0] == 'K' || mod[0] == 'k')) {
    // The king role belongs to the node's history: taking the edit back hands it back.
    const int role = color == 0 ? 0 : 1;
    if (node->kingRoles == nullptr) node->kingRoles = new KingRoles();
    if (node->kingRoles->before[role] == nullptr) node->kingRoles->before[role] = getKing(color);
    node->kingRoles->after[role] = newPiece;
    setKing(color, newPiece);
  }

  bool changed = false;
  if (Piece* old = board->getPiece(x, y); old != nullptr) {
    addChange({old, square, square, true, false, false});
    changed = true;
  }
  if (newPiece != nullptr) {
    newPiece->setLocation(x, y);
    board->pieces[x][y] = newPiece;
    addChange({newPiece, -11, square, false, false, false});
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
  PieceList watchOut;
  board->getPieces(checkie->getColor() == 0 ? 1 : 0, watchOut);
  const int x = checkie->getX();
  const int y = checkie->getY();
  for (Piece* attacker : watchOut) {
    if (attacker->isLeagal(x, y)) return true;
  }
  return false;
}

// ---- History ------------------------------------------------------------------------------

void Game::addTurn() {
  Move* node = new Move(moveTree->current);
  moveTree->current->choices.push_back(node);
  move(node);
}

void Game::addChange(change_t change) { moveTree->current->changes.push_back(change); }

void Game::revert(const change_t& change) {
  Piece* const piece = change.moded;
  if (change.oldLoc != change.newLoc) {
    if (onBoard(change.oldLoc)) {
      board->pieces[change.oldLoc / 10][change.oldLoc % 10] = piece;
      piece->setLocation(change.oldLoc / 10, change.oldLoc % 10);
    }
    if (onBoard(change.newLoc) && board->getPiece(change.newLoc / 10, change.newLoc % 10) == piece) {
      board->clearSpace(change.newLoc / 10, change.newLoc % 10);
    }
  }
  if (change.captured && onBoard(change.oldLoc)) board->pieces[change.oldLoc / 10][change.oldLoc % 10] = piece;
  if (change.firstMove) piece->hasMoved = false;
}

void Game::reapply(const change_t& change) {
  Piece* const piece = change.moded;
  if (change.oldLoc != change.newLoc) {
    if (onBoard(change.newLoc)) {
      board->pieces[change.newLoc / 10][change.newLoc % 10] = piece;
      piece->setLocation(change.newLoc / 10, change.newLoc % 10);
    }
    if (onBoard(change.oldLoc) && board->getPiece(change.oldLoc / 10, change.oldLoc % 10) == piece) {
      board->clearSpace(change.oldLoc / 10, change.oldLoc % 10);
    }
  }
  if (change.captured && onBoard(change.newLoc) && board->getPiece(change.newLoc / 10, change.newLoc % 10) == piece) {
    board->clearSpace(change.newLoc / 10, change.newLoc % 10);
  }
  if (change.firstMove) piece->hasMoved = true;
  if (change.ep) enpasantable = piece;
}

bool Game::moveBack() {
  Move* const node = moveTree->current;
  if (node->parent == nullptr) return false;
  enpasantable = nullptr;
  // Last to first: edits recorded after a move must be undone before the move itself.
  for (auto change = node->changes.rbegin(); change != node->changes.rend(); ++change) revert(*change);
  if (node->kingRoles != nullptr) {
    for (int color : {0, 1}) {
      if (node->kingRoles->before[color] != nullptr) setKing(color, node->kingRoles->before[color]);
    }
  }
  for (const change_t& change : node->parent->changes) {
    if (change.ep) enpasantable = change.moded;
  }
  moveTree->current = node->parent;
  return true;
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
  if (mov->kingRoles != nullptr) {
    for (int color : {0, 1}) {
      if (mov->kingRoles->after[color] != nullptr) setKing(color, mov->kingRoles->after[color]);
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
    if (moveTree->current->turn == 0) return false;
    moveBack();
    path.push_back(mov);
    mov = mov->parent;
  }
  if (mov != moveTree->current) {
    if (moveTree->current->turn == 0) return false;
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

std::string Game::chooseMove() {
  if (playAs != getTurn()) return noMove;
  PieceList pieces;
  board->getPieces(playAs, pieces);
  MoveList candidates;
  for (Piece* piece : pieces) piece->getMoves(candidates);
  MoveList legal;
  for (const std::string& candidate : candidates) {
    if (move(candidate)) {
      legal.push_back(candidate);
      moveBack();
    }
  }
  if (legal.empty()) return noMove;
  const auto seconds = static_cast<std::uint32_t>(clock());
  return legal[seconds % legal.size()];
}

double Game::evaluateBoard() {
  PieceList pieces;
  board->getPieces(0, pieces);
  board->getPieces(1, pieces);
  double score = 0.0;
  MoveList moves;
  for (Piece* piece : pieces) {
    const int sign = piece->getColor() == 0 ? 1 : -1;
    moves.clear();
    piece->getMoves(moves);
    score += sign * (piece->getValue() + static_cast<int>(moves.size()));
  }
  return score;
}
