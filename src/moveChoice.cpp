#include "moveChoice.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <chrono>
#include <cstdint>

#include "board.h"
#include "game.h"
#include "lineReader.h"
#include "piece.h"

MoveChoice moveChoice;

// A line is read once, when the command line gives it, never on the reply step: its reading is
// compiled for size (clang's -Oz; GCC optimises a cold function for size already), which keeps
// the browser's download small.
#if __has_cpp_attribute(clang::minsize)
#define TARNWICK_READ_ONCE [[gnu::cold, clang::minsize]]
#else
#define TARNWICK_READ_ONCE [[gnu::cold]]
#endif

namespace {

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
bool isFile(char c) { return c >= 'a' && c <= 'h'; }
bool isRank(char c) { return c >= '1' && c <= '8'; }

// A legal move of the position on a board, as SAN needs to know it.
struct LegalMove {
  std::string text;  // the engine's text
  char piece = 'P';  // the mover's letter in upper case
  int fromX = 0;
  int fromY = 0;
  int toX = 0;
  int toY = 0;
  char promotion = 0;
  int castles = 0;  // 1 short (towards h), 2 long (towards a), 0 no castling
};

// The legal moves of the side to move of `game`, recorded as its continuations on the way.
TARNWICK_READ_ONCE std::vector<LegalMove> legalMoves(Game& game) {
  game.playAs = game.getTurn();
  (void)game.chooseMove();
  game.playAs = -1;
  std::vector<LegalMove> moves;
  const Board& board = *game.getBoard();
  for (const Move* node : game.moveTree->current->choices) {
    const std::string_view text = node->id.view();
    LegalMove move{std::string(text),
                   'P',
                   text[0] - 'a',
                   text[1] - '1',
                   text[2] - 'a',
                   text[3] - '1',
                   text.size() == 5 ? text[4] : char{0},
                   0};
    const Piece* const mover = board.pieces[move.fromX][move.fromY];
    move.piece = upper(mover->shortLetter());
    if (move.piece == 'K') {
      const Piece* const target = board.pieces[move.toX][move.toY];
      const bool ontoOwnRook = target != nullptr && target->getColor() == mover->getColor();
      const int step = move.toX - move.fromX;
      if (game.chess960 ? ontoOwnRook : (step == 2 || step == -2)) move.castles = step > 0 ? 1 : 2;
    }
    moves.push_back(std::move(move));
  }
  return moves;
}

// The text of the legal move that `token` names, in coordinates or SAN; empty, with `why` set,
// when it names none or more than one.
TARNWICK_READ_ONCE std::string resolveMove(std::string_view token, const std::vector<LegalMove>& legal,
                                           std::string& why) {
  std::string coordinates(token);
  if (coordinates.size() == 5) coordinates[4] = lower(coordinates[4]);
  if (Board::moveFormat(coordinates)) {
    for (const LegalMove& move : legal) {
      // A pawn's move to the last rank without a letter promotes to a queen, as the engine takes it.
      if (move.text == coordinates || (coordinates.size() == 4 && move.text == coordinates + 'q')) return move.text;
    }
    why = "is not legal there";
    return {};
  }
  std::string san(token);
  while (!san.empty() && std::string_view("+#!?").find(san.back()) != std::string_view::npos) san.pop_back();
  int castles = 0;
  if (san == "O-O" || san == "0-0") castles = 1;
  if (san == "O-O-O" || san == "0-0-0") castles = 2;
  char piece = 'P';
  char promotion = 0;
  int fromX = -1;
  int fromY = -1;
  int toX = -1;
  int toY = -1;
  if (castles == 0) {
    if (!san.empty() && std::string_view("KQRBN").find(san.front()) != std::string_view::npos) {
      piece = san.front();
      san.erase(0, 1);
    }
    if (san.size() >= 3 && std::string_view("QRBNqrbn").find(san.back()) != std::string_view::npos &&
        (isRank(san[san.size() - 2]) || san[san.size() - 2] == '=')) {
      promotion = lower(san.back());
      san.pop_back();
      if (san.back() == '=') san.pop_back();
    }
    if (san.size() < 2 || !isFile(san[san.size() - 2]) || !isRank(san.back())) {
      why = "is no move";
      return {};
    }
    toX = san[san.size() - 2] - 'a';
    toY = san.back() - '1';
    for (const char c : std::string_view(san).substr(0, san.size() - 2)) {
      if (isFile(c)) {
        fromX = c - 'a';
      } else if (isRank(c)) {
        fromY = c - '1';
      } else if (c != 'x' && c != ':' && c != '-') {
        why = "is no move";
        return {};
      }
    }
  }
  std::vector<const LegalMove*> fits;
  for (const LegalMove& move : legal) {
    const bool fitting = castles != 0
                             ? move.castles == castles
                             : move.castles == 0 && move.piece == piece && move.toX == toX && move.toY == toY &&
                                   (fromX < 0 || move.fromX == fromX) && (fromY < 0 || move.fromY == fromY) &&
                                   move.promotion == (move.promotion != 0 && promotion == 0 ? 'q' : promotion);
    if (fitting) fits.push_back(&move);
  }
  if (fits.size() == 1) return fits.front()->text;
  if (fits.empty()) {
    why = "is not legal there";
  } else {
    why = "is ambiguous (";
    for (const LegalMove* move : fits) why.append(move == fits.front() ? "" : ", ").append(move->text);
    why += ')';
  }
  return {};
}

// Move numbers ("1.", "12...") and results, which a line copied from a game record may hold.
TARNWICK_READ_ONCE bool isSkipped(std::string_view token) {
  if (token == "1-0" || token == "0-1" || token == "1/2-1/2" || token == "*") return true;
  const std::size_t digits = token.find_first_not_of("0123456789");
  return digits > 0 && digits != std::string_view::npos &&
         token.find_first_not_of('.', digits) == std::string_view::npos;
}

// A reading of a line in one variant; `readMoves` counts the moves read before a fault.
TARNWICK_READ_ONCE ScriptedLine::Reading readAs(bool chess960, std::string_view fen,
                                                const std::vector<std::string_view>& moves, std::string& why,
                                                std::size_t& readMoves) {
  ScriptedLine::Reading reading;
  readMoves = 0;
  Game game;
  game.chess960 = chess960;
  if (!fen.empty()) {
    if (std::string fault; !game.setupFen(fen, &fault)) {
      why = "invalid FEN (" + fault + ")";
      return reading;
    }
  }
  reading.startKey = positionKey(game);
  for (std::string_view token : moves) {
    // "1.e4": the move after its number.
    if (const std::size_t dot = token.rfind('.');
        dot != std::string_view::npos && dot + 1 < token.size() && isSkipped(token.substr(0, dot + 1))) {
      token.remove_prefix(dot + 1);
    }
    if (isSkipped(token)) continue;
    std::string fault;
    const std::string text = resolveMove(token, legalMoves(game), fault);
    if (text.empty()) {
      why = "move " + std::to_string(readMoves + 1) + " '" + std::string(token) + "' " + fault;
      return reading;
    }
    (void)game.move(text);
    game.commitMove();
    reading.moves.push_back(text);
    ++readMoves;
  }
  if (reading.moves.empty()) {
    why = "no moves";
    return reading;
  }
  reading.holds = true;
  return reading;
}

// Do a move of the game and a move of a line name the same move? A pawn's move to the last
// rank without a letter is a queen's promotion.
bool sameMove(std::string_view played, std::string_view scripted) {
  return played == scripted ||
         (played.size() == 4 && scripted.size() == 5 && scripted[4] == 'q' && scripted.starts_with(played));
}

}  // namespace

PositionKey positionKey(Game& game) {
  const Board& board = *game.getBoard();
  PositionKey key;
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) {
      if (const Piece* const piece = board.pieces[x][y]; piece != nullptr)
        key.squares[x * 8 + y] = piece->shortLetter();
    }
  }
  key.turn = static_cast<char>(game.getTurn());
  for (int color : {0, 1}) {
    Piece* const king = game.getKing(color);
    const int home = color == 0 ? 0 : 7;
    if (king == nullptr || king->hasMoved || !game.standsOnItsSquare(king) || king->getY() != home) continue;
    for (int x = 0; x < 8; ++x) {
      const Piece* const rook = board.pieces[x][home];
      if (rook != nullptr && rook->getColor() == color && upper(rook->shortLetter()) == 'R' && !rook->hasMoved) {
        key.castlingRooks = static_cast<std::uint16_t>(key.castlingRooks | 1U << (color * 8 + x));
      }
    }
  }
  if (const Piece* const pawn = game.enpasantable; pawn != nullptr && pawn->isPawn()) {
    for (int x : {pawn->getX() - 1, pawn->getX() + 1}) {
      const Piece* const beside = Piece::onBoard(x, pawn->getY()) ? board.pieces[x][pawn->getY()] : nullptr;
      if (beside != nullptr && beside->isPawn() && beside->getColor() != pawn->getColor()) {
        key.enPassantFile = static_cast<std::int8_t>(pawn->getX());
        break;
      }
    }
  }
  return key;
}

TARNWICK_READ_ONCE std::optional<ScriptedLine> readScriptedLine(std::string_view text, Protocol protocol,
                                                                std::string& why) {
  std::vector<std::string_view> tokens = splitWords(text);
  std::string fen;
  if (!tokens.empty() && tokens.front() == "fen") {
    const auto moves = std::find(tokens.begin(), tokens.end(), "moves");
    for (auto field = tokens.begin() + 1; field != moves; ++field) fen.append(fen.empty() ? "" : " ").append(*field);
    tokens.erase(tokens.begin(), moves == tokens.end() ? moves : moves + 1);
    if (fen.empty()) {
      why = "'fen' needs a FEN record";
      return std::nullopt;
    }
  }
  ScriptedLine line;
  line.text = text;
  std::string standardWhy;
  std::size_t standardRead = 0;
  line.standard = readAs(false, fen, tokens, standardWhy, standardRead);
  std::string chess960Why;
  std::size_t chess960Read = 0;
  if (protocol == Protocol::uci) line.chess960 = readAs(true, fen, tokens, chess960Why, chess960Read);
  if (line.standard.holds || line.chess960.holds) return line;
  // The reading that went further says what stopped it.
  why = chess960Read > standardRead ? chess960Why : standardWhy;
  return std::nullopt;
}

void MoveChoice::useGenerator(std::uint64_t seedValue, bool sayTheSeed) {
  random = true;
  seed = seedValue;
  seedUnsaid = sayTheSeed;
  generator.seed(seedValue);
}

std::uint64_t MoveChoice::freshSeed() {
  using namespace std::chrono;
  // The clocks in nanoseconds, and the addresses the process was given, mixed by SplitMix64.
  static const int marker = 0;
  const int local = 0;
  std::uint64_t mixed =
      static_cast<std::uint64_t>(duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count()) ^
      static_cast<std::uint64_t>(steady_clock::now().time_since_epoch().count()) * 0x9E3779B97F4A7C15ULL ^
      reinterpret_cast<std::uintptr_t>(&marker) ^ (reinterpret_cast<std::uintptr_t>(&local) << 17);
  mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ULL;
  mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBULL;
  return mixed ^ (mixed >> 31);
}

std::size_t MoveChoice::draw(std::size_t count) {
  // The top bits of an output, as many as count - 1 needs, drawn again while they reach count:
  // every index has one value of them, and no division is needed.
  const auto range = static_cast<std::uint64_t>(count);
  const int bits = std::bit_width(range - 1);
  if (bits == 0) return 0;
  std::uint64_t value = generator() >> (64 - bits);
  while (value >= range) value = generator() >> (64 - bits);
  return static_cast<std::size_t>(value);
}

ChosenMove MoveChoice::choose(Game& game) {
  if (lines.empty() && !random) return {game.chooseMove(), false};
  if (game.playAs != game.getTurn()) return {noMove, false};
  const std::optional<std::string> scripted = lines.empty() ? std::nullopt : scriptedMove(game);
  std::string own = game.chooseMove(random && !scripted ? this : nullptr);
  if (own.starts_with(noMove) || !scripted) return {std::move(own), false};
  const auto& choices = game.moveTree->current->choices;
  const MoveText text(*scripted);
  if (std::any_of(choices.begin(), choices.end(), [&](const Move* node) { return node->id == text; })) {
    return {*scripted, true};
  }
  // A position edited after the line's start: the line's move is not legal here.
  if (!random) return {std::move(own), false};
  std::vector<std::string> legal;
  for (const Move* node : choices) legal.emplace_back(node->id.view());
  return {pickAmong(game, legal), false};
}

ChosenMove MoveChoice::preview(Game& game) const {
  MoveChoice copy = *this;
  return copy.choose(game);
}

std::string MoveChoice::pickAmong(Game& game, const std::vector<std::string>& moves) {
  if (random) return moves[draw(moves.size())];
  return moves[static_cast<std::uint32_t>(game.clock()) % moves.size()];
}

std::optional<std::uint64_t> MoveChoice::seedToSay() {
  if (!seedUnsaid) return std::nullopt;
  seedUnsaid = false;
  return seed;
}

std::optional<std::string> MoveChoice::scriptedMove(Game& game) const {
  Move* const here = game.moveTree->current;
  const auto ply = static_cast<std::size_t>(here->turn - game.moveTree->root->turn);
  std::vector<const Move*> path;  // the game's nodes after its start, built when a line is long enough
  std::optional<PositionKey> startKey;
  for (const ScriptedLine& line : lines) {
    const ScriptedLine::Reading& reading = line.readingFor(game.chess960);
    if (!reading.holds || reading.moves.size() <= ply) continue;
    if (path.size() != ply) {
      for (const Move* node = here; node != game.moveTree->root; node = node->parent) path.push_back(node);
      std::reverse(path.begin(), path.end());
    }
    bool follows = true;
    for (std::size_t i = 0; i < ply && follows; ++i) follows = sameMove(path[i]->id.view(), reading.moves[i]);
    if (!follows) continue;
    if (!startKey) {
      // The start position is read where it stands, at the root, and the game comes back here.
      game.moveRoot();
      startKey = positionKey(game);
      (void)game.move(here);
    }
    if (*startKey == reading.startKey) return reading.moves[ply];
  }
  return std::nullopt;
}
