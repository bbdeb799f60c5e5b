#include "frontEnd.h"

#include <cstdlib>
#include <string_view>

#include "board.h"
#include "faults.h"
#include "game.h"
#include "moveChoice.h"
#include "transcript.h"
#include "xboard2FrontEnd.h"

namespace {
Game* newXboardGame() {
  auto* game = new Game();
  game->announceResult = announceResult;
  return game;
}
}  // namespace

int eColor = 0;
Game* currentGame = newXboardGame();
bool editMode = false;
Xboard2FrontEnd* protocolTwo = nullptr;
int gameStartPly = 0;

void playMoveAs(const std::string& move, const std::string& written) {
  currentGame->goActualLayout();
  currentGame->move(move);
  handleOutput("move " + written);
  currentGame->commitMove();
  currentGame->endGame();
}

namespace {
// A line shorter than the word compares unequal, and whatever follows the word is ignored.
bool startsWith(const std::string& line, std::string_view word) { return line.compare(0, word.size(), word) == 0; }

constexpr const char* helpText = "\nquit\nprint\nnew\ngo\nforce\nundo\nremove\nredo\nreplace\nhelp\n";

void handleEditLine(const std::string& input) {
  if (startsWith(input, ".")) {
    editMode = false;
    // With faults, the engine answers the position set up when it is to move (the edit withdrew
    // a move held for the old one); the plain engine keeps its dialogue and answers at the next
    // command.
    if (activeFaults != nullptr) engineReply();
  } else if (startsWith(input, "#")) {
    currentGame->clear();
  } else if (startsWith(input, "print")) {
    currentGame->getBoard()->printBoard();
  } else if (startsWith(input, "c")) {
    eColor = eColor == 0 ? 1 : 0;
  } else if (!currentGame->modSquare(input, eColor)) {
    handleOutput("Error (edit mode): " + input);
  }
}

void playMove(const std::string& reply) { playMoveAs(reply, reply); }

void opponentMove(const std::string& input) {
  currentGame->goActualLayout();
  if (currentGame->move(input)) {
    if (activeFaults != nullptr && activeFaults->refusesMove()) {
      // The move is not committed yet, so taking it back leaves the actual position as it was.
      currentGame->moveBack();
      handleOutput("Illegal move: " + input);
      return;
    }
    currentGame->commitMove();
    currentGame->endGame();
  } else {
    handleOutput("Illegal move: " + input);
  }
}
}  // namespace

// When the engine is to move and has a legal move, it plays it at once and announces it (or as
// the faults of the run say, when there are any); protocol 2 may hold the reply back and
// announces the move in its own way.
void engineReply() {
  if (protocolTwo != nullptr && !protocolTwo->mayReply()) return;
  if (activeFaults != nullptr && activeFaults->holdingMove()) return;
  const std::string reply = moveChoice.choose(*currentGame).move;
  if (reply.starts_with(noMove)) return;
  if (const auto seed = moveChoice.seedToSay()) handleOutput("# seed " + std::to_string(*seed));
  if (activeFaults != nullptr) return activeFaults->answerXboardMove(*currentGame, reply);
  if (protocolTwo != nullptr) return protocolTwo->play(reply);
  playMove(reply);
}

bool handleInput(std::string input) {
  if (editMode) {
    handleEditLine(input);
    return true;
  }
  if (activeFaults != nullptr && activeFaults->takesCommand(input)) return true;
  Game& game = *currentGame;
  if (startsWith(input, "quit") || startsWith(input, "exit")) {
    if (activeFaults != nullptr) activeFaults->quitting();
    std::exit(0);
  } else if (startsWith(input, "new")) {
    game.resetGame();
    gameStartPly = 0;
    if (activeFaults != nullptr) activeFaults->newGame();
  } else if (startsWith(input, "print")) {
    game.getBoard()->printBoard();
  } else if (startsWith(input, "help")) {
    handleOutput(helpText);
  } else if (startsWith(input, "go")) {
    game.playAs = game.getTurn();
  } else if (startsWith(input, "force") || startsWith(input, "result")) {
    game.playAs = -1;
  } else if (startsWith(input, "undo")) {
    game.moveBack();
    game.commitMove();
  } else if (startsWith(input, "remove")) {
    game.moveBack(2);
    game.commitMove();
  } else if (startsWith(input, "redo")) {
    game.moveForward();
    game.commitMove();
  } else if (startsWith(input, "replace")) {
    game.moveForward(2);
    game.commitMove();
  } else if (startsWith(input, "edit")) {
    game.goActualLayout();
    editMode = true;
    eColor = 0;
    if (activeFaults != nullptr) {
      // The edit begins a new game, at the plies of the one edited (no counters say otherwise),
      // which withdraws a held move; with faults the engine answers when the edit ends, for the
      // position set up, never for the one being left.
      activeFaults->newGame();
      return true;
    }
  } else if (Board::moveFormat(input)) {
    opponentMove(input);
  } else {
    handleOutput("Error (unknown command): " + input);
  }
  engineReply();
  return true;
}

void handleInputLine(std::string line) {
  static std::string last;
  if (activeTranscript != nullptr) activeTranscript->read(line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (protocolTwo != nullptr) return protocolTwo->handleLine(line);
  if (line.empty()) {
    line = last;
  } else {
    last = line;
  }
  handleInput(line);
}

void announceResult(GameResult result) {
  switch (result) {
    case GameResult::whiteMates:
      handleOutput("1-0 {White mates}");
      break;
    case GameResult::blackMates:
      handleOutput("0-1 {Black mates}");
      break;
    case GameResult::stalemate:
      handleOutput("1/2-1/2 {Stalemate}");
      break;
  }
  // This nested call sets playAs to -1, which matches no turn, so its own engineReply finds no
  // move and the recursion ends.
  handleInput("force");
}

int gamePly() {
  return gameStartPly + static_cast<int>(currentGame->moveTree->current->turn - currentGame->moveTree->root->turn);
}

void greet() {
  if (protocolTwo != nullptr) return protocolTwo->greet();
  if (activeFaults == nullptr) {
    handleOutput(featureLine);
    return;
  }
  activeFaults->plyNow = [](const void*) { return gamePly(); };
  activeFaults->playMove = playMove;
  activeFaults->finishHandshake(featureLine, true);
}

bool handleOutput(std::string output) {
  if (activeFaults != nullptr) {
    activeFaults->writeLines(std::move(output));
    return true;
  }
  output += '\n';
  writeOutput(output);
  return true;
}
