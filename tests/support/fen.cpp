#include "fen.h"

#include <cctype>
#include <sstream>

#include "board.h"
#include "game.h"
#include "piece.h"

namespace tarnwick::test {

namespace {
std::string squareText(int x, int y) {
  if (!Piece::onBoard(x, y)) return "off";
  return {static_cast<char>('a' + x), static_cast<char>('1' + y)};
}

bool standsUnmoved(const Board& board, int x, int y, const char* name) {
  Piece* piece = board.getPiece(x, y);
  return piece != nullptr && !piece->hasMoved && piece->toShortString() == name;
}

// The castling rights that the placement gives: an unmoved king with an unmoved rook in the corner.
std::string castlingRights(const Board& board) {
  std::string rights;
  if (standsUnmoved(board, 4, 0, "K") && standsUnmoved(board, 7, 0, "R")) rights += 'K';
  if (standsUnmoved(board, 4, 0, "K") && standsUnmoved(board, 0, 0, "R")) rights += 'Q';
  if (standsUnmoved(board, 4, 7, "k") && standsUnmoved(board, 7, 7, "r")) rights += 'k';
  if (standsUnmoved(board, 4, 7, "k") && standsUnmoved(board, 0, 7, "r")) rights += 'q';
  return rights.empty() ? "-" : rights;
}

bool onItsSquare(const Game& game, Piece* piece) {
  return piece != nullptr && game.getBoard()->getPiece(piece->getX(), piece->getY()) == piece;
}

std::string joined(const std::vector<std::string>& line) {
  if (line.empty()) return "the start";
  std::string text;
  for (const std::string& move : line) text += (text.empty() ? "" : " ") + move;
  return text;
}

class PerftWalk {
 public:
  explicit PerftWalk(Game& g) : game(g) {}

  std::uint64_t count(int depth) {
    if (depth == 0) return 1;
    const Snapshot before = takeSnapshot(game);
    PieceList pieces;
    game.getBoard()->getPieces(game.getTurn(), pieces);
    MoveList moves;
    for (Piece* piece : pieces) piece->getMoves(moves);
    if (takeSnapshot(game) != before) fault("listing the moves changed the position");
    std::uint64_t nodes = 0;
    for (const std::string& text : moves) {
      line.push_back(text);
      if (game.move(text)) {
        nodes += count(depth - 1);
        game.moveBack();
        if (takeSnapshot(game) != before) fault("taking back " + text + " did not restore the position");
      } else if (takeSnapshot(game) != before) {
        fault("the refused move " + text + " changed the position");
      }
      line.pop_back();
    }
    return nodes;
  }

  PerftResult result;

 private:
  void fault(const std::string& what) {
    if (result.restoreFaults++ == 0) result.firstFault = what + ", in the line " + joined(line);
  }

  Game& game;
  std::vector<std::string> line;
};
}  // namespace

::testing::AssertionResult setUpFen(Game& game, std::string_view fen) {
  std::istringstream fields{std::string(fen)};
  std::string placement;
  std::string side = "w";
  std::string castling;
  std::string enPassant = "-";
  fields >> placement >> side >> castling >> enPassant;
  if (side != "w") return ::testing::AssertionFailure() << "only white to move can be set up: " << fen;
  if (enPassant != "-") return ::testing::AssertionFailure() << "no en-passant square can be set up: " << fen;

  game.resetGame();
  game.clear();
  int x = 0;
  int y = 7;
  for (char c : placement) {
    if (c == '/') {
      if (x != 8) return ::testing::AssertionFailure() << "rank " << y + 1 << " does not hold 8 squares: " << fen;
      x = 0;
      --y;
    } else if (c >= '1' && c <= '8') {
      x += c - '0';
    } else if (x < 8 && y >= 0 && std::string_view("PNBRQKpnbrqk").find(c) != std::string_view::npos) {
      const int color = std::isupper(static_cast<unsigned char>(c)) ? 0 : 1;
      const std::string line{static_cast<char>(std::toupper(static_cast<unsigned char>(c))), static_cast<char>('a' + x),
                             static_cast<char>('1' + y)};
      if (!game.modSquare(line, color)) return ::testing::AssertionFailure() << "modSquare refused " << line;
      ++x;
    } else {
      return ::testing::AssertionFailure() << "unreadable placement '" << c << "': " << fen;
    }
  }
  if (x != 8 || y != 0) return ::testing::AssertionFailure() << "the placement does not cover 64 squares: " << fen;
  if (!onItsSquare(game, game.getKing(0)) || !onItsSquare(game, game.getKing(1))) {
    return ::testing::AssertionFailure() << "each side needs a king: " << fen;
  }
  const std::string rights = castlingRights(*game.getBoard());
  if (!castling.empty() && castling != rights) {
    return ::testing::AssertionFailure() << "the placement gives castling " << rights << ", the record says "
                                         << castling << ": " << fen;
  }
  return ::testing::AssertionSuccess();
}

Snapshot takeSnapshot(const Game& game) {
  Snapshot snapshot;
  const Board& board = *game.getBoard();
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) {
      Piece* piece = board.getPiece(x, y);
      if (piece != nullptr) snapshot.squares[x * 8 + y] = {piece, piece->getX(), piece->getY(), piece->hasMoved};
    }
  }
  snapshot.enpasantable = game.enpasantable;
  snapshot.kings = {game.getKing(0), game.getKing(1)};
  snapshot.current = game.moveTree->current;
  return snapshot;
}

std::ostream& operator<<(std::ostream& out, const Snapshot& snapshot) {
  auto name = [](Piece* piece) -> std::string {
    if (piece == nullptr) return "none";
    std::ostringstream text;
    text << piece->toShortString() << "@" << static_cast<const void*>(piece);
    return text.str();
  };
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) {
      const SquareState& square = snapshot.squares[x * 8 + y];
      if (square.piece == nullptr) continue;
      out << squareText(x, y) << "=" << name(square.piece) << "(at " << squareText(square.x, square.y)
          << (square.hasMoved ? ", moved" : "") << ") ";
    }
  }
  return out << "en passant " << name(snapshot.enpasantable) << ", kings " << name(snapshot.kings[0]) << " "
             << name(snapshot.kings[1]) << ", node " << static_cast<const void*>(snapshot.current);
}

std::vector<std::string> legalMoves(Game& game) {
  PieceList pieces;
  game.getBoard()->getPieces(game.getTurn(), pieces);
  MoveList candidates;
  for (Piece* piece : pieces) piece->getMoves(candidates);
  std::vector<std::string> legal;
  for (const std::string& text : candidates) {
    if (game.move(text)) {
      legal.push_back(text);
      game.moveBack();
    }
  }
  return legal;
}

PerftResult perft(Game& game, int depth) {
  PerftWalk walk(game);
  walk.result.nodes = walk.count(depth);
  return walk.result;
}

Divide divide(Game& game, int depth) {
  Divide counts;
  for (const std::string& text : legalMoves(game)) {
    PerftWalk walk(game);
    game.move(text);
    counts.emplace_back(text, walk.count(depth - 1));
    game.moveBack();
  }
  return counts;
}

std::string formatDivide(const Divide& counts) {
  std::string text;
  std::uint64_t total = 0;
  for (const auto& [move, nodes] : counts) {
    text += move + ": " + std::to_string(nodes) + "\n";
    total += nodes;
  }
  return text + "\nNodes searched: " + std::to_string(total) + "\n";
}

}  // namespace tarnwick::test
