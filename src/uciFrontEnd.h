// The UCI front end: the same game behind the Universal Chess Interface. The GUI sends the
// whole position before every "go"; the front end keeps the line it last set up, so that a
// position continuing it costs only its new moves, and one that leaves it goes back through
// the move tree, replaying what the tree has recorded. Only the line is kept: the tree stays
// bounded by the longest game, however many games one process plays.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "fenRecord.h"
#include "game.h"
#include "moveScores.h"

// The line the native program writes when it starts, before anything is asked.
[[nodiscard]] std::string uciGreeting();

class UciFrontEnd {
 public:
  UciFrontEnd();

  // Reads commands from `in` until "quit" or the end of input, each as soon as its line end
  // arrives (LineReader); replies go to standard output.
  void run(std::istream& in);
  // Handles one line of input, in which a carriage return or a line feed also ends a command
  // (forEachLine); false after "quit".
  bool handleLine(std::string_view line);
  // The input has ended: a bestmove still held is sent, as "quit" sends it.
  void endOfInput();
  // Lets the faults of the run count the plies of the line.
  void attachFaults();

  Game game;

 private:
  using Tokens = std::vector<std::string_view>;

  bool handleCommand(std::string_view line);
  // True when the position was taken whole: its start and every move; unknown tokens, which
  // are skipped, go to `unknown`. Otherwise the refusal is reported and kept for "go".
  bool position(const Tokens& args, Tokens& unknown);
  // Handles a position line that repeats the last one taken whole and adds moves; false, having
  // done nothing, for any other line.
  bool continuesLastPosition(std::string_view line);
  void go(const Tokens& args, Tokens& unknown);
  void setOption(const Tokens& args, Tokens& unknown);
  // "Debug Log File": the transcript into `path` from now on, or none for an empty path; a file
  // that cannot be opened leaves the transcript as it was, with an info string saying why. A
  // transcript that --log started stays for the whole run.
  void setLogFile(const std::string& path);
  // Sends the bestmove held back by "go infinite" or "go ponder", if there is one, after the
  // held search's info lines again when `withInfo`.
  void releaseBestMove(bool withInfo = false);
  // Says why a position line was not taken and keeps the reason: "go" answers no move until a
  // position is taken again.
  void refusePosition(const std::string& why, const std::string& detail);

  // Starts the line afresh from the position of `record` (`began`), unless the line already
  // starts there; false, with the game as it was, when the game refuses the record.
  bool startLine(const FenRecord& record, const std::string& fen, bool& began);
  // Sets the game up in the position of `record`, as a new game; false, with the game as it
  // was, when the game refuses the record.
  bool setUpGame(const FenRecord& record, std::string* fault);
  // The line of a game just set up: its start position and nothing played.
  void beginLine(const FenRecord& record);
  // Sets the line's start position up again, with a new move tree.
  void restartLine();
  // A new game for the faults: those that fire once a game may fire again.
  void startGame();
  // The faults' reply counts for the position on the board: a line that starts elsewhere is of
  // the same game only while its position may follow from this one.
  void noteAnswered();
  // Makes the line the one of `moves` from `from` on: keeps what the two share, walks back to
  // where they part and plays the rest. A line that shares no move with the one kept starts a
  // new tree. False after a malformed or illegal move, which is refused; the moves before it
  // stand.
  bool extendLine(const Tokens& moves, std::size_t from);
  // Plays `moves` from `from` on at the end of the line, as extendLine does. Each move played
  // becomes the line's only continuation with a subtree: what the tree recorded beyond the
  // other continuations of its node belongs to lines the GUI has left.
  bool playMoves(const Tokens& moves, std::size_t from);
  // A five-character move text names a promotion: a pawn's move to the last rank.
  [[nodiscard]] bool promotionFits(const std::string& text) const;

  // "score mate 1" or "score cp S" for `line`, and its chances under UCI_ShowWDL.
  [[nodiscard]] std::string scoreText(const ScoredLine& line) const;

  // The start position of the line, its text, as positionText writes it, and its ply (plyOf).
  FenRecord lineRecord;
  std::string lineStart;
  int lineStartPly = 0;
  // The nodes of the line from its start (the root) and the move texts between them.
  std::vector<Move*> lineNodes;
  std::vector<std::string> lineMoves;

  // The last position line taken whole, without trailing space; empty when there is none or
  // the line has changed since.
  std::string lastPosition;
  // Why the last position line was not taken; empty when it was.
  std::string refusal;

  int multiPv = 1;
  bool ponder = false;
  bool showWdl = false;  // UCI_ShowWDL: each score with its chances of win, draw and loss
  std::string logFile;   // the file "Debug Log File" names, empty for none

  std::string heldBestMove;  // empty when no search is held open
  std::string heldInfo;      // the held search's info lines
  bool holdingInfinite = false;
  // The game's microseconds when the held search's info lines were written.
  std::int64_t heldSince = 0;
  // With faults, a ponder search owes its reply to them once the GUI plays it (at "ponderhit"):
  // its move and the words of its "go".
  bool faultsOwed = false;
  bool ponderHit = false;
  std::string ponderMove;
  std::string ponderGo;

  // With faults: the last position answered by a reply the GUI plays, and its ply; -1 when none
  // has been in this game.
  FenRecord answered;
  int answeredPly = -1;
};
