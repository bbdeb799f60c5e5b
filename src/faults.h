// Faults and thinking time on request, for the people who test chess software: the engine
// misbehaves exactly where the command line says (--fault KIND[@PLY[+]][=VALUE]), or takes its
// time (--think MS | clock), and is otherwise the well-behaved engine. The front ends meet this
// unit at three places only: where a line is written, where input is read, and where a reply is
// about to be given; without the options none of it runs.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Game;
class Move;

enum class Protocol { xboard, uci };

enum class FaultKind {
  illegal,
  malformed,
  silent,
  mute,
  late,
  crash,
  exit,
  noise,
  flood,
  longline,
  badpv,
  badponder,
  spaces,
  crlf,
  slowstart,
  nouciok,
  noreadyok,
  slowquit,
  noquit,
  claim,
  resign,
  offerdraw,
  refuse,
  nopong
};

// One --fault: its kind, the ply from which it fires, whether it fires at every reply from there
// ("@PLY+") or once a game, and its value (milliseconds, an exit status, a count of lines or bytes).
struct Fault {
  FaultKind kind = FaultKind::illegal;
  int ply = 0;
  bool everyReply = false;
  std::int64_t value = 0;
  bool firedThisGame = false;
};

// --think: none, a fixed number of milliseconds for every reply, or the time the clock allows.
struct ThinkTime {
  enum class Mode { none, fixed, clock };
  Mode mode = Mode::none;
  std::int64_t milliseconds = 0;
};

// An option's number: decimal digits only (no sign, no space), from `low` to `high`; or nothing.
[[nodiscard]] std::optional<std::int64_t> wholeNumber(std::string_view text, std::int64_t low, std::int64_t high);
// Reads one --fault's text for a program of `protocol`; nothing, with `why` saying what is
// wrong, for an unknown kind, a kind of the other protocol, a bad ply or a bad value.
[[nodiscard]] std::optional<Fault> parseFault(std::string_view text, Protocol protocol, std::string& why);
// True for a kind that only xboard's protocol 2 has (nopong): refused under protocol 1.
[[nodiscard]] bool needsProtocolTwo(FaultKind kind);
// The kind's name, as --fault gives it.
[[nodiscard]] std::string_view faultKindName(FaultKind kind);
// Reads --think's value: a whole number of milliseconds or "clock".
[[nodiscard]] std::optional<ThinkTime> parseThink(std::string_view text, std::string& why);

// The time a simple engine allots itself for one move: `movetime` when given, otherwise the
// remaining time over the moves to go (40 when unknown) plus half the increment, never beyond
// the remaining time less a margin; 0 when the clock is not known.
[[nodiscard]] std::int64_t allottedMilliseconds(std::int64_t remaining, std::int64_t increment, int movesToGo,
                                                std::int64_t moveTime);

// A move text that is well formed but never legal for the side to move: its king two ranks up
// or down the board.
[[nodiscard]] std::string illegalMoveIn(const Game& game);

// Adds `milliseconds` to the time of every UCI info line of `lines` that says one ("time T"),
// so that a line written later than it was made says the milliseconds since "go" when written.
void addToInfoTimes(std::string& lines, std::int64_t milliseconds);

class Faults {
 public:
  using Clock = std::chrono::steady_clock;
  // Handles one line of input; false when the program is to end ("quit").
  using LineHandler = std::function<bool(const std::string&)>;

  Faults(Protocol protocol, std::vector<Fault> faults, ThinkTime think);

  Protocol protocol;
  std::vector<Fault> faults;
  ThinkTime think;
  // The half-moves of the game before the position on the board, as the front end counts them
  // (given `plyContext`): from the game's start, or from a FEN's own move counters.
  int (*plyNow)(const void* context) = [](const void*) { return 0; };
  const void* plyContext = nullptr;
  // The milliseconds --think clock keeps back of every time it allots itself, a fixed time per
  // move included, so that the reply reaches the GUI within its clock: UCI's "Move Overhead".
  std::int64_t moveOverhead = 10;
  // xboard: makes and announces the engine's move as it does without faults.
  void (*playMove)(const std::string& move) = nullptr;

  // Where a line is written: `text` is one or more lines without the last line feed; written
  // with the line faults in force (mute, crlf, spaces), flushed.
  void writeLines(std::string text);

  // Reads lines from `in` and hands them to `handle` until it returns false or the input ends;
  // while a reply is held, input is read and handled meanwhile (by a reader thread, started only
  // when a timing fault or --think is given) and the reply written when due. The reader keeps
  // only a few lines ahead of the program, as reading without the thread does: when they are
  // not taken it waits, and the input waits in its pipe. When the input ends, a held reply is
  // still written when due.
  void readInput(std::istream& in, const LineHandler& handle);

  // xboard: the engine's move reply, made by playMove unless a fault says otherwise.
  void answerXboardMove(Game& game, const std::string& move);
  // xboard: true when the opponent's legal move at this ply is to be refused.
  [[nodiscard]] bool refusesMove();
  // xboard: true when the line was taken here: "?" while a move is held (as "stop" is taken),
  // and under --think clock the clock commands (time, otim, level, st), read silently.
  [[nodiscard]] bool takesCommand(const std::string& line);
  // UCI: the reply to "go" with a move (to "ponderhit" for a ponder search, whose reply the GUI
  // plays only then). Shapes the info lines and the bestmove line by the faults that fire, the
  // lines of the chosen move naming the move sent; true when the front end is to write them as usual (at once, or held
  // until "stop" when `open`), false when this unit has written, held or dropped them.
  [[nodiscard]] bool answerGo(Game& game, const std::vector<std::string_view>& args, bool open, const std::string& move,
                              std::string& info, std::string& bestMove);
  // The program's greeting, written when it starts (`greeting`: the xboard feature line, the
  // native UCI program's one line), or UCI's last line of the answer to "uci". Written now, or
  // after slowstart's wait (a greeting then holds back all input, as a slow start-up does), or
  // never (nouciok, which keeps the greeting).
  void finishHandshake(const std::string& line, bool greeting);
  // UCI: true when "isready" is to be answered.
  [[nodiscard]] bool answersReady();
  // "quit" or the end of input: returns when the program may end (slowquit waits, noquit
  // never returns natively).
  void quitting();
  // A new game starts: the faults that fire once a game may fire again (xboard: "new", an edit;
  // UCI: "ucinewgame", a line that shares no move with the last one from its start, or one from
  // another start that cannot follow from the last position answered). The ply is the front
  // end's own.
  void newGame();

  // Protocol 2: the pong for a ping, unless nopong has fired: written after the move reply held
  // now, if there is one (or at once when it has been withdrawn), otherwise at once.
  void answerPing(const std::string& pong);
  // Protocol 2: a held move that the game no longer wants (force, new, undo...) is dropped now,
  // so that the lines waiting for it are written without waiting for its time.
  void dropWithdrawnMove();
  // How long the reply to the request now is held by --think: MS, or under --think clock the
  // time the clock allows less the overhead (from "go"'s parameters `goArgs`, or for xboard
  // (null) from its clock commands and the moves played), never below 0.
  [[nodiscard]] std::int64_t thinkMilliseconds(Game& game, const std::vector<std::string_view>* goArgs);

  // A held reply, if there is one, is written now (UCI "quit", the next "go").
  void releaseNow();
  // UCI "stop", xboard "?": the thinking time (--think) ends now, so that a reply held for it
  // alone is written now; a late fault's milliseconds still run from here (or from where the
  // thinking would have ended, when sooner), and so do a slow start's: those never yield.
  void stopThinking();
  // True while a move reply is held back. A move for a position the game has left (another
  // position, another game, or the engine no longer playing that side) is withdrawn for good:
  // coming back to the position does not bring it back.
  [[nodiscard]] bool holdingMove();

  // The browser, which cannot wait: a line in (queued while the handshake is held), the time
  // until the next held reply is due (-1 for none) and the step that writes what is due.
  bool (*handler)(const std::string& line) = nullptr;
  bool offerLine(const std::string& line);
  [[nodiscard]] std::int64_t millisecondsUntilDue() const;
  bool wake();
  // After quitting in the browser: how long the program lingers (-1: for ever).
  std::int64_t quitDelay = 0;

 private:
  // The fault lines that fired before a reply (noise, flood=N, longline=BYTES), written when
  // the reply is, with the time then.
  struct LinesBefore {
    bool noise = false;
    std::int64_t flood = 0;
    std::int64_t longline = 0;
  };

  // A reply waiting for its time: lines to write, or (xboard) the move to play.
  struct Held {
    LinesBefore before;  // written first, for the move `pv`
    std::string pv;
    std::string text;  // the reply's lines, written next
    std::string move;  // xboard: the move to play then, if any
    int ply = 0;       // the ply of the position it answers
    Clock::time_point due;
    std::int64_t late = 0;  // the milliseconds of the wait that stopThinking leaves
    // The game whose clock times the hold, its microseconds when the reply was asked for, and
    // the milliseconds the reply's lines already say (UCI: since "go").
    const Game* timer = nullptr;
    std::int64_t askedAt = 0;
    std::int64_t saidMilliseconds = 0;
    bool blocksInput = false;   // no input is handled before it (xboard's feature line)
    bool stopsPlaying = false;  // xboard: the engine plays neither side after it
    Game* game = nullptr;       // xboard: the game it is for, at `node` of its `games`th game
    const Move* node = nullptr;
    unsigned games = 0;
    std::string after;  // protocol 2: lines written after it, or when it is dropped (pongs)
  };

  [[nodiscard]] int ply() const;
  // The first fault of `kind` that fires at `ply`, marked as fired for the game; or null.
  Fault* firing(FaultKind kind, int ply);
  // Notes a move reply at `ply`: one earlier than the last begins a new game.
  void noteReply(int ply);
  [[nodiscard]] bool has(FaultKind kind) const;
  // Holds a new reply, due in `milliseconds`, for the caller to fill in.
  Held& hold(std::int64_t milliseconds);
  // False once a held xboard move is for a position the game has left.
  [[nodiscard]] bool stillWanted(const Held& reply) const;
  void deliver(const Held& reply);
  // Writes the held reply when its time has come; true when it did.
  bool fireWhenDue();
  // The lines that fire before a reply at `ply` (noise, flood, longline), each marked as fired.
  [[nodiscard]] LinesBefore linesFiring(int ply);
  // Those lines for the move `pv`, written `milliseconds` after the request: thinking output
  // (xboard, its time in centiseconds) or info lines (UCI), their time at least 1.
  [[nodiscard]] std::string linesBefore(const LinesBefore& before, const std::string& pv,
                                        std::int64_t milliseconds) const;
  // The time the allotment gives (allottedMilliseconds), before the overhead: from "go"'s
  // parameters (`goArgs`) or from xboard's clock commands (null).
  [[nodiscard]] std::int64_t clockMilliseconds(Game& game, const std::vector<std::string_view>* goArgs) const;

  Held held;
  bool holding = false;
  std::vector<std::string> queued;  // browser input read while the handshake is held
  bool timed = false;               // a fault or --think waits while input is read
  bool muted = false;
  bool crlf = false;
  bool spaces = false;
  bool readyRefused = false;
  bool pongRefused = false;
  int lastReplyPly = -1;
  int replyPly = -1;  // while a reply is written: the ply of the position it answers
  unsigned gamesStarted = 0;

  // The clock as xboard's "time", "otim", "level" and "st" set it, in milliseconds; -1 unknown.
  std::int64_t ownTime = -1;
  std::int64_t incrementTime = 0;
  int movesPerSession = 0;
  std::int64_t secondsPerMove = -1;
};

// The faults of this run, or null when neither --fault nor --think was given.
extern Faults* activeFaults;
