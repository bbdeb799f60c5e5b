// The project's own tournament manager: two real engines over pipes, UCI or xboard, playing
// games that a referee of its own (a library Game) judges as a manager does: a move that is not
// legal, mate, stalemate, threefold repetition, the fifty-move rule, insufficient material.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engineProcess.h"

namespace tarnwick::test {

enum class Ending {
  whiteMates,
  blackMates,
  stalemate,
  threefoldRepetition,
  fiftyMoves,
  bareKings,             // nothing but the two kings
  insufficientMaterial,  // a king and one minor piece against a bare king
  illegalMove,           // the side to move answered no legal move, or nothing in time
  plyLimit,
};

[[nodiscard]] const char* endingName(Ending ending);

// Where a game starts: the standard start, or a FEN record with its halfmove clock.
struct GameStart {
  std::string fen;  // empty: the standard start
};

struct GameRecord {
  Ending ending = Ending::plyLimit;
  std::vector<std::string> moves;
  std::string fault;  // with illegalMove: what the engine answered
};

// One engine as the manager drives it.
class Player {
 public:
  virtual ~Player() = default;
  // A new game from `start`, in which this player has `side` (0 white, 1 black).
  virtual void newGame(const GameStart& start, int side) = 0;
  // The player's move after `moves` from the start, with the clocks in milliseconds; empty
  // when none came.
  virtual std::string move(const std::vector<std::string>& moves, long whiteMs, long blackMs, long incrementMs) = 0;
  // Everything the engine wrote, in order.
  [[nodiscard]] const std::string& transcript() const { return written; }

 protected:
  std::string written;
};

// A UCI engine: "position ... moves ...", "go wtime ... btime ... winc ... binc ...", "bestmove".
[[nodiscard]] std::unique_ptr<Player> uciPlayer(const std::string& binary, const std::vector<std::string>& args);
// An xboard engine (protocol 1): "new" (a FEN start set up by "edit"), "go" for white's first
// move, the opponent's moves, "move ...".
[[nodiscard]] std::unique_ptr<Player> xboardPlayer(const std::string& binary, const std::vector<std::string>& args);

// A bot under test that plays its own moves in order, whatever the engine answers.
[[nodiscard]] std::unique_ptr<Player> fixedMoves(std::vector<std::string> moves);

// Plays one game, white against black, until it ends or `maxPlies` are played; the clock is sent
// as a manager sends it, base and increment, but no flag is judged.
[[nodiscard]] GameRecord playGame(Player& white, Player& black, const GameStart& start = {}, int maxPlies = 6000,
                                  long baseMs = 2000, long incrementMs = 20);

}  // namespace tarnwick::test
