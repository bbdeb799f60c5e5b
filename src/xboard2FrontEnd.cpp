#include "xboard2FrontEnd.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "board.h"
#include "commandLine.h"
#include "faults.h"
#include "fenRecord.h"
#include "frontEnd.h"
#include "game.h"
#include "moveChoice.h"
#include "moveScores.h"
#include "piece.h"

namespace {
// A mate as the protocol writes it: 100000 plus the moves to it.
constexpr long mateInOne = 100000 + 1;

// The features, in one line, and the line that ends them. myname follows the program's version.
std::string featureLines() {
  return "feature ping=1 setboard=1 usermove=1 playother=1 time=1 draw=1 reuse=1 analyze=1 pause=1 colors=0 san=0 "
         "sigint=0 sigterm=0 name=1 memory=1 smp=1 variants=\"normal,fischerandom\" myname=\"" +
         std::string(versionLine) + "\"\nfeature done=1";
}

// Commands taken without a word: options of the GUI the engine has no use for, its reports,
// and the clock commands when no --think clock reads them.
constexpr std::string_view silentCommands[] = {"xboard",   "accepted", "rejected", "hard", "easy",   "random",
                                               "computer", "name",     "rating",   "ics",  "memory", "cores",
                                               "egtpath",  "draw",     "bk",       "sd",   "nps"};

// The commands protocol 1 has too, handed to its dispatch as they are.
constexpr std::string_view sharedCommands[] = {"force", "go",   "undo", "remove",  "edit",
                                               "print", "help", "redo", "replace", "quit"};

// O-O or O-O-O, with letters or zeros, and perhaps a check sign.
bool isCastling(std::string_view move) {
  while (move.ends_with('+') || move.ends_with('#')) move.remove_suffix(1);
  return move == "O-O" || move == "0-0" || move == "O-O-O" || move == "0-0-0";
}

// The first word of a line and what follows it, without the spaces between.
std::pair<std::string_view, std::string_view> commandAndRest(std::string_view line) {
  const std::size_t start = std::min(line.find_first_not_of(' '), line.size());
  line.remove_prefix(start);
  const std::size_t end = std::min(line.find(' '), line.size());
  std::string_view rest = line.substr(end);
  rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
  return {line.substr(0, end), rest};
}

// Centiseconds since `started`, at least 1: a GUI may drop a line that says 0.
std::int64_t centisecondsSince(const Game& game, std::int64_t started) {
  return std::max<std::int64_t>(1, (game.microseconds() - started + 9999) / 10000);
}
}  // namespace

void Xboard2FrontEnd::greet() {
  if (activeFaults == nullptr) return;
  activeFaults->plyNow = [](const void*) { return gamePly(); };
  activeFaults->playMove = [](const std::string& move) { protocolTwo->play(move); };
}

void Xboard2FrontEnd::handleLine(const std::string& line) {
  if (editMode) {
    handleInput(line);
    if (!editMode) positionChanged();
    return;
  }
  const auto [command, rest] = commandAndRest(line);
  if (command.empty()) return;
  // A command handed to the xboard front end's dispatch has had the engine's reply there.
  bool replied = false;
  if (command == "protover") {
    if (rest != "1") features();
  } else if (command == "ping") {
    const std::string pong = "pong " + std::string(rest);
    if (activeFaults != nullptr) {
      activeFaults->answerPing(pong);
    } else {
      handleOutput(pong);
    }
  } else if (command == "post" || command == "nopost") {
    posting = command == "post";
  } else if (command == "time" || command == "otim" || command == "level" || command == "st") {
    if (activeFaults != nullptr) (void)activeFaults->takesCommand(line);
  } else if (command == "?") {
    // Move now: a move held by --think or a fault is written, through the faults' own rule.
    if (activeFaults != nullptr) (void)activeFaults->takesCommand("?");
  } else if (std::find(std::begin(silentCommands), std::end(silentCommands), command) != std::end(silentCommands)) {
  } else if (command == "usermove") {
    replied = userMove(std::string(rest));
  } else if (command == "setboard") {
    setBoard(rest);
  } else if (command == "variant") {
    variant(rest);
  } else if (command == "result") {
    over = true;
    handleInput("force");
    replied = true;
  } else if (command == "new") {
    game.chess960 = false;
    over = false;
    paused = false;
    handleInput("new");
    replied = true;
    if (analysing) game.playAs = -1;  // analysis goes on in force mode
    positionChanged();
  } else if (command == "undo" || command == "remove") {
    handleInput(std::string(command));
    replied = true;
    if (analysing) analyse();
  } else if (command == "playother") {
    game.playAs = 1 - game.getTurn();
  } else if (command == "white" || command == "black") {
    // The protocol's old commands: the engine plays the other colour.
    game.playAs = command == "white" ? 1 : 0;
  } else if (command == "pause" || command == "resume") {
    paused = command == "pause";
  } else if (command == "hint") {
    hint();
  } else if (command == "analyze") {
    handleInput("force");
    replied = true;
    analysing = true;
    analyse();
  } else if (command == "exit") {
    analysing = false;
  } else if (command == ".") {
    if (analysing) {
      handleOutput("stat01 1 " + std::to_string(analysedNodes) + " 1 0 " + std::to_string(analysedMoves) + " " +
                   analysedMove);
    }
  } else if (Board::moveFormat(line) || isCastling(line)) {
    replied = userMove(line);
  } else if (std::find(std::begin(sharedCommands), std::end(sharedCommands), command) != std::end(sharedCommands)) {
    handleInput(line);
    replied = true;
  } else {
    // A word that only begins like a command of protocol 1 ("newgame", "quitter") is none here.
    handleOutput("Error (unknown command): " + line);
  }
  // A pong waiting for a move that force, new or undo withdrew is written now.
  if (activeFaults != nullptr) activeFaults->dropWithdrawnMove();
  if (!replied) engineReply();
}

bool Xboard2FrontEnd::mayReply() {
  if (analysing || paused || over || refused) return false;
  replyStarted = game.microseconds();
  return true;
}

void Xboard2FrontEnd::features() {
  if (activeFaults != nullptr) return activeFaults->finishHandshake(featureLines(), true);
  handleOutput(featureLines());
}

bool Xboard2FrontEnd::userMove(const std::string& text) {
  if (refused) {
    handleOutput("Illegal move: " + text);
    return false;
  }
  const std::string move = read(text);
  // What is no move, and a castling that the position does not allow, are refused in the words
  // the GUI sent.
  bool legal = Board::moveFormat(move);
  if (legal && move != text) {
    game.goActualLayout();
    legal = game.move(move);
    if (legal) game.moveBack();
  }
  if (!legal) {
    handleOutput("Illegal move: " + text);
    return false;
  }
  const Move* const before = game.moveTree->actual;
  handleInput(move);
  if (analysing && game.moveTree->actual != before) analyse();
  return true;
}

void Xboard2FrontEnd::setBoard(std::string_view fen) {
  FenRecord record;
  std::string fault;
  const int playing = game.playAs;
  if (!readFen(fen, record, &fault, FenPositions::reachable,
               game.chess960 ? FenCastling::chess960 : FenCastling::standard) ||
      !game.setupFen(record, &fault)) {
    handleOutput("tellusererror Illegal position");
    refused = true;
    return;
  }
  // The GUI's mode stays: setboard comes after force, and the engine moves after go.
  game.playAs = playing;
  // The faults count the position's plies by its own move counters.
  gameStartPly = plyOf(record);
  // What the reader forgave, as the UCI program says it, in a comment line.
  std::vector<std::string> notes = record.forgiven;
  if (!record.unread.empty()) {
    std::string skipped = "unknown words skipped:";
    for (const std::string& word : record.unread) skipped.append(" ").append(word);
    notes.push_back(skipped);
  }
  if (!notes.empty()) {
    std::string line = "# FEN taken with changes: ";
    for (std::size_t i = 0; i < notes.size(); ++i) line.append(i > 0 ? "; " : "").append(notes[i]);
    handleOutput(line);
  }
  if (activeFaults != nullptr) activeFaults->newGame();
  positionChanged();
}

void Xboard2FrontEnd::variant(std::string_view name) {
  game.chess960 = name == "fischerandom";
  if (name != "normal" && name != "fischerandom") handleOutput("Error (unsupported variant): " + std::string(name));
}

void Xboard2FrontEnd::positionChanged() {
  refused = false;
  if (analysing) analyse();
}

std::string Xboard2FrontEnd::thinkingLine(const std::string& move, std::size_t nodes, std::int64_t started) {
  const ScoredLine line = scoreAfter(game, move, game.getTurn());
  return "1 " + std::to_string(line.mates ? mateInOne : line.centipawns) + " " +
         std::to_string(centisecondsSince(game, started)) + " " + std::to_string(nodes) + " " + written(move);
}

void Xboard2FrontEnd::play(const std::string& move) {
  game.goActualLayout();
  if (posting) handleOutput(thinkingLine(move, game.candidatesTried, replyStarted));
  playMoveAs(move, written(move));
}

void Xboard2FrontEnd::analyse() {
  if (refused) return;
  const std::int64_t started = game.microseconds();
  game.goActualLayout();
  const int playing = game.playAs;
  game.playAs = game.getTurn();
  const std::string move = game.chooseMove();
  game.playAs = playing;
  if (move.starts_with(noMove)) return;
  analysedNodes = game.candidatesTried;
  analysedMoves = game.moveTree->current->choices.size();
  analysedMove = written(move);
  handleOutput(thinkingLine(move, analysedNodes, started));
}

void Xboard2FrontEnd::hint() {
  if (refused || over) return;
  game.goActualLayout();
  const int playing = game.playAs;
  game.playAs = game.getTurn();
  const std::string move = moveChoice.preview(game).move;
  game.playAs = playing;
  if (!move.starts_with(noMove)) handleOutput("Hint: " + written(move));
}

std::string Xboard2FrontEnd::written(const std::string& move) const {
  if (!game.chess960 || move.size() != 4) return move;
  const int from = Board::squareIndex(move[0], move[1]);
  const int to = Board::squareIndex(move[2], move[3]);
  const Piece* const king = game.getBoard()->getPiece(from / 10, from % 10);
  const Piece* const rook = game.getBoard()->getPiece(to / 10, to % 10);
  if (king == nullptr || rook == nullptr || king != game.getKing(king->getColor()) ||
      rook->getColor() != king->getColor()) {
    return move;
  }
  return to / 10 > from / 10 ? "O-O" : "O-O-O";
}

std::string Xboard2FrontEnd::read(std::string_view move) const {
  if (!isCastling(move)) return std::string(move);
  const bool shortSide = move.size() < 5 || (move[4] != 'O' && move[4] != '0');
  const Piece* const king = game.getKing(game.getTurn());
  if (king == nullptr || !Piece::onBoard(king->getX(), king->getY())) return std::string(move);
  const int x = king->getX();
  const int y = king->getY();
  auto square = [y](int file) { return std::string{static_cast<char>('a' + file), static_cast<char>('1' + y)}; };
  if (!game.chess960) return square(x) + square(shortSide ? x + 2 : x - 2);
  // Chess960: the king onto the outermost unmoved rook on that side, as X-FEN's KQkq name it.
  for (int file = shortSide ? 7 : 0; shortSide ? file > x : file < x; file += shortSide ? -1 : 1) {
    const Piece* const rook = game.getBoard()->getPiece(file, y);
    if (rook != nullptr && !rook->hasMoved && rook->getColor() == king->getColor() &&
        (rook->shortLetter() == 'R' || rook->shortLetter() == 'r')) {
      return square(x) + square(file);
    }
  }
  return std::string(move);
}
