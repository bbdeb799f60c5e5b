#include "uciFrontEnd.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <istream>
#include <utility>

#include "board.h"
#include "commandLine.h"
#include "piece.h"

namespace {
constexpr std::string_view startFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
constexpr std::string_view whitespace = " \t\r\n\f\v";
// The parameters of "go" that take a number; the engine answers at once whatever they say.
constexpr std::string_view numberedGoParameters[] = {"wtime", "btime", "winc", "binc",    "movestogo",
                                                     "depth", "nodes", "mate", "movetime"};
constexpr std::string_view commands[] = {"uci",      "debug", "isready", "setoption", "register", "ucinewgame",
                                         "position", "go",    "stop",    "ponderhit", "quit",     "d"};

// Writes one line and flushes it: the GUI waits for each reply.
void say(std::string_view text) {
  std::string line(text);
  line += '\n';
  std::cout.write(line.data(), static_cast<std::streamsize>(line.size()));
  std::cout.flush();
}

bool isSpace(char c) { return whitespace.find(c) != std::string_view::npos; }

std::vector<std::string_view> split(std::string_view line) {
  std::vector<std::string_view> tokens;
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
std::string joined(const std::vector<std::string_view>& tokens, std::size_t from, std::size_t to) {
  std::string text;
  for (std::size_t i = from; i < to; ++i) {
    if (i > from) text += ' ';
    text += tokens[i];
  }
  return text;
}

bool contains(const auto& words, std::string_view word) {
  return std::find(std::begin(words), std::end(words), word) != std::end(words);
}

bool isNumber(std::string_view text) {
  if (text.starts_with('-')) text.remove_prefix(1);  // some GUIs send a negative time left
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The protocol skips what it does not know and parses the rest; the engine says what it skipped.
void reportUnknown(const std::vector<std::string_view>& unknown) {
  if (unknown.empty()) return;
  say(std::string(unknown.size() == 1 ? "info string skipped unknown token: "
                                      : "info string skipped unknown tokens: ") +
      joined(unknown, 0, unknown.size()));
}

// What makes a record's start position: its board, side, castling and en-passant fields. A
// record with more or other fields than a FEN's is kept whole, so that it never matches a start
// position and the game's reader judges it.
std::string positionFields(const std::string& fen) {
  const std::vector<std::string_view> fields = split(fen);
  const bool countersOnly =
      fields.size() >= 4 && fields.size() <= 6 && std::all_of(fields.begin() + 4, fields.end(), isNumber);
  return joined(fields, 0, countersOnly ? 4 : fields.size());
}
}  // namespace

UciFrontEnd::UciFrontEnd() { beginLine(std::string(startFen)); }

void UciFrontEnd::run(std::istream& in) {
  // Lines of a long game are read in blocks rather than a character at a time.
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(in, line)) {
    if (!handleLine(line)) return;
  }
}

bool UciFrontEnd::handleLine(std::string_view line) {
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
    if (position(args, unknown)) lastPosition = line;
    return true;
  }
  if (command == "go") {
    go(args, unknown);
    return true;
  }
  // "setoption" and "register" take any words; the engine has no options and needs no code.
  if (command == "debug") {
    for (std::string_view arg : args) {
      if (arg != "on" && arg != "off") unknown.push_back(arg);
    }
  } else if (command != "setoption" && command != "register") {
    unknown.insert(unknown.end(), args.begin(), args.end());
  }
  reportUnknown(unknown);

  if (command == "uci") {
    say("id name " + std::string(versionLine));
    say("id author the Tarnwick developers");
    say("uciok");
  } else if (command == "isready") {
    say("readyok");
  } else if (command == "ucinewgame") {
    game.resetGame();
    beginLine(std::string(startFen));
  } else if (command == "stop") {
    releaseBestMove();
  } else if (command == "ponderhit") {
    // The predicted move was played: a pondering search becomes an ordinary one, which ends at
    // once unless it was also infinite.
    holdingPonder = false;
    if (!holdingInfinite) releaseBestMove();
  } else if (command == "d") {
    game.getBoard()->printBoard();
  } else if (command == "quit") {
    return false;
  }
  return true;
}

bool UciFrontEnd::position(const Tokens& args, Tokens& unknown) {
  std::size_t at = 0;
  while (at < args.size() && args[at] != "startpos" && args[at] != "fen" && args[at] != "moves") {
    unknown.push_back(args[at++]);
  }
  bool started = false;
  std::string fen;
  if (at < args.size() && args[at] == "startpos") {
    fen = startFen;
    started = true;
    ++at;
  } else if (at < args.size() && args[at] == "fen") {
    const std::size_t first = ++at;
    while (at < args.size() && args[at] != "moves") ++at;
    fen = joined(args, first, at);
    started = true;
  }
  while (at < args.size() && args[at] != "moves") unknown.push_back(args[at++]);
  reportUnknown(unknown);
  if (!started) {
    say("info string position needs startpos or fen: the position is unchanged");
    return false;
  }
  if (!startLine(fen)) return false;
  return extendLine(args, std::min(at + 1, args.size())) && unknown.empty();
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

bool UciFrontEnd::startLine(const std::string& fen) {
  std::string start = positionFields(fen);
  // The same start: extendLine keeps what the new line shares with the old one.
  if (start == lineStart) return true;
  if (start == startFen) {
    game.resetGame();
  } else if (std::string fault; !game.setupFen(fen, &fault)) {
    say("info string invalid FEN (" + fault + "): the position is unchanged: " + fen);
    return false;
  }
  beginLine(start);
  return true;
}

void UciFrontEnd::beginLine(std::string start) {
  game.playAs = -1;
  lineStart = std::move(start);
  lineNodes.assign(1, game.moveTree->root);
  lineMoves.clear();
  lastPosition.clear();
}

bool UciFrontEnd::extendLine(const Tokens& moves, std::size_t from) {
  std::size_t kept = 0;
  while (kept < lineMoves.size() && from + kept < moves.size() && lineMoves[kept] == moves[from + kept]) ++kept;
  // Back to where the lines part: the tree's cursor walks there, replaying recorded nodes.
  game.move(lineNodes[kept]);
  game.commitMove();
  lineNodes.resize(kept + 1);
  lineMoves.resize(kept);
  return playMoves(moves, from + kept);
}

bool UciFrontEnd::playMoves(const Tokens& moves, std::size_t from) {
  for (std::size_t i = from; i < moves.size(); ++i) {
    const std::string text(moves[i]);
    if (!Board::moveFormat(text) || !promotionFits(text)) {
      say("info string malformed move " + text + ": the moves before it are played");
      return false;
    }
    if (!game.move(text)) {
      say("info string illegal move " + text + ": the moves before it are played");
      return false;
    }
    game.commitMove();
    lineNodes.push_back(game.moveTree->current);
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

void UciFrontEnd::go(const Tokens& args, Tokens& unknown) {
  bool infinite = false;
  bool ponder = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "infinite") {
      infinite = true;
    } else if (args[i] == "ponder") {
      ponder = true;
    } else if (args[i] == "searchmoves") {
      // Accepted as the other limits are: the engine's rule picks among all its moves.
      while (i + 1 < args.size() && Board::moveFormat(std::string(args[i + 1]))) ++i;
    } else if (contains(numberedGoParameters, args[i]) && i + 1 < args.size() && isNumber(args[i + 1])) {
      ++i;
    } else {
      unknown.push_back(args[i]);
    }
  }
  reportUnknown(unknown);
  // A search still held open ends before the next one starts: every "go" gets one bestmove.
  releaseBestMove();

  const int side = game.getTurn();
  game.playAs = side;
  const std::string move = game.chooseMove();
  game.playAs = -1;
  std::string info;
  std::string bestMove;
  if (move.starts_with(noMove)) {
    info = game.inCheck(game.getKing(side)) ? "info depth 0 score mate 0" : "info depth 0 score cp 0";
    bestMove = "bestmove (none)";
  } else {
    // The chosen move is a continuation its trial recorded: replayed, evaluated, taken back.
    game.move(move);
    const double score = game.evaluateBoard() * (side == 0 ? 1 : -1);
    game.moveBack();
    info = "info depth 1 score cp " + std::to_string(std::lround(score * 100)) + " nodes " +
           std::to_string(game.candidatesTried) + " pv " + move;
    bestMove = "bestmove " + move;
  }
  if (infinite || ponder) {
    say(info);
    heldBestMove = bestMove;
    holdingInfinite = infinite;
    holdingPonder = ponder;
  } else {
    // Both lines in one write: the GUI is woken once, for the line it waits for.
    say(info + "\n" + bestMove);
  }
}

void UciFrontEnd::releaseBestMove() {
  if (heldBestMove.empty()) return;
  say(heldBestMove);
  heldBestMove.clear();
  holdingInfinite = false;
  holdingPonder = false;
}
