// Self-check of the engine's output: hundreds of games driven through the real binary, with
// random move texts, "go", "force" and take-backs, and every line the engine prints checked
// against the forms the protocol allows.
//
// The driver keeps a library game beside the engine's: it offers move texts from that game's
// candidates (and random ones), keeps a text when the engine does not answer "Illegal move",
// and plays every "move X" of the engine on it, so that each reply can also be checked against
// the position it was given in.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "board.h"
#include "engineProcess.h"
#include "frontEnd.h"
#include "game.h"
#include "piece.h"

using tarnwick::test::EngineSession;

namespace {

using Lines = std::vector<std::string>;

constexpr unsigned seed = 20261220;
constexpr int games = 300;
constexpr unsigned maxPlies = 200;

// An unknown command whose reply closes the engine's answer to the command before it.
const std::string sentinel = "sync";
const std::string sentinelReply = "Error (unknown command): " + sentinel;

const std::array<std::string, 3> resultLines = {"1-0 {White mates}", "0-1 {Black mates}", "1/2-1/2 {Stalemate}"};

// Is `line` one of the forms the engine may print after its feature line?
bool inProtocol(const std::string& line) {
  if (line.starts_with("move ")) return Board::moveFormat(line.substr(5));
  if (std::find(resultLines.begin(), resultLines.end(), line) != resultLines.end()) return true;
  for (const char* prefix : {"Illegal move: ", "Error (unknown command): ", "Error (edit mode): "}) {
    if (line.starts_with(prefix)) return true;
  }
  return false;
}

// Does the side to move have a legal move? Each candidate is tried and taken back.
bool hasLegalMove(Game& game) {
  PieceList pieces;
  game.getBoard()->getPieces(game.getTurn(), pieces);
  MoveList candidates;
  for (Piece* piece : pieces) piece->getMoves(candidates);
  for (const std::string& text : candidates) {
    if (game.move(text)) {
      game.moveBack();
      return true;
    }
  }
  return false;
}

// Protocol commands the engine does not know, and texts that only look like moves.
const std::vector<std::string> strangers = {
    "xboard", "protover 2", "level 40 5 0", "time 3000", "otim 3000", "post", "hard", "random", "hint", "?",
    "e2e4 ",  "e7e8Q",      "E2E4",         "e2-e4",     "Nf3",       "a1a1", "h8h8", "e2e4k",  "0-0",  "movenow"};

class SelfCheck {
 public:
  explicit SelfCheck(unsigned s) : random(s) {}

  void run() {
    std::string line;
    ASSERT_TRUE(engine.readLine(line));
    ASSERT_EQ(line, featureLine);
    for (int game = 0; game < games && !::testing::Test::HasFatalFailure(); ++game) {
      playOneGame();
      if (::testing::Test::HasFailure()) {
        ADD_FAILURE() << "in game " << game << " after: " << history;
        return;
      }
    }
    const auto end = engine.wait();
    EXPECT_TRUE(end.exitedCleanly());
    EXPECT_EQ(end.out, "") << "output after the last command";
  }

  int results = 0;
  int engineMoves = 0;

 private:
  void playOneGame() {
    history.clear();
    send("new");
    // Take-backs may hold a game below the ply cap for a while; the command count ends it too.
    for (unsigned commands = 0; !gameOver && mirror.moveTree->actual->turn < maxPlies && commands < 3 * maxPlies &&
                                !::testing::Test::HasFailure();
         ++commands) {
      send(nextCommand());
    }
  }

  std::string nextCommand() {
    const int roll = std::uniform_int_distribution<int>(0, 99)(random);
    if (roll < 8) return mirror.playAs == -1 ? "go" : "force";
    if (roll < 11) return roll == 8 ? "remove" : "undo";
    if (roll < 14) return strangers[pick(strangers.size())];
    if (roll < 24) return randomText();
    PieceList pieces;
    mirror.getBoard()->getPieces(mirror.getTurn(), pieces);
    MoveList candidates;
    for (Piece* piece : pieces) piece->getMoves(candidates);
    return candidates.empty() ? randomText() : candidates[pick(candidates.size())];
  }

  // Two random squares, sometimes with a promotion letter, sometimes an invalid one.
  std::string randomText() {
    std::string text;
    for (int i = 0; i < 2; ++i) {
      text += static_cast<char>('a' + pick(8));
      text += static_cast<char>('1' + pick(8));
    }
    if (pick(4) == 0) text += "qrbnkQ"[pick(6)];
    return text;
  }

  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); }

  // Sends the command with the sentinel behind it and checks everything printed in between.
  void send(const std::string& command) {
    history += "'" + command + "' ";
    engine.send(command + "\n" + sentinel + "\n");
    Lines reply;
    std::string line;
    for (;;) {
      ASSERT_TRUE(engine.readLine(line, std::chrono::seconds(60))) << "no answer to " << command;
      if (line == sentinelReply) break;
      EXPECT_TRUE(inProtocol(line)) << "'" << line << "' answering '" << command << "'";
      reply.push_back(line);
    }
    follow(command, reply);
  }

  // Plays the command on the library game and checks that the reply is what it calls for.
  void follow(const std::string& command, const Lines& reply) {
    std::size_t next = 0;
    auto take = [&]() -> std::string { return next < reply.size() ? reply[next++] : std::string("(nothing)"); };
    if (command.starts_with("new")) {
      mirror.resetGame();
      gameOver = false;
    } else if (command.starts_with("go")) {
      mirror.playAs = mirror.getTurn();
    } else if (command.starts_with("force")) {
      mirror.playAs = -1;
    } else if (command.starts_with("undo") || command.starts_with("remove")) {
      mirror.moveBack(command.starts_with("undo") ? 1 : 2);
      mirror.commitMove();
    } else if (Board::moveFormat(command)) {
      mirror.goActualLayout();
      if (mirror.move(command)) {
        mirror.commitMove();
        expectResultIfOver(take);
      } else {
        EXPECT_EQ(take(), "Illegal move: " + command);
      }
    } else {
      EXPECT_EQ(take(), "Error (unknown command): " + command);
    }
    if (!gameOver && mirror.playAs == mirror.getTurn() && hasLegalMove(mirror)) {
      const std::string line = take();
      ASSERT_TRUE(line.starts_with("move ")) << "the engine should have moved, answering '" << command << "'";
      const std::string text = line.substr(5);
      mirror.goActualLayout();
      ASSERT_TRUE(mirror.move(text)) << "the engine played the illegal " << text;
      mirror.commitMove();
      ++engineMoves;
      expectResultIfOver(take);
    }
    while (next < reply.size()) ADD_FAILURE() << "unexpected '" << reply[next++] << "' answering '" << command << "'";
  }

  // After a move: a position where the side to move has no legal move ends the game.
  template <typename Take>
  void expectResultIfOver(Take& take) {
    if (hasLegalMove(mirror)) return;
    const int side = mirror.getTurn();
    const bool mated = mirror.inCheck(mirror.getKing(side));
    EXPECT_EQ(take(), mated ? resultLines[side == 1 ? 0 : 1] : resultLines[2]);
    mirror.playAs = -1;
    gameOver = true;
    ++results;
  }

  EngineSession engine;
  Game mirror;
  std::mt19937 random;
  bool gameOver = false;
  std::string history;
};

TEST(SelfCheck, EveryLineOfHundredsOfGamesIsAProtocolLine) {
  SelfCheck check(seed);
  check.run();
  // The driver must have exercised the engine's replies and its game ends, not only refusals.
  EXPECT_GT(check.engineMoves, 1000);
  EXPECT_GT(check.results, 0);
  RecordProperty("engine_moves", check.engineMoves);
  RecordProperty("results", check.results);
}

}  // namespace
