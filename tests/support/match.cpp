/*
 * Plays a game between two players while a Game acts as referee, deciding which moves are legal
 * and when the game is over. playGame announces the start to both players, then in turn asks the
 * side to move for a move, passing the full list of moves so far and both clocks, and plays the
 * answer on the referee. A player is an engine spoken to over UCI or the xboard protocol, or a
 * fixed list of moves. The engine players talk through Conversation, which also logs the lines it
 * reads.
 */
#include "match.h"

#include <cctype>
#include <map>
#include <sstream>
#include <stdexcept>

#include "board.h"
#include "game.h"
#include "moveChoice.h"
#include "piece.h"

namespace tarnwick::test {

const char* endingName(Ending ending) {
  switch (ending) {
    case Ending::whiteMates:
      return "white mates";
    case Ending::blackMates:
      return "black mates";
    case Ending::stalemate:
      return "stalemate";
    case Ending::threefoldRepetition:
      return "threefold repetition";
    case Ending::fiftyMoves:
      return "fifty moves";
    case Ending::bareKings:
      return "bare kings";
    case Ending::insufficientMaterial:
      return "insufficient material";
    case Ending::illegalMove:
      return "illegal move";
    case Ending::plyLimit:
      return "ply limit";
  }
  return "?";
}

namespace {

// Applies to each line and not to the whole reply: an engine that keeps writing lines may take
// longer in total.
constexpr std::chrono::seconds replyTimeout{30};

std::string joined(const std::vector<std::string>& moves) {
  std::string text;
  // Each move brings its own leading space, so {"e2e4", "e7e5"} gives " e2e4 e7e5", ready to
  // follow "moves".
  for (const std::string& move : moves) text.append(" ").append(move);
  return text;
}

// A session that keeps what the engine wrote.
class Conversation {
 public:
  // The log is held by reference, so the caller's string must outlive the Conversation.
  Conversation(const std::string& binary, const std::vector<std::string>& args, std::string& written)
      : session(binary, args), transcript(written) {}
  void send(const std::string& line) { session.send(line + "\n"); }
  // Reads lines until one starts with `prefix`; empty when the engine ended or went silent.
  std::string readUntil(const std::string& prefix) {
    std::string line;
    while (session.readLine(line, replyTimeout)) {
      // Lines passed over on the way are logged as well as the one that matches.
      transcript.append(line).append("\n");
      if (line.starts_with(prefix)) return line;
    }
    return {};
  }

 private:
  EngineSession session;
  std::string& transcript;
};

// Sends the whole game anew before each move, so only the start position is kept here between
// calls. Construction starts the engine and throws when it does not answer "uci" with "uciok".
class UciPlayer final : public Player {
 public:
  UciPlayer(const std::string& binary, const std::vector<std::string>& args) : engine(binary, args, written) {
    engine.send("uci");
    if (engine.readUntil("uciok").empty()) throw std::runtime_error(binary + ": no uciok");
  }
  void newGame(const GameStart& start, int) override {
    position = start.fen.empty() ? "position startpos" : "position fen " + start.fen;
    engine.send("ucinewgame");
    // Waiting for "readyok" lets the engine finish its preparations here, outside the time that
    // playGame measures around move().
    engine.send("isready");
    engine.readUntil("readyok");
  }
  std::string move(const std::vector<std::string>& moves, long whiteMs, long blackMs, long incrementMs) override {
    // After one move each from the usual start this sends "position startpos moves e2e4 e7e5";
    // without moves the word "moves" is left out.
    engine.send(position + (moves.empty() ? "" : " moves" + joined(moves)));
    const std::string increment = std::to_string(incrementMs);
    engine.send("go wtime " + std::to_string(whiteMs) + " btime " + std::to_string(blackMs) + " winc " + increment +
                " binc " + increment);
    std::istringstream line(engine.readUntil("bestmove "));
    std::string word;
    std::string chosen;
    // Only the second word counts: "bestmove e2e4 ponder e7e5" gives "e2e4". When the engine ended
    // or went silent the line is empty, and so is the result.
    line >> word >> chosen;
    return chosen;
  }

 private:
  Conversation engine;
  std::string position;
};

// Here the engine keeps the game itself and is told just the opponent's moves. `played` is the
// index of the first move it may not know yet, and `mySide` is 0 for white and 1 for black.
class XboardPlayer final : public Player {
 public:
  XboardPlayer(const std::string& binary, const std::vector<std::string>& args) : engine(binary, args, written) {
    engine.readUntil("feature ");
  }
  void newGame(const GameStart& start, int side) override {
    engine.send("new");
    if (!start.fen.empty()) engine.send(editCommands(start.fen));
    played = 0;
    mySide = side;
  }
  std::string move(const std::vector<std::string>& moves, long, long, long) override {
    // Protocol 1: white's first move is asked by "go"; after it the opponent's moves bring the
    // engine's.
    if (moves.empty()) {
      engine.send("go");
    } else {
      for (std::size_t i = played; i < moves.size(); ++i) {
        // An even index is a white move, which holds because each game starts with white to move;
        // editCommands refuses other positions.
        if (static_cast<int>(i % 2) != mySide) engine.send(moves[i]);
      }
    }
    // The extra one is the engine's own reply, about to be read. As white, "go" leaves played at
    // 1; the next call has two moves and sends moves[1], black's answer.
    played = moves.size() + 1;
    const std::string line = engine.readUntil("move ");
    // Drops the five characters of "move ". An empty line is returned as it is, since substr(5)
    // would throw on it.
    return line.empty() ? line : line.substr(5);
  }

 private:
  // Edit mode's commands for a FEN record with white to move (protocol 1 cannot set black to move).
  static std::string editCommands(const std::string& fen) {
    std::istringstream fields(fen);
    std::string placement;
    std::string side;
    fields >> placement >> side;
    if (side != "w") throw std::runtime_error("an xboard game from a FEN needs white to move: " + fen);
    std::string white;
    std::string black;
    // A FEN placement starts at a8, so the rank index runs down from 7 while the file runs up from
    // 0.
    int rank = 7;
    int file = 0;
    for (const char c : placement) {
      if (c == '/') {
        --rank;
        file = 0;
      } else if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
        file += c - '0';
      } else {
        // In "4k3" the 4 moves file to 4, and the k becomes "Ke8" in black's list. Case only picks
        // the colour; the letter is sent in upper case for both sides.
        const std::string square{static_cast<char>('a' + file), static_cast<char>('1' + rank)};
        (std::isupper(static_cast<unsigned char>(c)) != 0 ? white : black)
            .append(1, static_cast<char>(std::toupper(static_cast<unsigned char>(c))))
            .append(square)
            .append("\n");
        ++file;
      }
    }
    // "#" clears the board, "c" switches from white's pieces to black's, and "." leaves edit mode.
    // Conversation::send adds the last line feed.
    return "edit\n#\n" + white + "c\n" + black + ".";
  }

  Conversation engine;
  std::size_t played = 0;
  int mySide = 0;
};

// Ignores the position and the clocks, and answers with an empty string once its list is used up.
// newGame rewinds the list, so one player can serve several games.
class FixedMoves final : public Player {
 public:
  explicit FixedMoves(std::vector<std::string> own) : moves(std::move(own)) {}
  void newGame(const GameStart&, int) override { next = 0; }
  std::string move(const std::vector<std::string>&, long, long, long) override {
    return next < moves.size() ? moves[next++] : "";
  }

 private:
  std::vector<std::string> moves;
  std::size_t next = 0;
};

// The halfmove clock of a FEN record, 0 when it has none.
int halfmoveClock(const std::string& fen) {
  std::istringstream fields(fen);
  std::string field;
  // The clock is the fifth field: "... w - - 12 40" gives 12. A record with only four fields ends
  // the loop early.
  for (int i = 0; i < 5 && fields >> field; ++i) {
    if (i == 4) return std::stoi(field);
  }
  return 0;
}

// Does a move reset the fifty-move count: a pawn's move or a capture, on the board before it?
bool resetsFiftyMoves(Game& game, const std::string& move) {
  const Board& board = *game.getBoard();
  // Must run before the move is played, and only on text that has passed Board::moveFormat, since
  // its characters index the board directly: "e2e4" reads pieces[4][1] and pieces[4][3]. An
  // en-passant capture finds an empty target square but counts as a pawn's move.
  const Piece* const mover = board.pieces[move[0] - 'a'][move[1] - '1'];
  const Piece* const target = board.pieces[move[2] - 'a'][move[3] - '1'];
  return (mover != nullptr && mover->isPawn()) || (target != nullptr && target->getColor() != mover->getColor());
}

// What the material left allows: 2 for bare kings, 1 for a king and a minor piece against a
// bare king, 0 for a mate that can still happen.
int materialVerdict(Game& game) {
  int others = 0;
  bool minor = false;
  for (const auto& file : game.getBoard()->pieces) {
    for (const Piece* piece : file) {
      if (piece == nullptr) continue;
      const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(piece->shortLetter())));
      if (letter == 'K') continue;
      ++others;
      // Overwritten by each piece that is not a king, so it means something only when others is 1,
      // as the return below requires. King and knight against king gives 1; king and rook against
      // king, or two bishops on the board, give 0.
      minor = letter == 'N' || letter == 'B';
    }
  }
  if (others == 0) return 2;
  return others == 1 && minor ? 1 : 0;
}

}  // namespace

std::unique_ptr<Player> uciPlayer(const std::string& binary, const std::vector<std::string>& args) {
  return std::make_unique<UciPlayer>(binary, args);
}

std::unique_ptr<Player> xboardPlayer(const std::string& binary, const std::vector<std::string>& args) {
  return std::make_unique<XboardPlayer>(binary, args);
}

std::unique_ptr<Player> fixedMoves(std::vector<std::string> moves) {
  return std::make_unique<FixedMoves>(std::move(moves));
}

// Returns at the first ending found. Throws when the referee refuses the start position.
GameRecord playGame(Player& white, Player& black, const GameStart& start, int maxPlies, long baseMs, long incrementMs) {
  Game referee;
  if (!start.fen.empty() && !referee.setupFen(start.fen)) throw std::runtime_error("bad FEN " + start.fen);
  white.newGame(start, 0);
  black.newGame(start, 1);
  GameRecord record;
  std::map<PositionKey, int> seen;
  // The start position counts as its own first occurrence, so two returns to it make a threefold
  // repetition.
  ++seen[positionKey(referee)];
  int fiftyCount = halfmoveClock(start.fen);
  long clocks[2] = {baseMs, baseMs};
  for (int ply = 0; ply < maxPlies; ++ply) {
    const int side = referee.getTurn();
    Player& mover = side == 0 ? white : black;
    const auto asked = std::chrono::steady_clock::now();
    const std::string move = mover.move(record.moves, clocks[0], clocks[1], incrementMs);
    const auto used = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    // With 1000 ms left, 300 ms used and an increment of 100 ms, the clock becomes 800. No ending
    // depends on the clocks; they are only passed to the players.
    clocks[side] += incrementMs - static_cast<long>(used.count());
    const bool wellFormed = Board::moveFormat(move);
    // The order matters: the format check guards the board lookup, and the lookup needs the board
    // as it was before referee.move changes it.
    const bool resets = wellFormed && resetsFiftyMoves(referee, move);
    if (!wellFormed || !referee.move(move)) {
      record.ending = Ending::illegalMove;
      // The refused text is kept here and does not enter record.moves.
      record.fault = move;
      return record;
    }
    referee.commitMove();
    record.moves.push_back(move);
    fiftyCount = resets ? 0 : fiftyCount + 1;
    // Tested before the draw rules, so a mate on the hundredth quiet ply is still a mate. `side`
    // is the player who has just moved, hence the winner when the other king is in check.
    if (referee.sideToMoveHasNoMove()) {
      const bool checked = referee.inCheck(referee.getKing(referee.getTurn()));
      record.ending = !checked ? Ending::stalemate : side == 0 ? Ending::whiteMates : Ending::blackMates;
      return record;
    }
    if (++seen[positionKey(referee)] == 3) {
      record.ending = Ending::threefoldRepetition;
      return record;
    }
    // Counted in plies, fifty for each side. A start position with a clock of 99 is drawn after
    // one quiet move, unless that move mates, stalemates or completes a repetition.
    if (fiftyCount >= 100) {
      record.ending = Ending::fiftyMoves;
      return record;
    }
    if (const int verdict = materialVerdict(referee); verdict != 0) {
      record.ending = verdict == 2 ? Ending::bareKings : Ending::insufficientMaterial;
      return record;
    }
  }
  record.ending = Ending::plyLimit;
  return record;
}

}  // namespace tarnwick::test
