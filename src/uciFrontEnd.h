// The UCI front end: the same game behind the Universal Chess Interface. The GUI sends the
// whole position before every "go"; the front end keeps the line it last set up, so that a
// position continuing it costs only its new moves, and one that leaves it goes back through
// the move tree, replaying what the tree has recorded.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "game.h"

class UciFrontEnd {
 public:
  UciFrontEnd();

  // Reads commands from `in` until "quit" or the end of input; replies go to standard output.
  void run(std::istream& in);
  // Handles one command line; false after "quit".
  bool handleLine(std::string_view line);

  Game game;

 private:
  using Tokens = std::vector<std::string_view>;

  // True when the command was taken whole: its start, every move, no unknown token.
  bool position(const Tokens& args, Tokens& unknown);
  // Handles a position line that repeats the last one taken whole and adds moves; false, having
  // done nothing, for any other line.
  bool continuesLastPosition(std::string_view line);
  void go(const Tokens& args, Tokens& unknown);
  // Sends the bestmove held back by "go infinite" or "go ponder", if there is one.
  void releaseBestMove();
  // Starts the line afresh from the position of `fen`, unless the line already starts there;
  // false, with the game as it was, when the game refuses the record.
  bool startLine(const std::string& fen);
  // The line of a game just set up: its start position and nothing played.
  void beginLine(std::string start);
  // Makes the line the one of `moves` from `from` on: keeps what the two share, walks back to
  // where they part and plays the rest. False after a malformed or illegal move, which is
  // reported; the moves before it stand.
  bool extendLine(const Tokens& moves, std::size_t from);
  // Plays `moves` from `from` on at the end of the line, as extendLine does.
  bool playMoves(const Tokens& moves, std::size_t from);
  // A five-character move text names a promotion: a pawn's move to the last rank.
  [[nodiscard]] bool promotionFits(const std::string& text) const;

  // The FEN of the line's start position without its move counters.
  std::string lineStart;
  // The nodes of the line from its start (the root) and the move texts between them.
  std::vector<Move*> lineNodes;
  std::vector<std::string> lineMoves;

  // The last position line taken whole, without trailing space; empty when there is none or
  // the line has changed since.
  std::string lastPosition;

  std::string heldBestMove;  // empty when no search is held open
  bool holdingPonder = false;
  bool holdingInfinite = false;
};
