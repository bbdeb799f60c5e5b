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

  void position(const Tokens& args, Tokens& unknown);
  void go(const Tokens& args, Tokens& unknown);
  // Sends the bestmove held back by "go infinite" or "go ponder", if there is one.
  void releaseBestMove();
  // Starts the line afresh from the position of `fen`, unless the line already starts there;
  // false, with the game as it was, when the game refuses the record.
  bool startLine(const std::string& fen);
  // Plays `moves` from the end of the line; stops at the first one that is malformed or illegal.
  void extendLine(const Tokens& moves, std::size_t from);
  // A five-character move text names a promotion: a pawn's move to the last rank.
  [[nodiscard]] bool promotionFits(const std::string& text) const;

  // The FEN of the line's start position without its move counters.
  std::string lineStart;
  // The nodes of the line from its start (the root) and the move texts between them.
  std::vector<Move*> lineNodes;
  std::vector<std::string> lineMoves;

  std::string heldBestMove;  // empty when no search is held open
  bool holdingPonder = false;
  bool holdingInfinite = false;
};
