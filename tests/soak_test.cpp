// A long random session, the same on every run, through the sanitizer build: hundreds of
// thousands of lines of legal and illegal moves, every command with and without trailing text,
// edit mode with random piece lines, new games, empty lines, CR LF, very long lines, NUL bytes
// and bytes above 127. The engine must answer every line in one of its reply forms, lose no
// reply, write nothing on standard error, and end only on the final "quit".
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "board.h"
#include "engineProcess.h"
#include "game.h"

using tarnwick::test::runEngine;

namespace {
constexpr std::uint64_t seed = 20261220;
constexpr std::size_t sessionLines = 300'000;
const std::string endMarker = "soak-end";

bool startsWith(const std::string& line, const char* word) { return line.rfind(word, 0) == 0; }

// Writes the session and follows it: always whether the engine is in edit mode, and, while the
// position is known (from "new" until something the engine decides by the clock), the position
// itself in a game of its own, from which it draws legal moves. It also counts the lines that
// must be answered as unknown commands, so that a lost reply shows.
class SessionWriter {
 public:
  std::string input;
  std::size_t lines = 0;
  std::size_t unknownCommands = 0;

  SessionWriter() {
    mirror.clock = [this] { return static_cast<std::int64_t>(rng() >> 2); };
    mirror.playAs = -1;
  }

  void write() {
    while (lines < sessionLines) {
      if (pick(1000) == 0) {
        send(longLine());  // about three hundred of them, up to 64 KB each
      } else if (editMode) {
        editLine();
      } else if (known) {
        knownLine();
      } else {
        unknownLine();
      }
    }
    if (editMode) send(".");
    send(endMarker);
    input += "quit\n";
    ++lines;
  }

 private:
  std::mt19937_64 rng{seed};
  Game mirror;
  bool known = true;    // the position on the engine's board is the mirror's
  int enginePlays = 1;  // while known: the side the engine plays, -1 for neither
  bool editMode = false;
  std::string last;  // the most recent non-empty line, as the engine handles it

  std::size_t pick(std::size_t n) { return static_cast<std::size_t>(rng() % n); }
  bool chance(unsigned percent) { return pick(100) < percent; }
  template <std::size_t N>
  const char* oneOf(const char* const (&words)[N]) {
    return words[pick(N)];
  }

  std::string square() { return {static_cast<char>('a' + pick(8)), static_cast<char>('1' + pick(8))}; }
  std::string moveText() {
    std::string text = square() + square();
    if (chance(10)) text += "qrbn"[pick(4)];
    return text;
  }
  // Any bytes but the line feed: NUL, carriage returns and bytes above 127 included.
  std::string noise(std::size_t length) {
    std::string text;
    while (text.size() < length) {
      const char c = static_cast<char>(pick(256));
      if (c != '\n') text += c;
    }
    return text;
  }
  std::string trailing() {
    static const char* const tails[] = {" ", "x", "game", " 1-0 {White resigns}", "\t", "\r", " \xe9\xff"};
    return chance(20) ? noise(1 + pick(12)) : tails[pick(std::size(tails))];
  }
  std::string commandWord() {
    static const char* const words[] = {"new",  "print",  "help", "go",      "force", "result",
                                        "undo", "remove", "redo", "replace", "edit"};
    std::string word = oneOf(words);
    if (chance(40)) word += trailing();
    return word;
  }
  // Lines a GUI or a person sends that the engine does not know.
  std::string foreignLine() {
    static const char* const foreign[] = {"xboard",
                                          "protover 2",
                                          "random",
                                          "level 40 5 0",
                                          "post",
                                          "hard",
                                          "easy",
                                          "time 30000",
                                          "otim 29950",
                                          "accepted done",
                                          "ping 7",
                                          "usermove e2e4",
                                          "setboard 8/8/8/8/8/8/8/8 w - - 0 1",
                                          "?",
                                          "st 5",
                                          "sd 3",
                                          "Quit",
                                          "EXIT",
                                          "New",
                                          " new",
                                          "e7e8Q",
                                          "e2e4 ",
                                          "e2e9",
                                          "e2",
                                          "e2e4q1",
                                          "computer",
                                          "name Someone",
                                          "draw"};
    switch (pick(4)) {
      case 0:
        return noise(1 + pick(40));
      case 1:
        return std::string(1, "0123456789ABCDZ"[pick(15)]) + noise(pick(20));
      default:
        return oneOf(foreign);
    }
  }
  std::string longLine() {
    const std::size_t length = 1000 + pick(64'000);
    return chance(50) ? std::string(length, 'x') : std::string("e2e4") + noise(length);
  }

  // Sends one line with a random line end and follows what the engine does with it.
  void send(const std::string& line) {
    const bool crlf = chance(10);
    input += line;
    input += crlf ? "\r\n" : "\n";
    ++lines;
    std::string handled = crlf ? line + "\r" : line;
    if (!handled.empty() && handled.back() == '\r') handled.pop_back();
    if (handled.empty()) {
      handled = last;
    } else {
      last = handled;
    }
    follow(handled);
  }

  void follow(const std::string& line) {
    if (editMode) {
      if (startsWith(line, ".")) editMode = false;
      return;
    }
    if (startsWith(line, "quit") || startsWith(line, "exit")) {
      ADD_FAILURE() << "the session would end early on " << testing::PrintToString(line);
    } else if (startsWith(line, "new")) {
      mirror.resetGame();
      mirror.playAs = -1;
      known = true;
      enginePlays = 1;
    } else if (startsWith(line, "print") || startsWith(line, "help")) {
    } else if (startsWith(line, "go")) {
      known = false;
    } else if (startsWith(line, "force") || startsWith(line, "result")) {
      enginePlays = -1;
    } else if (startsWith(line, "undo") || startsWith(line, "remove") || startsWith(line, "redo") ||
               startsWith(line, "replace")) {
      known = false;
    } else if (startsWith(line, "edit")) {
      editMode = true;
      known = false;
    } else if (Board::moveFormat(line)) {
      if (known && mirror.move(line)) {
        mirror.commitMove();
        if (gameOver()) {
          enginePlays = -1;  // the end of a game puts the engine in force mode
        } else if (enginePlays == mirror.getTurn()) {
          known = false;  // the engine answers with a move of its own choice
        }
      }
    } else {
      ++unknownCommands;
    }
  }

  bool gameOver() {
    mirror.playAs = mirror.getTurn();
    const bool over = mirror.chooseMove().starts_with(noMove);
    mirror.playAs = -1;
    return over;
  }
  std::string legalMove() {
    mirror.playAs = mirror.getTurn();
    std::string text = mirror.chooseMove();
    mirror.playAs = -1;
    return text;
  }

  // Some line fit for any state of normal mode, other than a move.
  void anyLine() {
    switch (pick(10)) {
      case 0:
        send("");
        break;
      case 1:
      case 2:
        send(foreignLine());
        break;
      default:
        send(commandWord());
        break;
    }
  }

  void knownLine() {
    const std::size_t roll = pick(100);
    if (roll < 50) {
      const std::string text = legalMove();
      if (text.starts_with(noMove) || mirror.moveTree->actual->turn > 160) {
        send(chance(50) ? "new" : "newgame");
        if (chance(70)) send("force");
      } else {
        send(text);
      }
    } else if (roll < 62) {
      send(moveText());
    } else if (roll < 70) {
      send(oneOf({"print", "help", "force", "result 1/2-1/2", "printout", "help me"}));
    } else if (roll < 82) {
      send(foreignLine());
    } else if (roll < 86) {
      send("");
    } else {
      anyLine();
    }
  }

  void unknownLine() {
    const std::size_t roll = pick(100);
    if (roll < 30) {
      send(chance(50) ? moveText()
                      : oneOf({"e2e4", "e7e5", "d2d4", "d7d5", "g1f3", "g8f6", "e1g1", "e8g8", "e4d5", "a7a8q", "h2h1n",
                               "e5d6", "b1c3", "f8c5"}));
    } else if (roll < 50) {
      send(chance(80) ? "go" : "goal");
    } else if (roll < 56) {
      send(oneOf({"undo", "remove", "redo", "replace", "undone", "redoing"}));
    } else if (roll < 60) {
      send("new");
      if (chance(70)) send("force");
    } else if (roll < 63) {
      send(chance(80) ? "edit" : "editor");
    } else {
      anyLine();
    }
  }

  void editLine() {
    const std::size_t roll = pick(100);
    if (roll < 45) {
      std::string piece(1, "PNBRQKpnbrqkxz"[pick(14)]);
      send(piece + (chance(95) ? square() : oneOf({"e9", "i1", "E4", "e", "e44"})));
    } else if (roll < 50) {
      send(oneOf({"#", "c", "print", "#x", "cz"}));
    } else if (roll < 58) {
      send(oneOf({"quit", "exit", "quit now", "new", "e2e4", "force", "go", "edit", "undo", "help"}));
    } else if (roll < 62) {
      send("");
    } else if (roll < 66) {
      send(noise(1 + pick(10)));
    } else if (roll < 72) {
      send(chance(70) ? "." : ". done");
    } else {
      std::string piece(1, "PNBRQKpnbrqkx"[pick(13)]);
      send(piece + square());
    }
  }
};

bool isMoveText(const std::string& text) { return Board::moveFormat(text); }

bool isDiagramLine(const std::string& line) {
  if (line == "   a b c d e f g h") return true;
  if (line.size() != 19 || line[0] < '1' || line[0] > '8' || line.compare(1, 2, "  ") != 0) return false;
  for (std::size_t i = 3; i < line.size(); i += 2) {
    if (std::string("KQRBNPkqrbnp#.").find(line[i]) == std::string::npos || line[i + 1] != ' ') return false;
  }
  return true;
}

bool isHelpLine(const std::string& line) {
  static const char* const words[] = {"quit", "print",  "new",  "go",      "force",
                                      "undo", "remove", "redo", "replace", "help"};
  for (const char* word : words) {
    if (line == word) return true;
  }
  return false;
}

struct Tally {
  std::size_t moves = 0, results = 0, illegal = 0, unknown = 0, editErrors = 0, help = 0, diagram = 0;
};

}  // namespace

TEST(Soak, LongRandomSessionIsAnsweredInTheProtocolsFormsAndEndsOnQuit) {
  SessionWriter session;
  session.write();
  ASSERT_GE(session.lines, sessionLines);

  const auto result = runEngine(session.input, std::chrono::seconds(600));
  ASSERT_FALSE(result.timedOut) << "the session did not end";
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err.substr(0, 4000), "") << "on standard error";

  const auto lines = result.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "feature myname=\"Tarnwick 0.3.0\" sigint=0 sigterm=0");
  EXPECT_EQ(lines.back(), "Error (unknown command): " + endMarker) << "the engine ended before the final quit";
  EXPECT_EQ(result.out.back(), '\n');

  Tally tally;
  std::size_t malformed = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.starts_with("move ") && isMoveText(line.substr(5))) {
      ++tally.moves;
    } else if (line == "1-0 {White mates}" || line == "0-1 {Black mates}" || line == "1/2-1/2 {Stalemate}") {
      ++tally.results;
    } else if (line.starts_with("Illegal move: ")) {
      ++tally.illegal;
    } else if (line.starts_with("Error (unknown command): ")) {
      ++tally.unknown;
    } else if (line.starts_with("Error (edit mode): ")) {
      ++tally.editErrors;
    } else if (isDiagramLine(line)) {
      ++tally.diagram;
    } else if (line.empty() || isHelpLine(line)) {
      ++tally.help;
    } else if (++malformed <= 5) {
      ADD_FAILURE() << "output line " << i << " has no reply form: " << testing::PrintToString(line.substr(0, 200));
    }
  }
  EXPECT_EQ(malformed, 0U);
  EXPECT_EQ(tally.unknown, session.unknownCommands) << "an unknown-command reply was lost or added";
  // The session reached every kind of reply, so it exercised what it was meant to.
  EXPECT_GT(tally.moves, 1000U);
  EXPECT_GT(tally.results, 10U);
  EXPECT_GT(tally.illegal, 1000U);
  EXPECT_GT(tally.editErrors, 1000U);
  EXPECT_GT(tally.diagram, 1000U);
  EXPECT_GT(tally.help, 1000U);
}
