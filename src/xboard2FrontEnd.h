// xboard's protocol 2, on request (tarnwick --protocol 2): the features, ping, setboard,
// usermove, analysis, thinking output, Chess960, and the commands a protocol-2 GUI sends. It
// drives the xboard front end's game and hands it every command the two protocols share (new,
// force, go, undo, remove, edit, moves, quit...), whose reply step then comes back here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class Game;

class Xboard2FrontEnd {
 public:
  explicit Xboard2FrontEnd(Game& played) : game(played) {}
  Xboard2FrontEnd(const Xboard2FrontEnd&) = delete;
  Xboard2FrontEnd& operator=(const Xboard2FrontEnd&) = delete;

  // Handles one line of input, its line end already dropped.
  void handleLine(const std::string& line);
  // Asked by the xboard front end's reply step after every command: false while the engine
  // may not move (analysing, paused, after a result or a refused position). The reply's time
  // counts from here.
  [[nodiscard]] bool mayReply();
  // Makes and announces the engine's move `move` (the game's text), after its thinking line
  // when posting; written as protocol 2 writes it (Chess960's castling as O-O and O-O-O).
  void play(const std::string& move);
  // Says nothing at the start (the features answer "protover"); lets the faults count plies and
  // play the engine's move.
  void greet();

  // The move as protocol 2 writes it: the game's text, or in Chess960 a castling as O-O or O-O-O.
  [[nodiscard]] std::string written(const std::string& move) const;
  // A move as the GUI sent it in the game's text: O-O and O-O-O (with letters or zeros) become
  // the king's move, onto its rook in Chess960; any other text is kept.
  [[nodiscard]] std::string read(std::string_view move) const;

 private:
  // Every line before it has been handled: the features after "protover", a move after
  // "usermove", the position after "setboard".
  void features();
  // True when the move went to the xboard front end's dispatch, which has given the reply.
  bool userMove(const std::string& text);
  void setBoard(std::string_view fen);
  void variant(std::string_view name);
  // The thinking line of the position for the side to move, when it has a legal move (analysis).
  void analyse();
  void hint();
  // A new position or game: moves are taken again, and an analysis looks at it.
  void positionChanged();
  // "PLY SCORE TIME NODES PV" for `move` of the side to move, chosen among `nodes` candidates
  // since `started` (Game::microseconds).
  [[nodiscard]] std::string thinkingLine(const std::string& move, std::size_t nodes, std::int64_t started);

  Game& game;
  bool posting = false;
  bool analysing = false;
  bool paused = false;
  bool over = false;     // after "result": no move until "new"
  bool refused = false;  // after a position refused: every move is illegal until new, edit or setboard
  // When the reply being chosen started (Game::microseconds).
  std::int64_t replyStarted = 0;
  // What the last analysis found, for "." (stat01).
  std::size_t analysedNodes = 0;
  std::size_t analysedMoves = 0;
  std::string analysedMove;
};
