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
#include "moveChoice.h"
#include "piece.h"
#include "transcript.h"

namespace {
constexpr std::string_view startFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
// The parameters of "go" that take a number; the engine answers at once whatever they say.
constexpr std::string_view numberedGoParameters[] = {"wtime", "btime", "winc", "binc",    "movestogo",
                                                     "depth", "nodes", "mate", "movetime"};
constexpr std::string_view commands[] = {"uci",      "debug", "isready", "setoption", "register", "ucinewgame",
                                         "position", "go",    "stop",    "ponderhit", "quit",     "d"};
// The options the engine declares in its answer to "uci", as it declares them and in this
// order: its own first, then those that managers, bots and GUIs set on every engine. Each
// declaration is also the rule its values keep: a spin a whole number from its min to its max,
// a check true or false, a button none, a string any. What a value changes is setOption's.
enum class DeclaredOption : std::uint8_t {
  multiPv,
  ponder,
  chess960,
  threads,
  hash,
  clearHash,
  moveOverhead,
  syzygyPath,
  showWdl,
  analyseMode,
  opponent,
  debugLogFile
};
// In the order of DeclaredOption.
constexpr std::string_view declaredOptions[] = {
    "option name MultiPV type spin default 1 min 1 max 256",
    "option name Ponder type check default false",
    "option name UCI_Chess960 type check default false",
    "option name Threads type spin default 1 min 1 max 1024",
    "option name Hash type spin default 16 min 1 max 33554432",
    "option name Clear Hash type button",
    "option name Move Overhead type spin default 10 min 0 max 5000",
    "option name SyzygyPath type string default <empty>",
    "option name UCI_ShowWDL type check default false",
    "option name UCI_AnalyseMode type check default false",
    "option name UCI_Opponent type string default <empty>",
    "option name Debug Log File type string default <empty>",
};

// The name a declaration gives its option.
std::string_view optionName(std::string_view declaration) {
  constexpr std::string_view before = "option name ";
  return declaration.substr(before.size(), declaration.find(" type ") - before.size());
}

// The word after `key` (" type ", " min ", " max ") in a declaration.
std::string_view declared(std::string_view declaration, std::string_view key) {
  const std::size_t at = declaration.find(key) + key.size();
  return declaration.substr(at, declaration.find(' ', at) - at);
}

// The chances of a win, a draw and a loss in permille for the side a score is for, as
// UCI_ShowWDL adds them to an info line: " wdl W D L". W is a sigmoid of the centipawns S,
// 500 + 500 u / (|u| + wdlScale) for u = S - wdlMidpoint (the division in whole numbers, toward
// 0), L the same for u = -S - wdlMidpoint, and D the rest: W rises and L falls with S, and the
// two never add up to more than 1000. A level score gives 167 666 167, a queen up about
// 937 21 42. In whole numbers, without the floating-point library, which the browser's download
// would carry.
constexpr long wdlMidpoint = 200;
constexpr long wdlScale = 100;
std::string wdlText(long win, long draw, long loss) {
  char text[72];
  std::snprintf(text, sizeof text, " wdl %ld %ld %ld", win, draw, loss);
  return text;
}
std::string wdlOfCentipawns(long centipawns) {
  const auto permille = [](long u) { return 500 + 500 * u / ((u < 0 ? -u : u) + wdlScale); };
  const long win = permille(centipawns - wdlMidpoint);
  const long loss = std::min(permille(-centipawns - wdlMidpoint), 1000 - win);
  return wdlText(win, 1000 - win - loss, loss);
}
// An info string quotes at most this many bytes of what it was sent.
constexpr std::size_t quotedBytes = 100;

// Ends `text` with a line end and writes it in one write, flushed: the GUI waits for each reply.
void writeLine(std::string& text) {
  if (activeFaults != nullptr) return activeFaults->writeLines(std::move(text));
  text += '\n';
  writeOutput(text);
}

void say(std::string_view text) {
  std::string line(text);
  writeLine(line);
}

bool isSpace(char c) { return lineSpace.find(c) != std::string_view::npos; }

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
  std::string text = escapedText(input.substr(0, quotedBytes));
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

// What the option of `declaration` takes, when `value` (or no value, unless `valueGiven`) is not
// one of its values; empty when it is, a spin's number then in `number`.
std::string valueRefusal(std::string_view declaration, const std::string& value, bool valueGiven,
                         std::int64_t& number) {
  const std::string_view type = declared(declaration, " type ");
  if (type == "spin") {
    const std::string_view low = declared(declaration, " min ");
    const std::string_view high = declared(declaration, " max ");
    const auto read =
        wholeNumber(value, wholeNumber(low, 0, INT64_MAX).value_or(0), wholeNumber(high, 0, INT64_MAX).value_or(0));
    number = read.value_or(0);
    return read ? std::string() : std::string("a whole number from ").append(low).append(" to ").append(high);
  }
  if (type == "check") {
    return equalsIgnoringCase(value, "true") || equalsIgnoringCase(value, "false") ? "" : "true or false";
  }
  return type == "button" && valueGiven ? "no value" : "";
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
  if (activeTranscript != nullptr) activeTranscript->read(line);
  line = withoutTrailingSpace(line);
  if (continuesLastPosition(line)) return true;
  const Tokens tokens = splitWords(line);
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
    for (const std::string_view option : declaredOptions) say(option);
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
  Tokens moves = splitWords(added);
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

std::string UciFrontEnd::scoreText(const ScoredLine& line) const {
  std::string text = line.mates ? "score mate 1" : "score cp " + std::to_string(line.centipawns);
  if (showWdl) {
    text.append(line.mates        ? wdlText(1000, 0, 0)
                : line.stalemates ? wdlText(0, 1000, 0)
                                  : wdlOfCentipawns(line.centipawns));
  }
  return text;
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
    const bool mated = game.inCheck(game.getKing(side));
    reply = mated ? "info depth 0 score mate 0" : "info depth 0 score cp 0";
    if (showWdl) reply += wdlText(0, mated ? 0 : 1000, mated ? 1000 : 0);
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
      lines = scoreLegalMoves(game, allowed, static_cast<std::size_t>(multiPv), side);
      if (!scripted) {
        move = lines.front().move.view();
      } else if (const auto at = std::find_if(lines.begin(), lines.end(),
                                              [&](const ScoredLine& line) { return line.move == move; });
                 at != lines.end()) {
        std::rotate(lines.begin(), at, at + 1);
      } else {
        lines.pop_back();
        lines.insert(lines.begin(), scoreAfter(game, move, side));
      }
    } else {
      // The engine's own rule, among the moves the GUI allows.
      if (!scripted && !allowed.empty()) move = moveChoice.pickAmong(game, allowed);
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
      reply += scoreText(lines[k]);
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
    // Read before the line goes out: whoever reads it has waited no longer than the engine counts.
    heldSince = game.microseconds();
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

// Cold: set a few times a game, it is compiled for size (the browser's download).
[[gnu::cold]] void UciFrontEnd::setOption(const Tokens& args, Tokens& unknown) {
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
  // The value as sent, spaces inside it kept (a path may hold two): from its first word to its
  // last, all views of the one command line.
  std::string value;
  if (at + 1 < args.size()) {
    const char* const first = args[at + 1].data();
    value.assign(first, static_cast<std::size_t>(args.back().data() + args.back().size() - first));
  }
  const bool valueGiven = at < args.size();
  const auto* option =
      std::find_if(std::begin(declaredOptions), std::end(declaredOptions),
                   [&](std::string_view declaration) { return equalsIgnoringCase(name, optionName(declaration)); });
  if (option == std::end(declaredOptions)) {
    say("info string unknown option: " + quoted(name));
    return;
  }
  std::int64_t number = 0;
  const std::string wanted = valueRefusal(*option, value, valueGiven, number);
  if (!wanted.empty()) {
    std::string refused("info string option ");
    refused.append(quoted(name)).append(" takes ").append(wanted).append(", not '").append(quoted(value));
    say(refused.append("': unchanged"));
    return;
  }
  const bool isTrue = equalsIgnoringCase(value, "true");
  switch (static_cast<DeclaredOption>(option - std::begin(declaredOptions))) {
    case DeclaredOption::multiPv:
      multiPv = static_cast<int>(number);
      break;
    case DeclaredOption::ponder:
      ponder = isTrue;
      break;
    case DeclaredOption::chess960:
      if (game.chess960 != isTrue) {
        // Castling is written and read in the other way from now on: a new game, as after
        // "ucinewgame", so that no line mixes the two.
        game.chess960 = isTrue;
        game.resetGame();
        beginLine(startRecord());
        startGame();
      }
      break;
    case DeclaredOption::moveOverhead:
      if (activeFaults != nullptr) activeFaults->moveOverhead = number;
      break;
    case DeclaredOption::showWdl:
      showWdl = isTrue;
      break;
    case DeclaredOption::debugLogFile:
      setLogFile(value == "<empty>" ? std::string() : value);
      break;
    default:
      break;
  }
  // Threads, Hash, Clear Hash, SyzygyPath, UCI_AnalyseMode and UCI_Opponent change nothing in an
  // engine that does not search: taken, so that the managers and bots that set them play on.
}

void UciFrontEnd::setLogFile(const std::string& path) {
  if (path == logFile) return;  // the transcript in force goes on, not emptied again
  if (logFile.empty() && activeTranscript != nullptr) {
    // --log keeps its transcript for the whole run; a GUI may send the default at start.
    if (!path.empty())
      say("info string option Debug Log File: the transcript stays in the file --log named: unchanged");
    return;
  }
  std::string why;
  if (!startTranscript(path, why)) {
    say(std::string("info string option Debug Log File: ").append(escapedText(why)).append(": unchanged"));
    return;
  }
  logFile = path;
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
    if (!activeFaults->answerGo(game, splitWords(ponderGo), false, ponderMove, info, bestMove)) return;
    withInfo = true;
  }
  if (withInfo) {
    info.append("\n").append(bestMove);
    writeLine(info);
  } else {
    say(bestMove);
  }
}
