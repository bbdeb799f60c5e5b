#include "uciFrontEnd.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <istream>
#include <utility>

#include "board.h"
#include "commandLine.h"
#include "faults.h"
#include "lineReader.h"
#include "piece.h"

namespace {
constexpr std::string_view startFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
constexpr std::string_view whitespace = " \t\r\n\f\v";
// The parameters of "go" that take a number; the engine answers at once whatever they say.
constexpr std::string_view numberedGoParameters[] = {"wtime", "btime", "winc", "binc",    "movestogo",
                                                     "depth", "nodes", "mate", "movetime"};
constexpr std::string_view commands[] = {"uci",      "debug", "isready", "setoption", "register", "ucinewgame",
                                         "position", "go",    "stop",    "ponderhit", "quit",     "d"};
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

// The position on the board as a record, to compare placements with (mayFollow): the pieces
// and the side to move. Out of line: the web build needs one copy.
[[gnu::noinline]] FenRecord recordOf(const Game& game) {
  FenRecord record;
  const Board& board = *game.getBoard();
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) {
      if (const Piece* piece = board.pieces[x][y]; piece != nullptr) record.squares[x][y] = piece->shortLetter();
    }
  }
  record.turn = game.getTurn();
  return record;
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
    const auto* const front = static_cast<const UciFrontEnd*>(uci);
    const std::size_t ply = static_cast<std::size_t>(front->lineStartPly) + front->lineMoves.size();
    return static_cast<int>(std::min<std::size_t>(ply, INT_MAX));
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
    startGame();
  } else if (command == "stop") {
    // The thinking time ends, and an open search; a late fault's move still comes only when
    // it is due.
    if (activeFaults != nullptr) activeFaults->stopThinking();
    if (!heldBestMove.empty()) releaseBestMove();
  } else if (command == "ponderhit") {
    // The predicted move was played: a pondering search becomes an ordinary one, which ends at
    // once unless it was also infinite, with its info lines again (a GUI may drop what came
    // while it pondered) and its bestmove.
    ponderHit = !heldBestMove.empty();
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
  bool began = false;
  if (!startLine(record, fen, began)) return false;
  const bool taken = extendLine(args, std::min(at + 1, args.size()));
  // A line from another start, such as the bare FEN of each position that some GUIs send, is of
  // the game answered last while its position may follow from that one.
  if (activeFaults != nullptr && began && answeredPly >= 0 &&
      !mayFollow(answered, answeredPly, recordOf(game), activeFaults->plyNow(this))) {
    startGame();
  }
  return taken;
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

bool UciFrontEnd::startLine(const FenRecord& record, const std::string& fen, bool& began) {
  // The same start: extendLine keeps what the new line shares with the old one. Its counters
  // may say another ply (a position repeated later in the game).
  if (positionText(record) == lineStart) {
    lineStartPly = plyOf(record);
    return true;
  }
  if (std::string fault; !setUpGame(record, &fault)) {
    refusePosition("invalid FEN (" + fault + ")", ": " + quoted(fen));
    return false;
  }
  beginLine(record);
  began = true;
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
  lineStartPly = plyOf(record);
  lineNodes.assign(1, game.moveTree->root);
  lineMoves.clear();
  lastPosition.clear();
  refusal.clear();
}

void UciFrontEnd::restartLine() {
  // The record was set up before, so it is set up again.
  (void)setUpGame(lineRecord, nullptr);
  beginLine(lineRecord);
  startGame();
}

void UciFrontEnd::startGame() {
  if (activeFaults != nullptr) activeFaults->newGame();
  answeredPly = -1;
}

void UciFrontEnd::noteAnswered() {
  if (activeFaults == nullptr) return;
  answered = recordOf(game);
  answeredPly = activeFaults->plyNow(this);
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
  std::string move = refusal.empty() ? game.chooseMove() : noMove;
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
    std::vector<ScoredLine> lines;
    if (multiPv > 1) {
      // The lines by their score, best first; the best is the move.
      lines = scoreLegalMoves(game, allowed, static_cast<std::size_t>(multiPv), side);
      move = lines.front().move.view();
    } else {
      // The engine's own rule, among the moves the GUI allows.
      if (!allowed.empty()) move = allowed[static_cast<std::uint32_t>(game.clock()) % allowed.size()];
      lines.push_back(scoreAfter(game, move, side));
    }
    // The milliseconds since "go", rounded up: a GUI may take a line that says 0 for none.
    const std::int64_t micros = game.microseconds() - started;
    const std::string time = std::to_string(std::max<std::int64_t>(1, (micros + 999) / 1000));
    reply.reserve(80 * (lines.size() + 1));
    // Scid empties its list of lines at the first update of a search's display, which comes
    // just after it has stored the best line: the best line goes first alone, then every line
    // in order, which Scid keeps each with its own score.
    for (std::size_t n = multiPv > 1 ? 0 : 1; n <= lines.size(); ++n) {
      const std::size_t k = n == 0 ? 0 : n - 1;
      if (!reply.empty()) reply += '\n';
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
      const std::string answer = game.chooseMove();
      game.playAs = -1;
      game.moveBack();
      if (!answer.starts_with(noMove)) bestMove += " ponder " + answer;
    }
  }
  if (activeFaults != nullptr && !pondering) noteAnswered();
  if (activeFaults != nullptr && !move.starts_with(noMove)) {
    if (pondering) {
      // The GUI may throw the pondered reply away: the faults wait for it to be played.
      faultsOwed = true;
      ponderMove = move;
      ponderGo = joined(args, 0, args.size());
    } else if (!activeFaults->answerGo(game, args, infinite, move, reply, bestMove)) {
      return;
    }
  }
  if (infinite || pondering) {
    say(reply);
    heldInfo = reply;
    heldSince = game.microseconds();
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
      startGame();
    }
  } else {
    say("info string unknown option: " + quoted(name));
  }
}

void UciFrontEnd::releaseBestMove(bool withInfo) {
  if (activeFaults != nullptr) activeFaults->releaseNow();
  if (heldBestMove.empty()) return;
  std::string info = std::move(heldInfo);
  std::string bestMove = std::move(heldBestMove);
  heldInfo.clear();
  heldBestMove.clear();
  holdingInfinite = false;
  const bool owed = faultsOwed && ponderHit;
  faultsOwed = false;
  ponderHit = false;
  // Written again later: their time is the milliseconds since "go" now.
  if (withInfo || owed) addToInfoTimes(info, (game.microseconds() - heldSince + 999) / 1000);
  if (owed) {
    // The GUI plays the pondered reply: the faults shape it now, as they do an ordinary go's.
    noteAnswered();
    if (!activeFaults->answerGo(game, split(ponderGo), false, ponderMove, info, bestMove)) return;
    withInfo = true;
  }
  if (withInfo) {
    info.append("\n").append(bestMove);
    writeLine(info);
  } else {
    say(bestMove);
  }
}
