#include "uciFrontEnd.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <istream>
#include <utility>

#include "board.h"
#include "boardLines.h"
#include "commandLine.h"
#include "faults.h"
#include "lineReader.h"
#include "moveChoice.h"
#include "piece.h"

namespace {
constexpr std::string_view startFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
constexpr std::string_view whitespace = " \t\r\n\f\v";
// The parameters of "go" that take a number; the engine answers at once whatever they say.
constexpr std::string_view numberedGoParameters[] = {"wtime", "btime", "winc", "binc",    "movestogo",
                                                     "depth", "nodes", "mate", "movetime"};
constexpr std::string_view commands[] = {"uci",      "debug", "isready", "setoption", "register", "ucinewgame",
                                         "position", "go",    "stop",    "ponderhit", "quit",     "d"};
// The score counts a pawn as 100 and each candidate move as this many centipawns.
constexpr int centipawnsPerCandidate = 3;
constexpr int maxMultiPv = 256;
// An info string quotes at most this many bytes of what it was sent.
constexpr std::size_t quotedBytes = 100;

// Ends `text` with a line end and writes it in one write, flushed: the GUI waits for each reply.
void writeLine(std::string& text) {
  if (activeFaults != nullptr) return activeFaults->writeLines(std::move(text));
  text += '\n';
  std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
  std::cout.flush();
}

void say(std::string_view text) {
  std::string line(text);
  writeLine(line);
}

bool isSpace(char c) { return whitespace.find(c) != std::string_view::npos; }

std::vector<std::string_view> split(std::string_view line) {
  std::vector<std::string_view> tokens;
  tokens.reserve(8);  // a command's words, in one allocation
  std::size_t at = 0;
  while (true) {
    while (at < line.size() && isSpace(line[at])) ++at;
    if (at == line.size()) return tokens;
    const std::size_t start = at;
    while (at < line.size() && !isSpace(line[at])) ++at;
    tokens.push_back(line.substr(start, at - start));
  }
}

std::string_view withoutTrailingSpace(std::string_view line) {
  while (!line.empty() && isSpace(line.back())) line.remove_suffix(1);
  return line;
}

template <class Text>
std::string joined(const std::vector<Text>& words, std::size_t from, std::size_t to, std::string_view between = " ") {
  std::string text;
  for (std::size_t i = from; i < to; ++i) {
    if (i > from) text += between;
    text += words[i];
  }
  return text;
}

// Input as an info string shows it: at most quotedBytes of it, a byte outside printable ASCII as
// \xNN, so that the GUI never receives a huge or binary line.
std::string quoted(std::string_view input) {
  std::string text;
  for (const char c : input.substr(0, quotedBytes)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) {
      text += c;
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      text += escaped;
    }
  }
  if (input.size() > quotedBytes) text += "...";
  return text;
}

bool contains(const auto& words, std::string_view word) {
  return std::find(std::begin(words), std::end(words), word) != std::end(words);
}

bool isNumber(std::string_view text) {
  if (text.starts_with('-')) text.remove_prefix(1);  // some GUIs send a negative time left
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A move text as the engine writes it: GUIs and databases also send the promotion letter in
// upper case.
std::string moveText(std::string_view token) {
  std::string text(token);
  if (text.size() == 5) text[4] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[4])));
  return text;
}

// The protocol skips what it does not know and parses the rest; the engine says what it skipped.
void reportUnknown(const std::vector<std::string_view>& unknown) {
  if (unknown.empty()) return;
  say(std::string(unknown.size() == 1 ? "info string skipped unknown token: "
                                      : "info string skipped unknown tokens: ") +
      quoted(joined(unknown, 0, unknown.size())));
}

const FenRecord& startRecord() {
  static const FenRecord record = [] {
    FenRecord start;
    (void)readFen(startFen, start);
    return start;
  }();
  return record;
}
}  // namespace

std::string uciGreeting() { return std::string(versionLine) + " by the Tarnwick developers"; }

UciFrontEnd::UciFrontEnd() { beginLine(startRecord()); }

void UciFrontEnd::run(std::istream& in) {
  // Lines of a long game are read in blocks rather than a character at a time.
  std::ios::sync_with_stdio(false);
  // Some GUIs (Scid) send "uci" only once the engine has written its first line, as common UCI
  // engines do when they start.
  const std::string greeting = uciGreeting();
  if (activeFaults != nullptr) {
    attachFaults();
    activeFaults->finishHandshake(greeting, true);
    activeFaults->readInput(in, [this](const std::string& read) { return handleLine(read); });
    endOfInput();
    return;
  }
  say(greeting);
  LineReader reader(in);
  std::string line;
  while (reader.next(line)) {
    if (!handleCommand(line)) return;
  }
  endOfInput();
}

void UciFrontEnd::endOfInput() {
  releaseBestMove();
  if (activeFaults != nullptr) activeFaults->quitting();
}

void UciFrontEnd::attachFaults() {
  activeFaults->plyContext = this;
  activeFaults->plyNow = [](const void* uci) {
    return static_cast<int>(static_cast<const UciFrontEnd*>(uci)->lineMoves.size());
  };
}

bool UciFrontEnd::handleLine(std::string_view line) {
  return forEachLine(line, [this](std::string_view command) { return handleCommand(command); });
}

bool UciFrontEnd::handleCommand(std::string_view line) {
  line = withoutTrailingSpace(line);
  if (continuesLastPosition(line)) return true;
  const Tokens tokens = split(line);
  Tokens unknown;
  std::size_t at = 0;
  while (at < tokens.size() && !contains(commands, tokens[at])) unknown.push_back(tokens[at++]);
  if (at == tokens.size()) {
    reportUnknown(unknown);
    return true;
  }
  const std::string_view command = tokens[at];
  const Tokens args(tokens.begin() + static_cast<std::ptrdiff_t>(at) + 1, tokens.end());
  if (command == "position") {
    lastPosition.clear();
    if (position(args, unknown)) {
      refusal.clear();
      if (unknown.empty()) lastPosition = line;
    }
    return true;
  }
  if (command == "go") {
    go(args, unknown);
    return true;
  }
  if (command == "setoption") {
    setOption(args, unknown);
    return true;
  }
  // "register" takes any words; the engine needs no code.
  if (command == "debug") {
    for (std::string_view arg : args) {
      if (arg != "on" && arg != "off") unknown.push_back(arg);
    }
  } else if (command != "register") {
    unknown.insert(unknown.end(), args.begin(), args.end());
  }
  reportUnknown(unknown);

  if (command == "uci") {
    say("id name " + std::string(versionLine));
    say("id author the Tarnwick developers");
    say("option name MultiPV type spin default 1 min 1 max " + std::to_string(maxMultiPv));
    say("option name Ponder type check default false");
    say("option name UCI_Chess960 type check default false");
    if (activeFaults != nullptr) {
      activeFaults->finishHandshake("uciok", false);
    } else {
      say("uciok");
    }
  } else if (command == "isready") {
    if (activeFaults == nullptr || activeFaults->answersReady()) say("readyok");
  } else if (command == "ucinewgame") {
    game.resetGame();
    beginLine(startRecord());
  } else if (command == "stop") {
    releaseBestMove();
  } else if (command == "ponderhit") {
    // The predicted move was played: a pondering search becomes an ordinary one, which ends at
    // once unless it was also infinite, with its info lines again (a GUI may drop what came
    // while it pondered) and its bestmove.
    if (!holdingInfinite) releaseBestMove(true);
  } else if (command == "d") {
    game.getBoard()->printBoard();
  } else if (command == "quit") {
    releaseBestMove();
    if (activeFaults != nullptr) activeFaults->quitting();
    return false;
  }
  return true;
}

void UciFrontEnd::refusePosition(const std::string& why, const std::string& detail) {
  say("info string " + why + detail);
  refusal = why;
}

bool UciFrontEnd::position(const Tokens& args, Tokens& unknown) {
  std::size_t at = 0;
  while (at < args.size() && args[at] != "startpos" && args[at] != "fen" && args[at] != "moves") {
    unknown.push_back(args[at++]);
  }
  FenRecord record;
  std::string fen;
  bool started = false;
  bool readable = true;
  std::string fault;
  if (at < args.size() && args[at] == "startpos") {
    record = startRecord();
    fen = startFen;
    started = true;
    ++at;
  } else if (at < args.size() && args[at] == "fen") {
    const std::size_t first = ++at;
    while (at < args.size() && args[at] != "moves") ++at;
    fen = joined(args, first, at);
    started = true;
    readable = readFen(fen, record, &fault, FenPositions::reachable,
                       game.chess960 ? FenCastling::chess960 : FenCastling::standard);
    if (readable) unknown.insert(unknown.end(), record.unread.begin(), record.unread.end());
  }
  while (at < args.size() && args[at] != "moves") unknown.push_back(args[at++]);
  reportUnknown(unknown);
  if (!started) {
    refusePosition("the position line has neither startpos nor fen", "");
    return false;
  }
  if (!readable) {
    refusePosition("invalid FEN (" + fault + ")", ": " + quoted(fen));
    return false;
  }
  if (!record.forgiven.empty()) {
    say("info string FEN taken with changes: " + joined(record.forgiven, 0, record.forgiven.size(), "; "));
  }
  return startLine(record, fen) && extendLine(args, std::min(at + 1, args.size()));
}

bool UciFrontEnd::continuesLastPosition(std::string_view line) {
  // The GUI sends the whole game again with one or two moves more: when the line it sent last
  // was taken whole, only the new moves need reading.
  if (lastPosition.empty() || !line.starts_with(lastPosition)) return false;
  std::string_view added = line.substr(lastPosition.size());
  if (!added.empty() && !isSpace(added.front())) return false;
  Tokens moves = split(added);
  if (!lastPosition.ends_with(" moves") && lastPosition.find(" moves ") == std::string::npos) {
    if (moves.empty()) return true;
    if (moves.front() != "moves") return false;
    moves.erase(moves.begin());
  }
  if (playMoves(moves, 0)) {
    lastPosition = line;
  } else {
    lastPosition.clear();
  }
  return true;
}

bool UciFrontEnd::startLine(const FenRecord& record, const std::string& fen) {
  // The same start: extendLine keeps what the new line shares with the old one.
  if (positionText(record) == lineStart) return true;
  if (std::string fault; !setUpGame(record, &fault)) {
    refusePosition("invalid FEN (" + fault + ")", ": " + quoted(fen));
    return false;
  }
  beginLine(record);
  return true;
}

bool UciFrontEnd::setUpGame(const FenRecord& record, std::string* fault) {
  static const std::string startText = positionText(startRecord());
  if (positionText(record) != startText) return game.setupFen(record, fault);
  game.resetGame();
  return true;
}

void UciFrontEnd::beginLine(const FenRecord& record) {
  game.playAs = -1;
  lineRecord = record;
  lineStart = positionText(record);
  lineNodes.assign(1, game.moveTree->root);
  lineMoves.clear();
  lastPosition.clear();
  refusal.clear();
  if (activeFaults != nullptr) activeFaults->newGame();
}

void UciFrontEnd::restartLine() {
  // The record was set up before, so it is set up again.
  (void)setUpGame(lineRecord, nullptr);
  beginLine(lineRecord);
}

bool UciFrontEnd::extendLine(const Tokens& moves, std::size_t from) {
  std::size_t kept = 0;
  while (kept < lineMoves.size() && from + kept < moves.size() && lineMoves[kept] == moveText(moves[from + kept])) {
    ++kept;
  }
  if (kept == 0 && !lineMoves.empty()) {
    // A new game from the same start: the old game's tree goes, as after "ucinewgame".
    restartLine();
  } else {
    // Back to where the lines part: the tree's cursor walks there, replaying recorded nodes.
    game.move(lineNodes[kept]);
    game.commitMove();
    lineNodes.resize(kept + 1);
    lineMoves.resize(kept);
  }
  return playMoves(moves, from + kept);
}

bool UciFrontEnd::playMoves(const Tokens& moves, std::size_t from) {
  for (std::size_t i = from; i < moves.size(); ++i) {
    const std::string text = moveText(moves[i]);
    if (!Board::moveFormat(text) || !promotionFits(text)) {
      refusePosition("malformed move " + quoted(text), ": the moves before it are played");
      return false;
    }
    if (!game.move(text)) {
      refusePosition("illegal move " + text, ": the moves before it are played");
      return false;
    }
    game.commitMove();
    Move* const played = game.moveTree->current;
    for (Move* other : played->parent->choices) {
      if (other != played) other->releaseChoices();
    }
    lineNodes.push_back(played);
    lineMoves.push_back(text);
  }
  return true;
}

bool UciFrontEnd::promotionFits(const std::string& text) const {
  if (text.size() != 5) return true;
  const int from = Board::squareIndex(text[0], text[1]);
  const Piece* piece = game.getBoard()->getPiece(from / 10, from % 10);
  return piece != nullptr && piece->isPawn() && (text[3] == '1' || text[3] == '8');
}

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

// Calls visit(code, node) for each legal move of the side to move, in candidate order (the order
// of chooseMove), with the continuation chooseMove has recorded for it: every legal candidate
// is one, and nothing else is.
template <class Visit>
void forEachLegalMove(Game& game, Visit&& visit) {
  MoveCodes candidates;
  const int side = game.getTurn();
  for (const auto& file : game.getBoard()->pieces) {
    for (Piece* piece : file) {
      if (piece != nullptr && piece->getColor() == side) piece->listMoves(candidates);
    }
  }
  // The continuations of a node that chooseMove met first are in candidate order: each is
  // usually found where the last one left off.
  const auto& recorded = game.moveTree->current->choices;
  std::size_t next = 0;
  for (const MoveCode& code : candidates) {
    const MoveText text = textOf(code);
    Move* found = nullptr;
    if (next < recorded.size() && recorded[next]->id == text) {
      found = recorded[next++];
    } else {
      for (std::size_t i = 0; i < recorded.size() && found == nullptr; ++i) {
        if (recorded[i]->id == text) found = recorded[i];
      }
    }
    if (found != nullptr) visit(*found);
  }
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
}  // namespace

UciFrontEnd::ScoredLine UciFrontEnd::scored(const MoveText& move, const PositionBalance& terms, bool sure, bool checked,
                                            int side) {
  ScoredLine line;
  line.move = move;
  // The opponent is to move: without a legal move it is mated or stalemated.
  if (checked ? !kingEscapes(game) && game.sideToMoveHasNoMove() : !sure && game.sideToMoveHasNoMove()) {
    line.mates = checked;
  } else {
    const long white = centipawnsOf(terms);
    line.centipawns = side == 0 ? white : -white;
  }
  return line;
}

UciFrontEnd::ScoredLine UciFrontEnd::scoreAfter(const std::string& move, int side) {
  game.move(move);
  bool sure = false;
  const PositionBalance terms = countWhole(game, sure);
  const bool checked = game.sideToMoveChecked(game.getKing(game.getTurn()));
  ScoredLine line = scored(MoveText(move), terms, sure, checked, side);
  game.moveBack();
  return line;
}

std::vector<UciFrontEnd::ScoredLine> UciFrontEnd::scoreLegalMoves(const std::vector<std::string>& allowed,
                                                                  std::size_t wanted, int side) {
  std::vector<ScoredLine> lines;
  lines.reserve(game.moveTree->current->choices.size());
  const MoveCounter counter(game);
  forEachLegalMove(game, [&](Move& node) {
    if (!allowed.empty() && !contains(allowed, node.id.view())) return;
    game.move(&node);
    bool sure = false;
    bool checked = false;
    const PositionBalance terms = counter.after(node, sure, checked);
    lines.push_back(scored(node.id, terms, sure, checked, side));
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

void UciFrontEnd::go(const Tokens& args, Tokens& unknown) {
  const std::int64_t started = game.microseconds();
  bool infinite = false;
  bool pondering = false;
  std::vector<std::string> searchMoves;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "infinite") {
      infinite = true;
    } else if (args[i] == "ponder") {
      pondering = true;
    } else if (args[i] == "searchmoves") {
      while (i + 1 < args.size() && Board::moveFormat(moveText(args[i + 1])))
        searchMoves.push_back(moveText(args[++i]));
    } else if (contains(numberedGoParameters, args[i]) && i + 1 < args.size() && isNumber(args[i + 1])) {
      ++i;
    } else {
      unknown.push_back(args[i]);
    }
  }
  reportUnknown(unknown);
  // A search still held open ends before the next one starts: every "go" gets one bestmove.
  releaseBestMove();

  std::string reply;
  std::string bestMove = "bestmove (none)";
  const int side = game.getTurn();
  game.playAs = side;
  const ChosenMove chosen = refusal.empty() ? moveChoice.choose(game) : ChosenMove{noMove, false};
  std::string move = chosen.move;
  const std::size_t nodes = game.candidatesTried;
  game.playAs = -1;
  if (!refusal.empty()) {
    reply = "info string no move: the last position line was refused (" + refusal + ")";
  } else if (move.starts_with(noMove)) {
    reply = game.inCheck(game.getKing(side)) ? "info depth 0 score mate 0" : "info depth 0 score cp 0";
  } else {
    std::vector<std::string> allowed;
    if (!searchMoves.empty()) {
      forEachLegalMove(game, [&](const Move& node) {
        if (contains(searchMoves, node.id.view())) allowed.emplace_back(node.id.view());
      });
      if (allowed.empty()) {
        say("info string none of the searchmoves is legal: the engine chooses among all its moves");
      }
    }
    // A scripted move the GUI allows is the move, whatever the lines' scores say.
    const bool scripted = chosen.scripted && (allowed.empty() || contains(allowed, move));
    std::vector<ScoredLine> lines;
    if (multiPv > 1) {
      // The lines by their score, best first; the best is the move, or the scripted move first.
      lines = scoreLegalMoves(allowed, static_cast<std::size_t>(multiPv), side);
      if (!scripted) {
        move = lines.front().move.view();
      } else if (const auto at = std::find_if(lines.begin(), lines.end(),
                                              [&](const ScoredLine& line) { return line.move == move; });
                 at != lines.end()) {
        std::rotate(lines.begin(), at, at + 1);
      } else {
        lines.pop_back();
        lines.insert(lines.begin(), scoreAfter(move, side));
      }
    } else {
      // The engine's own rule, among the moves the GUI allows.
      if (!scripted && !allowed.empty()) move = moveChoice.pickAmong(game, allowed);
      lines.push_back(scoreAfter(move, side));
    }
    // The milliseconds since "go", rounded up: a GUI may take a line that says 0 for none.
    const std::int64_t micros = game.microseconds() - started;
    const std::string time = std::to_string(std::max<std::int64_t>(1, (micros + 999) / 1000));
    reply.reserve(80 * lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k) {
      if (k > 0) reply += '\n';
      reply += "info depth 1 ";
      if (multiPv > 1) reply.append("multipv ").append(std::to_string(k + 1)).append(" ");
      if (lines[k].mates) {
        reply += "score mate 1";
      } else {
        reply.append("score cp ").append(std::to_string(lines[k].centipawns));
      }
      reply.append(" nodes ").append(std::to_string(nodes));
      reply.append(" time ").append(time).append(" pv ").append(lines[k].move.view());
    }
    bestMove = "bestmove " + move;
    if (ponder) {
      // The engine's own answer to its move, as it would choose it in that position.
      game.move(move);
      game.playAs = game.getTurn();
      const std::string answer = moveChoice.choose(game).move;
      game.playAs = -1;
      game.moveBack();
      if (!answer.starts_with(noMove)) bestMove += " ponder " + answer;
    }
  }
  if (!move.starts_with(noMove)) {
    if (const auto seed = moveChoice.seedToSay()) say("info string seed " + std::to_string(*seed));
  }
  if (activeFaults != nullptr && !move.starts_with(noMove) &&
      !activeFaults->answerGo(game, args, infinite || pondering, move, reply, bestMove)) {
    return;
  }
  if (infinite || pondering) {
    say(reply);
    heldInfo = reply;
    heldBestMove = bestMove;
    holdingInfinite = infinite;
  } else {
    // All in one write: the GUI is woken once, for the line it waits for.
    reply.append("\n").append(bestMove);
    writeLine(reply);
  }
}

void UciFrontEnd::setOption(const Tokens& args, Tokens& unknown) {
  std::size_t at = 0;
  while (at < args.size() && args[at] != "name") unknown.push_back(args[at++]);
  if (at == args.size()) {
    say("info string setoption without a name: " + quoted(joined(unknown, 0, unknown.size())));
    return;
  }
  reportUnknown(unknown);
  const std::size_t nameAt = ++at;
  while (at < args.size() && args[at] != "value") ++at;
  const std::string name = joined(args, nameAt, at);
  const std::string value = at < args.size() ? joined(args, at + 1, args.size()) : std::string();
  auto badValue = [&](std::string_view wanted) {
    say("info string option " + quoted(name) + " takes " + std::string(wanted) + ", not '" + quoted(value) +
        "': unchanged");
  };
  const bool isTrue = equalsIgnoringCase(value, "true");
  const bool isBoolean = isTrue || equalsIgnoringCase(value, "false");
  if (equalsIgnoringCase(name, "MultiPV")) {
    const bool valid =
        !value.empty() && value.size() <= 3 && value.find_first_not_of("0123456789") == std::string::npos;
    const int lines = valid ? std::stoi(value) : 0;
    if (lines < 1 || lines > maxMultiPv) return badValue("a whole number from 1 to 256");
    multiPv = lines;
  } else if (equalsIgnoringCase(name, "Ponder")) {
    if (!isBoolean) return badValue("true or false");
    ponder = isTrue;
  } else if (equalsIgnoringCase(name, "UCI_Chess960")) {
    if (!isBoolean) return badValue("true or false");
    if (game.chess960 != isTrue) {
      // Castling is written and read in the other way from now on: a new game, as after
      // "ucinewgame", so that no line mixes the two.
      game.chess960 = isTrue;
      game.resetGame();
      beginLine(startRecord());
    }
  } else {
    say("info string unknown option: " + quoted(name));
  }
}

void UciFrontEnd::releaseBestMove(bool withInfo) {
  if (activeFaults != nullptr) activeFaults->releaseNow();
  if (heldBestMove.empty()) return;
  if (withInfo) {
    heldInfo.append("\n").append(heldBestMove);
    writeLine(heldInfo);
  } else {
    say(heldBestMove);
  }
  heldBestMove.clear();
  heldInfo.clear();
  holdingInfinite = false;
}
