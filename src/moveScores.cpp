#include "moveScores.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "board.h"
#include "boardLines.h"
#include "piece.h"

namespace {
// The score of a PositionBalance in centipawns, from white's view.
long centipawnsOf(const PositionBalance& terms) {
  return 100L * terms.material + long{centipawnsPerCandidate} * terms.mobility;
}

int signOf(const Piece& piece) { return piece.getColor() == 0 ? 1 : -1; }

bool isSlider(char letter, bool straight) {
  const char upper = static_cast<char>(letter & ~0x20);  // piece letters are ASCII
  return upper == 'Q' || upper == (straight ? 'R' : 'B');
}

// A piece of the side to move that surely has a legal move when its king is not attacked: not
// the king, on no line through the king's square (so that it shields the king from nothing),
// and with a move by its kind's rule. A pawn counts only while no pawn may be taken en passant
// (`enPassant` null), which empties a second square.
bool surelyMoves(const Piece* enPassant, const Piece& piece, int kingX, int kingY, std::size_t moves) {
  const int dx = piece.getX() - kingX;
  const int dy = piece.getY() - kingY;
  return moves > 0 && dx != 0 && dy != 0 && dx != dy && dx != -dy && (!piece.isPawn() || enPassant == nullptr);
}

// Game::balance of the position on the board; `sure` tells whether the side to move surely has
// a legal move when its king is not attacked (surelyMoves).
PositionBalance countWhole(Game& game, bool& sure) {
  PositionBalance terms;
  sure = false;
  const int side = game.getTurn();
  const Piece* const king = game.getKing(side);
  for (const auto& file : game.getBoard()->pieces) {
    for (Piece* piece : file) {
      if (piece == nullptr) continue;
      const std::size_t moves = piece->countMoves();
      terms.material += signOf(*piece) * piece->getValue();
      terms.mobility += signOf(*piece) * static_cast<int>(moves);
      if (!sure && piece->getColor() == side) {
        sure = surelyMoves(game.enpasantable, *piece, king->getX(), king->getY(), moves);
      }
    }
  }
  return terms;
}

// Counts the position after each move from one position without counting every piece again. A
// piece's number of candidate moves depends only on the squares its rule looks at (a slider's
// line up to its first piece, a knight's jumps, a king's neighbours, a pawn's steps and
// captures) and, for a king, on castling, which looks at the whole board, and for a pawn on the
// pawn that may be taken en passant. A move changes only the squares its records name: the
// pieces on them, the pieces that looked at one of them before the move, the kings that may
// still castle and the pawns beside an en-passant pawn before or after the move are counted
// again; every other piece keeps its square and its count.
class MoveCounter {
 public:
  // Counts the position on the board, from which the moves are made.
  explicit MoveCounter(Game& counted) : game(counted), enPassantBefore(counted.enpasantable) {
    const Board& board = *game.getBoard();
    const Piece* const theirKing = game.getKing(1 - game.getTurn());
    for (int x = 0; x < 8; ++x) {
      for (int y = 0; y < 8; ++y) {
        Piece* const piece = board.pieces[x][y];
        grid[x * 8 + y] = piece;
        if (piece == nullptr) continue;
        const std::size_t moves = piece->countMoves();
        counts[x * 8 + y] = signOf(*piece) * static_cast<int>(moves);
        total.material += signOf(*piece) * piece->getValue();
        total.mobility += counts[x * 8 + y];
        watch(board, *piece);
        // The opponent's pieces that will surely move after any move that leaves them alone.
        if (piece->getColor() != game.getTurn() &&
            surelyMoves(nullptr, *piece, theirKing->getX(), theirKing->getY(), moves)) {
          (piece->isPawn() ? surePawns : sureMovers) |= bit(x, y);
        }
      }
    }
    // A king that may still castle, in standard chess or Chess960: unmoved on its first rank
    // with an unmoved rook there.
    for (int color : {0, 1}) {
      const Piece* const king = game.getKing(color);
      const int home = color == 0 ? 0 : 7;
      if (king->hasMoved || !Piece::onBoard(king->getX(), king->getY()) || king->getY() != home) continue;
      for (int x = 0; x < 8; ++x) {
        const Piece* const rook = board.pieces[x][home];
        if (rook != nullptr && !rook->hasMoved && rook->shortLetter() == (color == 0 ? 'R' : 'r')) {
          castlingKings |= bit(king->getX(), king->getY());
        }
      }
    }
  }

  // Game::balance of the position after `node`, a continuation of the counted position, which
  // the board shows now; `sure` as countWhole says it, and `checked` whether the move attacks
  // the king of the side now to move.
  [[nodiscard]] PositionBalance after(const Move& node, bool& sure, bool& checked) const {
    const Board& board = *game.getBoard();
    std::uint64_t changed = 0;
    for (const change_t& change : node.changes) {
      for (const int loc : {int{change.oldLoc}, int{change.newLoc}}) {
        if (loc >= 0 && loc <= 77 && loc % 10 <= 7) changed |= bit(loc / 10, loc % 10);
      }
    }
    std::uint64_t recount = changed | castlingKings;
    for (std::uint64_t squares = changed; squares != 0; squares &= squares - 1) {
      recount |= watchers[std::countr_zero(squares)];
    }
    for (const Piece* pawn : {enPassantBefore, static_cast<const Piece*>(game.enpasantable)}) {
      if (pawn == nullptr) continue;
      for (int x : {pawn->getX() - 1, pawn->getX() + 1}) {
        if (Piece::onBoard(x, pawn->getY())) recount |= bit(x, pawn->getY());
      }
    }
    // The side now to move is the opponent, whose king has not moved.
    const int side = game.getTurn();
    Piece* const king = game.getKing(side);
    const Piece* const enPassantAfter = game.enpasantable;
    sure = ((sureMovers | (enPassantAfter == nullptr ? surePawns : 0)) & ~recount) != 0;
    PositionBalance terms = total;
    for (std::uint64_t squares = recount; squares != 0; squares &= squares - 1) {
      const int square = std::countr_zero(squares);
      if (const Piece* const was = grid[square]; was != nullptr) {
        terms.mobility -= counts[square];
        terms.material -= signOf(*was) * was->getValue();
      }
      if (Piece* const is = board.pieces[square >> 3][square & 7]; is != nullptr) {
        const std::size_t moves = is->countMoves();
        terms.mobility += signOf(*is) * static_cast<int>(moves);
        terms.material += signOf(*is) * is->getValue();
        if (!sure && is->getColor() == side) sure = surelyMoves(enPassantAfter, *is, king->getX(), king->getY(), moves);
      }
    }
    // The king was not attacked before the move: an attack after it comes along a line through
    // a square the move changed, from the first piece on it, or from a knight that has moved.
    checked = false;
    for (std::uint64_t squares = changed; squares != 0 && !checked; squares &= squares - 1) {
      const int square = std::countr_zero(squares);
      const Piece* const piece = board.pieces[square >> 3][square & 7];
      const int dx = std::abs((square >> 3) - king->getX());
      const int dy = std::abs((square & 7) - king->getY());
      checked = game.inCheckThrough(king, square >> 3, square & 7) ||
                (piece != nullptr && piece->shortLetter() == (side == 0 ? 'n' : 'N') && dx * dy == 2);
    }
    return terms;
  }

 private:
  static constexpr std::uint64_t bit(int x, int y) { return std::uint64_t{1} << (x * 8 + y); }

  // Notes `piece` as a watcher of each square its rule looks at.
  void watch(const Board& board, const Piece& piece) {
    const int x = piece.getX();
    const int y = piece.getY();
    const std::uint64_t self = bit(x, y);
    auto look = [&](int tx, int ty) {
      if (Piece::onBoard(tx, ty)) watchers[tx * 8 + ty] |= self;
    };
    const char letter = piece.shortLetter();
    switch (letter) {
      case 'P':
      case 'p': {
        const int forward = letter == 'P' ? 1 : -1;
        for (int dx : {-1, 0, 1}) look(x + dx, y + forward);
        look(x, y + 2 * forward);
        return;
      }
      case 'N':
      case 'n':
        for (const auto& jump : knightJumps) look(x + jump[0], y + jump[1]);
        return;
      case 'K':
      case 'k':
        for (const auto& line : checkLines) look(x + line[0], y + line[1]);
        return;
      default: {
        // Along each of its lines up to the first piece, which it may take or which stops it.
        const SquareReach& reach = squareReach[static_cast<std::size_t>(x * 8 + y)];
        for (int i = 0; i < 8; ++i) {
          if (!isSlider(letter, checkLines[i][0] == 0 || checkLines[i][1] == 0)) continue;
          for (int k = 0; k < reach.lineLength[i]; ++k) {
            const int square = reach.line[i][k];
            watchers[square] |= self;
            if (board.pieces[square >> 3][square & 7] != nullptr) break;
          }
        }
      }
    }
  }

  Game& game;
  const Piece* const enPassantBefore;
  const Piece* grid[64] = {};
  int counts[64] = {};              // each piece's count, negative for black
  std::uint64_t watchers[64] = {};  // for each square, the squares of the pieces that look at it
  std::uint64_t castlingKings = 0;  // the squares of the kings that may still castle
  // The opponent's pieces that surely have a legal move (surelyMoves), pawns apart.
  std::uint64_t sureMovers = 0;
  std::uint64_t surePawns = 0;
  PositionBalance total;
};

// Can the king of the side to move, attacked, step out of the attack? It usually can, and then
// the other pieces' moves need no trial.
bool kingEscapes(Game& game) {
  Piece* const king = game.getKing(game.getTurn());
  MoveCodes moves;
  king->listMoves(moves);
  return std::any_of(moves.begin(), moves.end(),
                     [&](const MoveCode& code) { return !king->causesCheck(code.toX, code.toY); });
}

// The line of `move`, just played, from the balance of the position after it: a move after
// which the opponent has no legal move mates or scores 0. `sure` says that the opponent has a
// legal move unless its king is attacked (`checked`), so that only a check needs the search.
ScoredLine scored(Game& game, const MoveText& move, const PositionBalance& terms, bool sure, bool checked, int side) {
  ScoredLine line;
  line.move = move;
  // The opponent is to move: without a legal move it is mated or stalemated.
  if (checked ? !kingEscapes(game) && game.sideToMoveHasNoMove() : !sure && game.sideToMoveHasNoMove()) {
    line.mates = checked;
    line.stalemates = !checked;
  } else {
    const long white = centipawnsOf(terms);
    line.centipawns = side == 0 ? white : -white;
  }
  return line;
}

}  // namespace

ScoredLine scoreAfter(Game& game, const std::string& move, int side) {
  game.move(move);
  bool sure = false;
  const PositionBalance terms = countWhole(game, sure);
  const bool checked = game.sideToMoveChecked(game.getKing(game.getTurn()));
  ScoredLine line = scored(game, MoveText(move), terms, sure, checked, side);
  game.moveBack();
  return line;
}

std::vector<ScoredLine> scoreLegalMoves(Game& game, const std::vector<std::string>& allowed, std::size_t wanted,
                                        int side) {
  std::vector<ScoredLine> lines;
  lines.reserve(game.moveTree->current->choices.size());
  const MoveCounter counter(game);
  forEachLegalMove(game, [&](Move& node) {
    if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), node.id.view()) == allowed.end()) return;
    game.move(&node);
    bool sure = false;
    bool checked = false;
    const PositionBalance terms = counter.after(node, sure, checked);
    lines.push_back(scored(game, node.id, terms, sure, checked, side));
    lines.back().order = static_cast<std::uint16_t>(lines.size());
    game.moveBack();
  });
  // Best first: a mate before any count, then the higher count; equal scores in candidate order.
  const auto kept = std::min(lines.size(), wanted);
  std::partial_sort(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(kept), lines.end(),
                    [](const ScoredLine& a, const ScoredLine& b) {
                      if (a.mates != b.mates) return a.mates;
                      if (a.centipawns != b.centipawns) return a.centipawns > b.centipawns;
                      return a.order < b.order;
                    });
  lines.resize(kept);
  return lines;
}
