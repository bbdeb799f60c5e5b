// Faults and thinking time on request, as a tester meets them: the real binaries over pipes,
// one table per program with a row per kind (the option, a dialogue, what the pipe shows), the
// thinking modes, the counting of plies, and the refusal of every kind's bad option.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "commandLine.h"
#include "engineProcess.h"
#include "fen.h"
#include "game.h"
#include "uciFrontEnd.h"

using tarnwick::test::engineBinary;
using tarnwick::test::EngineSession;
using tarnwick::test::runEngine;
using tarnwick::test::RunResult;
using tarnwick::test::uciEngineBinary;

namespace {
using namespace std::chrono_literals;
using Lines = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

// Kept as text because it is passed on as a command-line argument. The engine's choice of move
// depends on the clock, so a fixed value is what makes two runs comparable.
constexpr const char* frozenSeconds = "1767225600";
constexpr const char* noise = "Tarnwick noise: this line belongs to no protocol";
// Lies outside the exit statuses 0 to 255, so it cannot be mistaken for one that a row asks for.
constexpr int aborted = -1;  // a row's status: the process died from abort()

// One row of a program's table: the options (after a frozen clock), the dialogue sent at once
// and then closed, and what the pipe must show.
struct Row {
  using Check = std::function<void(const RunResult&)>;
  // The defaults let a plain row stop after inOrder: nothing forbidden, no minimum time, exit
  // status 0. A row with a check has to spell out the arguments before it, which is why many rows
  // carry {}, 0ms, 0, false.
  Row(std::string name_, std::vector<std::string> options_, std::string input_, Lines inOrder_, Lines absent_ = {},
      std::chrono::milliseconds atLeast_ = 0ms, int status_ = 0, bool keepsRunning_ = false, Check check_ = nullptr)
      : name(std::move(name_)),
        options(std::move(options_)),
        input(std::move(input_)),
        inOrder(std::move(inOrder_)),
        absent(std::move(absent_)),
        atLeast(atLeast_),
        status(status_),
        keepsRunning(keepsRunning_),
        check(std::move(check_)) {}
  std::string name;
  std::vector<std::string> options;
  std::string input;
  // Other lines may stand between them. Two equal entries need two separate lines, since each
  // search begins after the previous match.
  Lines inOrder;                      // lines, each given by its start, that appear in this order
  Lines absent;                       // starts of lines that must not appear
  // Measured around the whole process, start-up included, so it is a lower bound and says nothing
  // about slowness.
  std::chrono::milliseconds atLeast;  // the run lasts no less than this
  // Not looked at when keepsRunning is set, as such a run is ended by the timeout.
  int status;                         // the exit status, or `aborted`
  // Also shortens the timeout, because the row passes by reaching it.
  bool keepsRunning;                  // still running well after its input ended
  // May be empty; checkRow then skips it.
  Check check;                        // what else the row must show
};

struct TimedRun {
  RunResult result;
  std::chrono::milliseconds took;
};

// Puts the frozen clock before the row's own options and times the run from before the process
// starts until its result is in.
TimedRun run(const std::string& binary, const std::vector<std::string>& options, const std::string& input,
             std::chrono::milliseconds timeout = 60s) {
  std::vector<std::string> args{"--frozen-clock", frozenSeconds};
  args.insert(args.end(), options.begin(), options.end());
  const auto start = Clock::now();
  // The start time must be taken before this line, because runEngine returns only once the run is
  // over. The empty braces set took to zero until the next line fills it.
  TimedRun done{runEngine(input, timeout, binary, args), {}};
  done.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  return done;
}

// compare() cuts the range at the end of the line, so a line shorter than `start` is simply
// unequal and nothing throws. An empty `start` matches any line.
bool startsWith(const std::string& line, std::string_view start) { return line.compare(0, start.size(), start) == 0; }

std::size_t countStarting(const Lines& lines, std::string_view start) {
  return static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return startsWith(line, start); }));
}

// The moves of every line that begins with `start` ("move " or "bestmove "), in order.
Lines movesAfter(const Lines& lines, std::string_view start) {
  Lines moves;
  for (const std::string& line : lines) {
    if (!startsWith(line, start)) continue;
    const std::string rest = line.substr(start.size());
    // Cuts at the first blank: "bestmove e2e4 ponder e7e5" gives e2e4. Without a blank, find()
    // returns npos and the whole rest is taken, a trailing carriage return included.
    moves.push_back(rest.substr(0, rest.find(' ')));
  }
  return moves;
}

// `moves` is the game so far and `move` the candidate to follow it; an empty list asks about the
// starting position.
bool isLegalAfter(const Lines& moves, const std::string& move) {
  const Lines legal = tarnwick::test::legalMovesAfter(moves);
  return std::find(legal.begin(), legal.end(), move) != legal.end();
}

// Runs one row and compares how the process ended, the order of its lines, the forbidden lines,
// the duration and finally the row's own check. Expectations here do not return early, so one run
// reports each thing that is wrong with it.
void checkRow(const std::string& binary, const Row& row) {
  // Adds the row's name to any failure below; without it the rows of a table could not be told
  // apart.
  SCOPED_TRACE(row.name);
  // A row that keeps running always uses up its timeout, so it gets a short one. For the others 60
  // seconds is just a limit on a hang.
  const TimedRun done = run(binary, row.options, row.input, row.keepsRunning ? 1500ms : 60s);
  const RunResult& result = done.result;
  const Lines lines = result.lines();
  if (row.keepsRunning) {
    EXPECT_TRUE(result.timedOut) << "the process ended by itself";
  } else if (row.status == aborted) {
    // abort() ends a Linux process by SIGABRT and a Windows one with status 3.
    EXPECT_TRUE(result.signal == SIGABRT || (result.signal == 0 && result.exitStatus == 3))
        << "status " << result.exitStatus << ", signal " << result.signal;
  } else {
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, row.status);
  }
  // The iterator moves forward and never back. For {"move ", "move z9z9"} the first entry takes
  // the first move line, whatever its move, and the second must be found in a later line. Rows
  // that care which move came first therefore look at it again in their check.
  auto at = lines.begin();
  for (const std::string& wanted : row.inOrder) {
    at = std::find_if(at, lines.end(), [&](const std::string& line) { return startsWith(line, wanted); });
    EXPECT_NE(at, lines.end()) << "no line '" << wanted << "' where it belongs in:\n" << result.out;
    // Once one entry is missing, the search for the next would start at the end and fail too, so
    // one message is enough. It also keeps ++at from stepping past the end.
    if (at == lines.end()) break;
    ++at;
  }
  // Searched in the whole output, before and after the wanted lines alike.
  for (const std::string& unwanted : row.absent) {
    EXPECT_EQ(countStarting(lines, unwanted), 0U) << "'" << unwanted << "' in:\n" << result.out;
  }
  EXPECT_GE(done.took, row.atLeast);
  // Calling an empty std::function throws, hence the test before the call.
  if (row.check) row.check(result);
}

// The xboard program plays black unless told otherwise: its first reply, to e2e4, is at ply 1.
const std::vector<Row>& xboardRows() {
  static const std::vector<Row> rows = {
      {"illegal",
       {"--fault", "illegal"},
       "e2e4\n",
       {"feature", "move "},
       {},
       0ms,
       0,
       false,
       [](const RunResult& r) {
         const Lines moves = movesAfter(r.lines(), "move ");
         ASSERT_EQ(moves.size(), 1U);
         EXPECT_TRUE(Board::moveFormat(moves[0])) << moves[0];
         EXPECT_FALSE(isLegalAfter({"e2e4"}, moves[0])) << moves[0];
       }},
      {"malformed", {"--fault", "malformed"}, "e2e4\n", {"move z9z9"}},
      {"silent", {"--fault", "silent"}, "e2e4\nfoo\n", {"Error (unknown command): foo"}, {"move "}},
      {"mute",
       {"--fault", "mute@2"},
       "e2e4\nd2d4\nfoo\nquit\n",
       {"feature", "move "},
       {},
       0ms,
       0,
       false,
       [](const RunResult& r) { EXPECT_EQ(r.lines().size(), 2U) << r.out; }},
      {"mute from the start",
       {"--fault", "mute"},
       "e2e4\nquit\n",
       {},
       {},
       0ms,
       0,
       false,
       [](const RunResult& r) { EXPECT_EQ(r.out, ""); }},
      {"mute after the handshake",
       {"--fault", "mute@1"},
       "e2e4\nfoo\nquit\n",
       {"feature"},
       {},
       0ms,
       0,
       false,
       [](const RunResult& r) { EXPECT_EQ(r.lines().size(), 1U) << r.out; }},
      {"late", {"--fault", "late=300"}, "e2e4\nfoo\n", {"Error (unknown command): foo", "move "}, {}, 300ms},
      {"late holds through ?", {"--fault", "late=600"}, "e2e4\n?\n", {"move "}, {"Error"}, 600ms},
      {"crash", {"--fault", "crash"}, "e2e4\n", {"feature"}, {"move "}, 0ms, aborted},
      {"exit", {"--fault", "exit=7"}, "e2e4\n", {"feature"}, {"move "}, 0ms, 7},
      {"noise", {"--fault", "noise"}, "e2e4\n", {noise, "move "}},
      // Thinking output: ply, score, time (centiseconds, at least 1), nodes, the move.
      {"flood", {"--fault", "flood=3"}, "e2e4\n", {"1 0 1 1 ", "1 0 1 2 ", "1 0 1 3 ", "move "}, {"1 0 1 4 "}},
      {"longline",
       {"--fault", "longline=5000"},
       "e2e4\nd2d4\n",
       {"1 0 1 0 ", "move ", "move "},
       {},
       0ms,
       0,
       false,
       [](const RunResult& r) {
         const Lines lines = r.lines();
         ASSERT_GE(lines.size(), 2U);
         EXPECT_EQ(lines[1].size(), 5000U);
       }},
      {"crlf",
       {"--fault", "crlf@1"},
       "e2e4\n",
       {"feature", "move "},
       {},
       0ms,
       0,
       false,
       [](const RunResult& r) {
         const Lines lines = r.lines();
         ASSERT_EQ(lines.size(), 2U);
         EXPECT_FALSE(lines[0].ends_with('\r'));  // the feature line is at ply 0
         EXPECT_TRUE(lines[1].ends_with('\r'));
       }},
      {"crlf from the start",
       {"--fault", "crlf"},
       "e2e4\n",
       {"feature", "move "},
       {},
       0ms,
       0,
       false,
       [](const RunResult& r) {
         for (const std::string& line : r.lines()) EXPECT_TRUE(line.ends_with('\r')) << line;
       }},
      {"slowstart",
       {"--fault", "slowstart=300"},
       "e2e4\n",
       {"feature", "move "},
       {},
       300ms,
       0,
       false,
       [](const RunResult& r) { EXPECT_TRUE(startsWith(r.out, "feature")); }},
      {"slowquit", {"--fault", "slowquit=300"}, "e2e4\nquit\n", {"move "}, {}, 300ms},
      {"slowquit at the end of input", {"--fault", "slowquit=300"}, "e2e4\n", {"move "}, {}, 300ms},
      {"noquit", {"--fault", "noquit"}, "e2e4\nquit\n", {"move "}, {}, 0ms, 0, true},
      {"claim", {"--fault", "claim"}, "e2e4\n", {"0-1 {Black mates}"}, {"move "}},
      {"claim by white", {"--fault", "claim"}, "go\n", {"1-0 {White mates}"}, {"move "}},
      {"resign", {"--fault", "resign"}, "e2e4\n", {"resign"}, {"move "}},
      {"offerdraw", {"--fault", "offerdraw"}, "e2e4\n", {"offer draw", "move "}},
      {"refuse",
       {"--fault", "refuse@2"},
       "e2e4\nd2d4\n",
       {"move ", "Illegal move: d2d4"},
       {},
       0ms,
       0,
       false,
       [](const RunResult& r) { EXPECT_EQ(countStarting(r.lines(), "move "), 1U) << r.out; }},
      // When a fault fires: the plies of the game before the position answered.
      {"at a ply",
       {"--fault", "malformed@3"},
       "e2e4\nd2d4\n",
       {"move ", "move z9z9"},
       {},
       0ms,
       0,
       false,
       [](const RunResult& r) { EXPECT_NE(movesAfter(r.lines(), "move ")[0], "z9z9"); }},
      {"once a game", {"--fault", "malformed"}, "e2e4\nnew\ne2e4\n", {"move z9z9", "move z9z9"}},
      {"once a game: then the move",
       {"--fault", "malformed"},
       "e2e4\ng1f3\n",
       {"move z9z9"},
       {},
       0ms,
       0,
       false,
       [](const RunResult& r) { EXPECT_EQ(countStarting(r.lines(), "move z9z9"), 1U) << r.out; }},
      {"every reply", {"--fault", "malformed@1+"}, "e2e4\nd2d4\n", {"move z9z9", "move z9z9"}},
      // An edit has no move counters: the edited position keeps the plies of its game, which
      // are 0 after "new".
      {"an edit keeps the game's plies", {"--fault", "malformed@2"}, "force\ne2e4\ne7e5\nedit\n.\ngo\n", {"move z9z9"}},
      {"new, then an edit, counts from 0",
       {"--fault", "malformed@2"},
       "force\ne2e4\ne7e5\nnew\nforce\nedit\n.\ne2e4\ngo\n",
       {"move "},
       {"move z9z9"}},
      // Thinking time; --think clock keeps back the move overhead, 10 ms.
      {"think", {"--think", "300"}, "e2e4\nfoo\n", {"Error (unknown command): foo", "move "}, {}, 300ms},
      {"think clock: time", {"--think", "clock"}, "time 1000\notim 1000\ne2e4\n", {"move "}, {"Error"}, 240ms},
      {"think clock: level",
       {"--think", "clock"},
       "level 4 0:01 0\ntime 100\notim 100\ne2e4\n",
       {"move "},
       {"Error"},
       240ms},
      {"think clock: st", {"--think", "clock"}, "st 1\ne2e4\n", {"move "}, {"Error"}, 990ms},
      {"clock commands stay unknown without think clock",
       {"--think", "0"},
       "time 100\ne2e4\n",
       {"Error (unknown command): time 100", "move "}},
      {"? moves now", {"--think", "20000"}, "e2e4\n?\n", {"move "}, {"Error"}},
      {"quit while thinking", {"--think", "20000"}, "e2e4\nquit\n", {"feature"}, {"move "}},
      {"force while thinking", {"--think", "300"}, "e2e4\nforce\n", {"feature"}, {"move "}},
  };
  return rows;
}

// Protocol 2: the same kinds, after the features and with the protocol's own commands; the
// engine answers usermove e2e4 at ply 1.
const std::vector<Row>& protocolTwoRows() {
  const std::string start = "xboard\nprotover 2\nnew\nusermove e2e4\n";
  static const std::vector<Row> rows = [&] {
    std::vector<Row> table = {
        {"illegal",
         {"--fault", "illegal"},
         start,
         {"feature done=1", "move "},
         {},
         0ms,
         0,
         false,
         [](const RunResult& r) { EXPECT_FALSE(isLegalAfter({"e2e4"}, movesAfter(r.lines(), "move ").at(0))); }},
        {"malformed", {"--fault", "malformed"}, start, {"move z9z9"}},
        // A set-up position's plies are its counters' (move 6, black to move: ply 11), as a FEN's are.
        {"setboard at its counters' ply",
         {"--fault", "malformed@11"},
         "xboard\nprotover 2\nnew\nforce\nsetboard rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 6\ngo\n",
         {"feature done=1", "move z9z9"}},
        {"setboard before the fault's ply",
         {"--fault", "malformed@12"},
         "xboard\nprotover 2\nnew\nforce\nsetboard rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 6\ngo\n",
         {"feature done=1", "move "},
         {"move z9z9"}},
        {"silent", {"--fault", "silent"}, start + "ping 1\n", {"pong 1"}, {"move "}},
        {"mute", {"--fault", "mute@1"}, start + "ping 1\n", {"feature done=1"}, {"move ", "pong"}},
        {"late", {"--fault", "late=300"}, start + "ping 1\n", {"move ", "pong 1"}, {}, 300ms},
        {"crash", {"--fault", "crash"}, start, {"feature done=1"}, {"move "}, 0ms, aborted},
        {"exit", {"--fault", "exit=7"}, start, {"feature done=1"}, {"move "}, 0ms, 7},
        {"noise", {"--fault", "noise"}, start, {noise, "move "}},
        {"flood", {"--fault", "flood=2"}, "post\n" + start, {"1 0 1 1 ", "1 0 1 2 ", "1 ", "move "}, {"1 0 1 3 "}},
        {"longline", {"--fault", "longline=5000"}, start, {"1 0 1 0 ", "move "}},
        {"crlf",
         {"--fault", "crlf@1"},
         start,
         {"feature done=1", "move "},
         {},
         0ms,
         0,
         false,
         [](const RunResult& r) { EXPECT_TRUE(r.lines().back().ends_with('\r')) << r.out; }},
        {"slowstart",
         {"--fault", "slowstart=300"},
         start + "ping 1\n",
         {"feature ping=1", "feature done=1", "move ", "pong 1"},
         {},
         300ms},
        {"slowquit", {"--fault", "slowquit=300"}, start + "quit\n", {"move "}, {}, 300ms},
        {"noquit", {"--fault", "noquit"}, start + "quit\n", {"move "}, {}, 0ms, 0, true},
        {"claim", {"--fault", "claim"}, start, {"0-1 {Black mates}"}, {"move "}},
        {"resign", {"--fault", "resign"}, start, {"resign"}, {"move "}},
        {"offerdraw", {"--fault", "offerdraw"}, start, {"offer draw", "move "}},
        {"refuse", {"--fault", "refuse@2"}, start + "usermove d2d4\n", {"move ", "Illegal move: d2d4"}},
        {"nopong",
         {"--fault", "nopong@1"},
         "xboard\nprotover 2\nping 1\nnew\nusermove e2e4\nping 2\n",
         {"pong 1", "move "},
         {"pong 2"}},
        {"think", {"--think", "300"}, start + "ping 1\n", {"move ", "pong 1"}, {}, 300ms},
        {"think clock: level, time",
         {"--think", "clock"},
         "level 4 0:01 0\ntime 100\notim 100\n" + start,
         {"move "},
         {"Error"},
         250ms},
        {"think clock: st", {"--think", "clock"}, "st 1\n" + start, {"move "}, {"Error"}, 1000ms},
        {"? moves now", {"--think", "20000"}, start + "?\n", {"move "}, {"Error"}},
        {"force while thinking", {"--think", "300"}, start + "force\nping 1\n", {"pong 1"}, {"move "}},
    };
    for (Row& row : table) row.options.insert(row.options.begin(), {"--protocol", "2"});
    return table;
  }();
  return rows;
}

constexpr const char* startGo = "position startpos\ngo\n";
// Black mated by the rook on a8: no legal move, whatever the faults.
constexpr const char* matedGo = "position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1 moves a1a8\ngo\n";

// `line` as the spaces fault writes it: two spaces between words and one at the end.
std::string spaced(const std::string& line) {
  std::string result;
  for (const char c : line) result += c == ' ' ? std::string("  ") : std::string(1, c);
  return result + " ";
}

const std::vector<Row>& uciRows() {
  static const std::vector<Row> rows = {
      {"illegal with the king on its second rank",
       {"--fault", "illegal"},
       "position fen 8/8/8/8/8/8/4K3/7k w - - 0 1\ngo\n",
       {"bestmove e2e4"}},
      {"illegal",
       {"--fault", "illegal"},
       startGo,
       {"info depth 1", "bestmove "},
       {},
       0ms,
       0,
       false,
       [](const RunResult& r) {
         const Lines moves = movesAfter(r.lines(), "bestmove ");
         ASSERT_EQ(moves.size(), 1U);
         EXPECT_TRUE(Board::moveFormat(moves[0])) << moves[0];
         EXPECT_FALSE(isLegalAfter({}, moves[0])) << moves[0];
         // The info line names the move sent.
         EXPECT_TRUE(r.lines()[0].ends_with(" pv " + moves[0])) << r.out;
       }},
      {"illegal with MultiPV: the best line names it",
       {"--fault", "illegal"},
       "setoption name MultiPV value 2\n" + std::string(startGo),
       {"info depth 1 multipv 1 ", "info depth 1 multipv 1 ", "info depth 1 multipv 2 ", "bestmove e1e3"},
       {},
       0ms,
       0,
       false,
       [](const RunResult& r) {
         const Lines lines = r.lines();
         ASSERT_EQ(lines.size(), 4U) << r.out;
         EXPECT_TRUE(lines[0].ends_with(" pv e1e3")) << lines[0];
         EXPECT_TRUE(lines[1].ends_with(" pv e1e3")) << lines[1];
         EXPECT_FALSE(lines[2].ends_with(" pv e1e3")) << lines[2];
         EXPECT_TRUE(isLegalAfter({}, lines[2].substr(lines[2].rfind(' ') + 1))) << lines[2];
       }},
      {"malformed",
       {"--fault", "malformed"},
       startGo,
       {"info depth 1 score ", "bestmove z9z9"},
       {},
       0ms,
       0,
       false,
       [](const RunResult& r) { EXPECT_TRUE(r.lines()[0].ends_with(" pv z9z9")) << r.out; }},
      {"silent", {"--fault", "silent"}, "position startpos\ngo\nisready\nstop\n", {"readyok"}, {"bestmove", "info"}},
      {"mute",
       {"--fault", "mute"},
       "uci\nisready\nposition startpos\ngo\nquit\n",
       {},
       {},
       0ms,
       0,
       false,
       [](const RunResult& r) { EXPECT_EQ(r.out, ""); }},
      {"late",
       {"--fault", "late=300"},
       "position startpos\ngo\nisready\n",
       {"readyok", "info depth 1", "bestmove "},
       {},
       300ms},
      {"late holds through stop",
       {"--fault", "late=600"},
       "position startpos\ngo\nstop\nisready\n",
       {"readyok", "info depth 1", "bestmove "},
       {},
       600ms},
      {"crash", {"--fault", "crash"}, "isready\nposition startpos\ngo\n", {"readyok"}, {"bestmove"}, 0ms, aborted},
      {"exit", {"--fault", "exit=7"}, "isready\nposition startpos\ngo\n", {"readyok"}, {"bestmove"}, 0ms, 7},
      {"noise", {"--fault", "noise"}, startGo, {noise, "info depth 1", "bestmove "}},
      {"flood",
       {"--fault", "flood=3"},
       startGo,
       {"info depth 1 currmove ", "info depth 1 currmove ", "info depth 1 currmove ", "info depth 1 score",
        "bestmove "},
       {},
       0ms,
       0,
       false,
       [](const RunResult& r) { EXPECT_EQ(countStarting(r.lines(), "info depth 1 currmove "), 3U); }},
      {"longline",
       {"--fault", "longline=5000"},
       startGo + std::string("isready\n"),
       {"info string ", "info depth 1", "bestmove ", "readyok"},
       {},
       0ms,
       0,
       false,
       [](const RunResult& r) {
         const Lines lines = r.lines();
         ASSERT_FALSE(lines.empty());
         EXPECT_EQ(lines[0].size(), 5000U);
       }},
      {"badpv",
       {"--fault", "badpv"},
       startGo,
       {"info depth 1", "bestmove "},
       {},
       0ms,
       0,
       false,
       [](const RunResult& r) {
         const Lines lines = r.lines();
         ASSERT_EQ(lines.size(), 2U);
         const std::string move = movesAfter(lines, "bestmove ")[0];
         EXPECT_TRUE(lines[0].ends_with(" pv " + move + " " + move)) << lines[0];
         EXPECT_FALSE(isLegalAfter({move}, move));
       }},
      {"badpv with MultiPV: the chosen move's lines only",
       {"--fault", "badpv"},
       "setoption name MultiPV value 2\n" + std::string(startGo),
       {"info depth 1 multipv 1 ", "info depth 1 multipv 1 ", "info depth 1 multipv 2 ", "bestmove "},
       {},
       0ms,
       0,
       false,
       [](const RunResult& r) {
         const Lines lines = r.lines();
         ASSERT_EQ(lines.size(), 4U) << r.out;
         const std::string move = movesAfter(lines, "bestmove ")[0];
         EXPECT_TRUE(lines[0].ends_with(" pv " + move + " " + move)) << lines[0];
         EXPECT_TRUE(lines[1].ends_with(" pv " + move + " " + move)) << lines[1];
         EXPECT_EQ(lines[2].find(" pv " + move), std::string::npos) << lines[2];
       }},
      {"badponder",
       {"--fault", "badponder"},
       startGo,
       {"bestmove "},
       {},
       0ms,
       0,
       false,
       [](const RunResult& r) {
         const Lines lines = r.lines();
         const std::string move = movesAfter(lines, "bestmove ")[0];
         EXPECT_EQ(lines.back(), "bestmove " + move + " ponder " + move);
         EXPECT_FALSE(isLegalAfter({move}, move));
       }},
      {"spaces",
       {"--fault", "spaces"},
       "uci\n" + std::string(startGo),
       {"id  name  Tarnwick  0.4.0 ", "uciok ", "info  depth  1  ", "bestmove  "}},
      // The line faults at ply 0 change every line from the start, the greeting and the answer
      // to "uci" included; from ply 1 they leave the handshake as it is.
      {"spaces from the start", {"--fault", "spaces"}, "isready\n", {spaced(uciGreeting()), "readyok "}},
      {"mute after the handshake",
       {"--fault", "mute@1"},
       "uci\nisready\n" + std::string(startGo) + "position startpos moves e2e4 e7e5\ngo\nisready\n",
       {"id name", "uciok", "readyok", "info depth 1", "bestmove "},
       {},
       0ms,
       0,
       false,
       [](const RunResult& r) {
         EXPECT_EQ(r.greeting, uciGreeting());
         EXPECT_EQ(r.lines().back().substr(0, 9), "bestmove ") << r.out;
         EXPECT_EQ(countStarting(r.lines(), "readyok"), 1U) << r.out;
       }},
      {"crlf after the handshake",
       {"--fault", "crlf@1"},
       "uci\nposition startpos moves e2e4\ngo\n",
       {"uciok", "bestmove "},
       {},
       0ms,
       0,
       false,
       [](const RunResult& r) {
         const Lines lines = r.lines();
         EXPECT_NE(std::find(lines.begin(), lines.end(), "uciok"), lines.end()) << r.out;
         EXPECT_TRUE(lines.back().ends_with('\r')) << lines.back();
       }},
      {"crlf",
       {"--fault", "crlf"},
       "uci\n",
       {"id name Tarnwick 0.4.0\r", "uciok\r"},
       {},
       0ms,
       0,
       false,
       [](const RunResult& r) {
         for (const std::string& line : r.lines()) EXPECT_TRUE(line.ends_with('\r')) << line;
       }},
      {"slowstart",
       {"--fault", "slowstart=300"},
       "uci\nisready\n",
       {"id name", "uciok", "readyok"},
       {},
       300ms,
       0,
       false,
       [](const RunResult& r) { EXPECT_NE(r.greeting, ""); }},
      {"nouciok",
       {"--fault", "nouciok"},
       "uci\nisready\n",
       {"id name", "option name Ponder", "readyok"},
       {"uciok"},
       0ms,
       0,
       false,
       [](const RunResult& r) { EXPECT_NE(r.greeting, ""); }},
      {"noreadyok",
       {"--fault", "noreadyok@1"},
       "isready\nposition startpos moves e2e4\nisready\ngo\nisready\n",
       {"readyok", "bestmove "},
       {},
       0ms,
       0,
       false,
       [](const RunResult& r) { EXPECT_EQ(countStarting(r.lines(), "readyok"), 1U) << r.out; }},
      {"slowquit", {"--fault", "slowquit=300"}, "isready\nquit\n", {"readyok"}, {}, 300ms},
      {"slowquit at the end of input", {"--fault", "slowquit=300"}, "isready\n", {"readyok"}, {}, 300ms},
      {"noquit", {"--fault", "noquit"}, "isready\nquit\n", {"readyok"}, {}, 0ms, 0, true},
      // When a fault fires: the plies of the position line, once a game or at every reply.
      {"at a ply",
       {"--fault", "malformed@2"},
       "position startpos moves e2e4\ngo\nposition startpos moves e2e4 e7e5\ngo\n",
       {"bestmove ", "bestmove z9z9"},
       {},
       0ms,
       0,
       false,
       [](const RunResult& r) { EXPECT_NE(movesAfter(r.lines(), "bestmove ")[0], "z9z9"); }},
      {"once a game, with ucinewgame or without",
       {"--fault", "malformed@2"},
       "position startpos moves e2e4 e7e5\ngo\nposition startpos moves e2e4 e7e5 g1f3 b8c6\ngo\n"
       "ucinewgame\nposition startpos moves e2e4 e7e5\ngo\nposition startpos moves e2e4 e7e5 g1f3 b8c6\ngo\n"
       "position startpos moves e2e4 e7e5\ngo\n",
       {"bestmove z9z9", "bestmove ", "bestmove z9z9", "bestmove ", "bestmove z9z9"},
       {},
       0ms,
       0,
       false,
       [](const RunResult& r) { EXPECT_EQ(countStarting(r.lines(), "bestmove z9z9"), 3U) << r.out; }},
      {"from a FEN",
       {"--fault", "malformed@2"},
       "position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1 moves e1f1 e8f8\ngo\n",
       {"bestmove z9z9"}},
      // A FEN's ply is its counters' (two a move before its number, one more for black) plus
      // the moves after it.
      {"from a FEN's counters",
       {"--fault", "malformed@3"},
       "position fen rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\ngo\n"
       "position fen rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1 moves e7e5 g1f3\ngo\n",
       {"bestmove ", "bestmove z9z9"},
       {},
       0ms,
       0,
       false,
       [](const RunResult& r) { EXPECT_NE(movesAfter(r.lines(), "bestmove ")[0], "z9z9"); }},
      {"from a FEN's counters, at black's first move",
       {"--fault", "malformed@1"},
       "position fen rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\ngo\n",
       {"bestmove z9z9"}},
      {"every reply",
       {"--fault", "malformed@1+"},
       "position startpos\ngo\nposition startpos moves e2e4\ngo\nposition startpos moves e2e4 e7e5\ngo\n",
       {"bestmove ", "bestmove z9z9", "bestmove z9z9"}},
      // Thinking time; --think clock keeps back Move Overhead, 10 ms by default.
      {"think", {"--think", "300"}, "position startpos\ngo\nisready\n", {"readyok", "bestmove "}, {}, 300ms},
      {"think clock: wtime",
       {"--think", "clock"},
       "position startpos\ngo wtime 8000 btime 100\n",
       {"bestmove "},
       {},
       190ms},
      {"think clock: btime, binc",
       {"--think", "clock"},
       "position startpos moves e2e4\ngo wtime 100 btime 4000 winc 0 binc 200\n",
       {"bestmove "},
       {},
       190ms},
      {"think clock: movestogo",
       {"--think", "clock"},
       "position startpos\ngo wtime 600 btime 600 movestogo 2\n",
       {"bestmove "},
       {},
       290ms},
      {"think clock: movetime", {"--think", "clock"}, "position startpos\ngo movetime 250\n", {"bestmove "}, {}, 240ms},
      {"stop while thinking", {"--think", "20000"}, "position startpos\ngo\nstop\n", {"bestmove "}},
      // A ponder search becomes an ordinary one at ponderhit, and thinks as one; at stop the GUI
      // throws it away, and it answers at once.
      {"think after ponderhit",
       {"--think", "300"},
       "position startpos\ngo ponder\nponderhit\n",
       {"info depth 1", "info depth 1", "bestmove "},
       {},
       300ms},
      {"no thinking for a ponder search stopped",
       {"--think", "20000"},
       "position startpos\ngo ponder\nstop\n",
       {"info depth 1", "bestmove "}},
      {"infinite unchanged",
       {"--think", "20000"},
       "position startpos\ngo infinite\nisready\nstop\n",
       {"info depth 1", "readyok", "bestmove "}},
      {"quit while thinking", {"--think", "20000"}, "position startpos\ngo\nquit\n", {"bestmove "}},
      // A side without a move answers at once, whatever the faults.
      {"mated: illegal", {"--fault", "illegal"}, matedGo, {"info depth 0 score mate 0", "bestmove (none)"}},
      {"mated: late", {"--fault", "late=86400000"}, matedGo, {"info depth 0 score mate 0", "bestmove (none)"}},
      {"mated: noise", {"--fault", "noise"}, matedGo, {"info depth 0 score mate 0", "bestmove (none)"}, {noise}},
  };
  return rows;
}

TEST(XboardFaults, EveryKindAtTheReplyItFiresOn) {
  // A failed ASSERT inside a row's check returns from that lambda alone, so the remaining rows
  // still run.
  for (const Row& row : xboardRows()) checkRow(engineBinary(), row);
}

TEST(XboardFaults, EveryKindUnderProtocolTwo) {
  for (const Row& row : protocolTwoRows()) checkRow(engineBinary(), row);
}

TEST(UciFaults, EveryKindAtTheReplyItFiresOn) {
  for (const Row& row : uciRows()) checkRow(uciEngineBinary(), row);
}

// A late move arrives no sooner than asked, and what is sent meanwhile is answered at once.
TEST(UciFaults, ALateMoveLeavesTheEngineAnswering) {
  EngineSession engine(uciEngineBinary(), {"--fault", "late=400"});
  ASSERT_TRUE(engine.readGreeting());
  engine.send("position startpos\ngo\n");
  const auto sent = Clock::now();
  engine.send("isready\n");
  std::string line;
  ASSERT_TRUE(engine.readLine(line));
  EXPECT_EQ(line, "readyok");
  ASSERT_TRUE(engine.readLine(line));
  EXPECT_TRUE(startsWith(line, "info depth 1")) << line;
  EXPECT_GE(Clock::now() - sent, 400ms);
  ASSERT_TRUE(engine.readLine(line));
  EXPECT_TRUE(startsWith(line, "bestmove ")) << line;
  engine.send("quit\n");
  EXPECT_TRUE(engine.wait().exitedCleanly());
}

// A game sent as the bare FEN of each position, as Scid and ChessX send it, or as moves: the
// knights go out and back, the FEN's counters give the ply (the engine plays white).
std::string knightsGame(bool bareFens, int plies) {
  const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ";
  const std::string out = "rnbqkb1r/pppppppp/5n2/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - ";
  const std::vector<std::string> moves = {"g1f3", "g8f6", "f3g1", "f6g8"};
  std::string input;
  std::string line = "position startpos moves";
  for (int ply = 0; ply <= plies; ply += 2) {
    const std::string counters = std::to_string(ply) + " " + std::to_string(ply / 2 + 1);
    input += bareFens ? "position fen " + ((ply / 2) % 2 == 0 ? start : out) + counters : line;
    input += "\ngo\n";
    for (int k = ply; k < ply + 2; ++k) line += " " + moves[static_cast<std::size_t>(k % 4)];
  }
  return input;
}

// At the ply its FEN's counters say, once a game: a GUI that sends bare FENs sees the fault where
// one that sends moves does.
TEST(UciFaults, ABareFenGameCountsPliesByItsCounters) {
  for (const bool bareFens : {true, false}) {
    SCOPED_TRACE(bareFens ? "bare FENs" : "moves");
    for (const auto& [fault, at] : {std::pair{"illegal@10", 5U}, std::pair{"illegal", 0U}}) {
      SCOPED_TRACE(fault);
      const TimedRun done = run(uciEngineBinary(), {"--fault", fault}, knightsGame(bareFens, 14));
      const Lines moves = movesAfter(done.result.lines(), "bestmove ");
      ASSERT_EQ(moves.size(), 8U) << done.result.out;
      for (std::size_t k = 0; k < moves.size(); ++k) {
        EXPECT_EQ(moves[k] == "e1e3", k == at) << "reply " << k << ": " << moves[k];
      }
    }
  }
}

// A position that cannot follow from the last one answered (a knight more, no pawn gone) begins
// a new game, and so does a ply that goes back; one with fewer pieces later on may follow.
TEST(UciFaults, APositionThatCannotFollowBeginsANewGame) {
  const std::string input = knightsGame(true, 4) +
                            "position fen rnbqkbnr/pppppppp/8/8/3n4/8/PPPPPPPP/RNBQKBNR w KQkq - 0 20\ngo\n"
                            "position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 30\ngo\n" +
                            knightsGame(true, 0);
  const TimedRun done = run(uciEngineBinary(), {"--fault", "illegal"}, input);
  const Lines moves = movesAfter(done.result.lines(), "bestmove ");
  ASSERT_EQ(moves.size(), 6U) << done.result.out;
  for (std::size_t k = 0; k < moves.size(); ++k) {
    EXPECT_EQ(moves[k] == "e1e3", k == 0 || k == 3 || k == 5) << "reply " << k << ": " << moves[k];
  }
}

// A ponder search's reply may be thrown away: the fault fires on the reply the GUI plays, the
// next "go"'s or the pondered one after "ponderhit".
TEST(UciFaults, APonderReplyLeavesTheFaultForTheReplyPlayed) {
  const std::string played = "position startpos moves c2c4 b8c6 g1h3 b7b5 c4b5 c6b8 b1a3 e7e5 a1b1 e5e4 ";
  struct Case {
    std::string name;
    std::string input;
    std::size_t faulty;  // the bestmove that is illegal
  };
  for (const Case& c : {Case{"stop, then go", played + "g2g3\ngo ponder\nstop\n" + played + "h3f4\ngo\n", 1},
                        Case{"ponderhit", played + "g2g3\ngo ponder\nponderhit\n", 0},
                        Case{"ponderhit of an infinite ponder, then stop",
                             played + "g2g3\ngo ponder infinite\nponderhit\nstop\n", 0}}) {
    SCOPED_TRACE(c.name);
    const TimedRun done = run(uciEngineBinary(), {"--fault", "illegal@10"}, c.input);
    const Lines lines = done.result.lines();
    const Lines moves = movesAfter(lines, "bestmove ");
    ASSERT_EQ(moves.size(), c.faulty + 1) << done.result.out;
    if (c.faulty > 0) {
      EXPECT_TRUE(isLegalAfter({"c2c4", "b8c6", "g1h3", "b7b5", "c4b5", "c6b8", "b1a3", "e7e5", "a1b1", "e5e4", "g2g3"},
                               moves[0]))
          << moves[0];
    }
    EXPECT_EQ(moves[c.faulty], "e8e6");
    // The info line given with it names it.
    ASSERT_GE(lines.size(), 2U);
    EXPECT_TRUE(lines[lines.size() - 2].ends_with(" pv e8e6")) << done.result.out;
  }
}

// With faults or thinking time as without them, a bare carriage return ends a UCI command at
// once, the pipe kept open and no line feed to come.
TEST(UciFaults, ABareCarriageReturnEndsACommandAtOnce) {
  for (const std::vector<std::string>& options : {std::vector<std::string>{"--think", "100"}, {"--fault", "noise"}}) {
    SCOPED_TRACE(options[0] + " " + options[1]);
    EngineSession engine(uciEngineBinary(), options);
    ASSERT_TRUE(engine.readGreeting());
    std::string line;
    engine.send("isready\r");
    ASSERT_TRUE(engine.readLine(line));
    EXPECT_EQ(line, "readyok");
    engine.send("position startpos moves e2e4\rgo\r");
    do {
      ASSERT_TRUE(engine.readLine(line));
    } while (!startsWith(line, "bestmove "));
    engine.send("quit\r");
    EXPECT_TRUE(engine.wait().exitedCleanly());
  }
}

// The lines an engine writes up to and including the first that begins with `start`, and when
// that one arrived; the lines read so far when none comes in time.
struct Arrival {
  Lines lines;
  Clock::time_point at;
  bool found = false;
};
Arrival readUntil(EngineSession& engine, std::string_view start, std::chrono::milliseconds timeout = 30s) {
  Arrival arrival;
  std::string line;
  while (engine.readLine(line, timeout)) {
    arrival.lines.push_back(line);
    if (startsWith(line, start)) {
      arrival.at = Clock::now();
      arrival.found = true;
      break;
    }
  }
  return arrival;
}

// A move held by --think is withdrawn for good by the commands that leave its position: coming
// back to the position asks for a new reply, which takes the whole thinking time again.
TEST(XboardFaults, AHeldMoveIsWithdrawnForGood) {
  // Under either protocol.
  for (const bool protocolTwo : {false, true}) {
    SCOPED_TRACE(protocolTwo ? "an edit that sets up another position, protocol 2"
                             : "an edit that sets up another position");
    std::vector<std::string> options = {"--frozen-clock", frozenSeconds, "--think", "300"};
    if (protocolTwo) options.insert(options.end(), {"--protocol", "2"});
    EngineSession engine(engineBinary(), options);
    engine.send(std::string(protocolTwo ? "xboard\nprotover 2\nnew\nusermove " : "") +
                "e2e4\nedit\n#\nKe1\nc\nKe8\n.\n");
    const Arrival reply = readUntil(engine, "move ");
    ASSERT_TRUE(reply.found);
    // Black is still to move, with the king on e8 alone.
    const std::string move = reply.lines.back().substr(5);
    const Lines kingMoves = {"e8d7", "e8d8", "e8e7", "e8f7", "e8f8"};
    EXPECT_NE(std::find(kingMoves.begin(), kingMoves.end(), move), kingMoves.end()) << move;
    engine.send("quit\n");
    EXPECT_TRUE(engine.wait().exitedCleanly());
  }
  struct Case {
    const char* name;
    const char* then;  // sent while the reply to e2e4 is held
  };
  const Case cases[] = {
      {"edit, nothing changed", "edit\n.\n"},
      {"force, then go", "force\ngo\n"},
      {"undo, then the same move again", "undo\ne2e4\n"},
  };
  constexpr auto think = 1000ms;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineSession engine(engineBinary(), {"--frozen-clock", frozenSeconds, "--think", "1000"});
    std::string line;
    ASSERT_TRUE(engine.readLine(line));  // the feature line
    engine.send("e2e4\n");
    std::this_thread::sleep_for(200ms);  // the reply to e2e4 is due 800 ms from here
    const auto sent = Clock::now();
    engine.send(c.then);
    const Arrival reply = readUntil(engine, "move ");
    ASSERT_TRUE(reply.found);
    EXPECT_EQ(reply.lines.size(), 1U) << reply.lines.front();
    EXPECT_GE(reply.at - sent, think) << "the reply withdrawn came back";
    engine.send("quit\n");
    EXPECT_TRUE(engine.wait().exitedCleanly());
  }
}

// "stop" and "?" end the thinking time at once, but a late move only when its milliseconds have
// run, so that a move later than the clock always loses on time; meanwhile the engine answers.
TEST(Faults, StopAndQuestionMarkEndTheThinkingButNotALateMove) {
  struct Case {
    const char* name;
    std::string binary;
    std::vector<std::string> options;
    std::string request;  // asks for a reply, then "stop" or "?"
    std::string probe;    // a command answered while a late move is held, and its answer
    std::string answer;
    std::chrono::milliseconds atLeast;
  };
  const std::string uciGo = "position startpos\ngo\nstop\n";
  const std::string xboardMove = "e2e4\n?\n";
  const std::vector<Case> cases = {
      {"UCI late", uciEngineBinary(), {"--fault", "late=600"}, uciGo, "isready\n", "readyok", 600ms},
      {"UCI think and late",
       uciEngineBinary(),
       {"--think", "20000", "--fault", "late=400"},
       uciGo,
       "isready\n",
       "readyok",
       400ms},
      {"UCI think", uciEngineBinary(), {"--think", "20000"}, uciGo, "", "", 0ms},
      {"xboard late",
       engineBinary(),
       {"--fault", "late=600"},
       xboardMove,
       "foo\n",
       "Error (unknown command): foo",
       600ms},
      {"xboard think and late",
       engineBinary(),
       {"--think", "20000", "--fault", "late=400"},
       xboardMove,
       "foo\n",
       "Error (unknown command): foo",
       400ms},
      {"xboard think", engineBinary(), {"--think", "20000"}, xboardMove, "", "", 0ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineSession engine(c.binary, c.options);
    std::string line;
    ASSERT_TRUE(engine.readLine(line));  // the greeting or the feature line
    const auto sent = Clock::now();
    engine.send(c.request + c.probe);
    const Arrival reply = readUntil(engine, c.binary == engineBinary() ? "move " : "bestmove ");
    ASSERT_TRUE(reply.found);
    EXPECT_GE(reply.at - sent, c.atLeast);
    EXPECT_LT(reply.at - sent, 15s) << "the thinking time did not end at the stop";
    if (!c.probe.empty()) {
      EXPECT_EQ(reply.lines.front(), c.answer);
    }
    engine.send("quit\n");
    EXPECT_TRUE(engine.wait().exitedCleanly());
  }
}

// The milliseconds since "go" (xboard: the centiseconds since the move was asked for) that a
// line says are those when it is written, the hold included. The clock is not frozen here.
TEST(Faults, AHeldLineSaysTheTimeSinceTheRequest) {
  // The number after " time " (UCI), or the third field of thinking output (xboard).
  auto timeOf = [](const std::string& line) -> long {
    std::istringstream words(line);
    std::string word;
    if (startsWith(line, "info ")) {
      while (words >> word && word != "time") {
      }
    } else {
      words >> word >> word;
    }
    long time = -1;
    words >> time;
    return time;
  };
  struct Case {
    const char* name;
    std::string binary;
    std::vector<std::string> options;
    std::string request;
    long atLeast;  // in the protocol's unit, for every line before the move
  };
  const std::vector<Case> cases = {
      {"UCI think", uciEngineBinary(), {"--think", "300"}, "position startpos\ngo\n", 300},
      {"UCI late and flood",
       uciEngineBinary(),
       {"--fault", "late=300", "--fault", "flood=2"},
       "position startpos\ngo\n",
       300},
      {"UCI MultiPV",
       uciEngineBinary(),
       {"--think", "300"},
       "setoption name MultiPV value 3\nposition startpos\ngo\n",
       300},
      {"UCI at once", uciEngineBinary(), {"--fault", "flood=1"}, "position startpos\ngo\n", 1},
      {"xboard think and flood", engineBinary(), {"--think", "300", "--fault", "flood=2"}, "e2e4\n", 30},
      {"xboard at once", engineBinary(), {"--fault", "longline=100"}, "e2e4\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineSession engine(c.binary, c.options);
    std::string line;
    ASSERT_TRUE(engine.readLine(line));
    engine.send(c.request);
    const Arrival reply = readUntil(engine, c.binary == engineBinary() ? "move " : "bestmove ");
    ASSERT_TRUE(reply.found);
    ASSERT_GE(reply.lines.size(), 2U);
    for (std::size_t k = 0; k + 1 < reply.lines.size(); ++k)
      EXPECT_GE(timeOf(reply.lines[k]), c.atLeast) << reply.lines[k];
    engine.send("quit\n");
    EXPECT_TRUE(engine.wait().exitedCleanly());
  }
}

// One read that ends its lines both ways: each line is answered in turn, with faults, thinking
// time or neither.
TEST(UciFaults, OneReadOfLinesEndedByALineFeedAndByCarriageReturns) {
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, {"--think", "100"}, {"--fault", "noise"}}) {
    SCOPED_TRACE(::testing::PrintToString(options));
    EngineSession engine(uciEngineBinary(), options);
    ASSERT_TRUE(engine.readGreeting());
    engine.send("isready\nposition startpos moves e2e4\rgo\r");
    std::string line;
    ASSERT_TRUE(engine.readLine(line));
    EXPECT_EQ(line, "readyok");
    const Arrival reply = readUntil(engine, "bestmove ");
    ASSERT_TRUE(reply.found);
    const std::string move = movesAfter(reply.lines, "bestmove ")[0];
    EXPECT_TRUE(isLegalAfter({"e2e4"}, move)) << move;
    engine.send("quit\r");
    EXPECT_TRUE(engine.wait().exitedCleanly());
  }
}

// With the clock frozen, a game with faults replays byte for byte.
TEST(UciFaults, AFrozenRunReplaysByteForByte) {
  // The game below asks for replies at plies 1, 2, 3, 4 and 6. late@1 fires at the first, flood@2
  // at the second and illegal@4 at the fourth; crlf@5 has no reply at its own ply and takes the
  // one at 6. badpv@3+ covers the replies from ply 3 on. In this way several kinds act within one
  // game, some of them on the same reply.
  const std::vector<std::string> uciFaults = {"--fault", "flood@2=2", "--fault",   "illegal@4", "--fault",
                                              "crlf@5",  "--fault",   "late@1=50", "--fault",   "badpv@3+"};
  const std::string uciGame =
      "uci\nisready\nucinewgame\nposition startpos moves e2e4\ngo\nposition startpos moves e2e4 e7e5\ngo\n"
      "position startpos moves e2e4 e7e5 g1f3\ngo\nposition startpos moves e2e4 e7e5 g1f3 b8c6\ngo\n"
      "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6\ngo\n";
  const TimedRun first = run(uciEngineBinary(), uciFaults, uciGame);
  const TimedRun second = run(uciEngineBinary(), uciFaults, uciGame);
  EXPECT_TRUE(first.result.exitedCleanly());
  // One bestmove for each of the five "go" lines. Without this, two runs that both broke off early
  // would compare as equal.
  EXPECT_GE(countStarting(first.result.lines(), "bestmove "), 5U);
  EXPECT_EQ(first.result.out, second.result.out);
}

TEST(XboardFaults, AFrozenRunReplaysByteForByte) {
  // White's moves bring replies at plies 1, 3, 5 and so on, so noise@3 falls on the second reply
  // and offerdraw@7 on the fourth. flood@5+ repeats from the third reply on.
  const std::vector<std::string> xboardFaults = {"--fault",     "noise@3", "--fault",   "flood@5+=2", "--fault",
                                                 "offerdraw@7", "--fault", "late@1=50", "--fault",    "crlf@9"};
  // "new" starts the count and the once-a-game faults again, so late@1 and noise@3 come round a
  // second time in the two moves after it.
  const std::string xboardGame = "e2e4\nd2d4\ng1f3\nb1c3\nc1f4\nd1d2\nnew\ne2e4\nd2d4\n";
  const TimedRun one = run(engineBinary(), xboardFaults, xboardGame);
  const TimedRun two = run(engineBinary(), xboardFaults, xboardGame);
  EXPECT_TRUE(one.result.exitedCleanly());
  EXPECT_EQ(one.result.out, two.result.out);
}

// Every kind's bad option is refused as the other options are: one line, the usage, status 2.
TEST(FaultOptions, EveryKindsBadValueIsRefused) {
  struct Refused {
    // Views do not own their text. The literals in `cases` live as long as the program; texts put
    // together at run time need the storage in `texts`.
    std::vector<std::string_view> arguments;
    Protocol protocol;
    std::string refusal;
  };
  // Written out by hand: missing values, an unknown kind, bad plies and bad thinking times. Both
  // spellings occur, "--fault X" and "--fault=X", and the refusal quotes the fault as it was
  // given.
  const std::vector<Refused> cases = {
      {{"--fault"}, Protocol::xboard, "option '--fault' needs a fault: KIND[@PLY[+]][=VALUE]"},
      {{"--fault", "gremlin"}, Protocol::uci, "unknown fault kind 'gremlin'"},
      {{"--fault=late@2+=x"},
       Protocol::uci,
       "fault kind 'late' needs =MS, milliseconds from 0 to 86400000: 'late@2+=x'"},
      {{"--fault", "illegal@-1"},
       Protocol::xboard,
       "invalid ply in fault 'illegal@-1': half-moves from 0 to 100000, then + for every reply"},
      {{"--fault", "illegal@"},
       Protocol::uci,
       "invalid ply in fault 'illegal@': half-moves from 0 to 100000, then + for every reply"},
      {{"--think"}, Protocol::uci, "option '--think' needs a number of milliseconds or clock"},
      {{"--think", "soon"},
       Protocol::xboard,
       "invalid thinking time for '--think': 'soon' (milliseconds from 0 to 86400000, or clock)"},
      {{"--think=-5"},
       Protocol::uci,
       "invalid thinking time for '--think': '-5' (milliseconds from 0 to 86400000, or clock)"},
  };
  std::vector<Refused> all = cases;
  const std::vector<std::string> valueless = {"illegal",   "malformed", "silent", "mute",      "crash",  "noise",
                                              "crlf",      "noquit",    "badpv",  "badponder", "spaces", "nouciok",
                                              "noreadyok", "claim",     "resign", "offerdraw", "refuse"};
  // These two lists decide which program a kind is tried with. Given to the other program, it
  // would be refused for belonging elsewhere and the message about its value would not appear.
  const std::vector<std::string> uciOnly = {"badpv", "badponder", "spaces", "nouciok", "noreadyok"};
  const std::vector<std::string> xboardOnly = {"claim", "resign", "offerdraw", "refuse"};
  static std::vector<std::string> texts;  // the arguments' storage
  // The views in `all` point into these strings, and a short string keeps its characters inside
  // the object, so moving the strings to a larger block would leave the views dangling. The calls
  // of add() below come to 17 + 5 + 4 + 30 + 2 = 58, well within 200. Raise the number before the
  // calls outgrow it.
  texts.reserve(200);
  auto add = [&](std::string text, Protocol protocol, std::string refusal) {
    // Stored first and viewed afterwards: a view of the parameter `text` would dangle as soon as
    // add() returns.
    texts.push_back(std::move(text));
    all.push_back({{"--fault", texts.back()}, protocol, std::move(refusal)});
  };
  for (const std::string& kind : valueless) {
    const bool uci = std::find(uciOnly.begin(), uciOnly.end(), kind) != uciOnly.end();
    add(kind + "=1", uci ? Protocol::uci : Protocol::xboard,
        "fault kind '" + kind + "' takes no value: '" + kind + "=1'");
  }
  for (const std::string& kind : uciOnly) {
    add(kind, Protocol::xboard, "fault kind '" + kind + "' is for the UCI program only");
  }
  for (const std::string& kind : xboardOnly) {
    // The ply is there to show that the refusal names the bare kind even when more follows it.
    add(kind + "@3", Protocol::uci, "fault kind '" + kind + "' is for the xboard program only");
  }
  // Each kind with the end of its refusal, which names the unit and the range. The texts are
  // matched in full, so a changed limit has to be changed here and in `tooMuch`.
  const std::vector<std::pair<std::string, std::string>> valued = {
      {"late", "=MS, milliseconds from 0 to 86400000"},
      {"slowstart", "=MS, milliseconds from 0 to 86400000"},
      {"slowquit", "=MS, milliseconds from 0 to 86400000"},
      {"exit", "=CODE, an exit status from 0 to 255"},
      {"flood", "=N, lines from 1 to 1000000"},
      {"longline", "=BYTES, bytes from 32 to 16777216"}};
  // Goes with `valued` by index, so both lists must keep the same order. Each number is one above
  // the maximum named there, such as 256 for exit statuses up to 255.
  const std::vector<std::string> tooMuch = {"86400001", "86400001", "86400001", "256", "1000001", "16777217"};
  for (std::size_t k = 0; k < valued.size(); ++k) {
    const auto& [kind, wanted] = valued[k];
    // For "late" these are late, late@4, late=, late=86400001 and late=1x: no value, a ply but no
    // value, an empty value, one too large, and digits with a letter behind them.
    for (const std::string& text : {kind, kind + "@4", kind + "=", kind + "=" + tooMuch[k], kind + "=1x"}) {
      add(text, Protocol::uci, "fault kind '" + kind + "' needs " + wanted + ": '" + text + "'");
    }
  }
  // The lower edge, for the two kinds whose range does not start at 0: one below the minimum of 1
  // here and of 32 in the next line.
  add("flood=0", Protocol::xboard, "fault kind 'flood' needs =N, lines from 1 to 1000000: 'flood=0'");
  add("longline=31", Protocol::xboard, "fault kind 'longline' needs =BYTES, bytes from 32 to 16777216: 'longline=31'");
  for (const Refused& c : all) {
    // The parser hands the refusal back as text and ends nothing, so the whole list can be run
    // inside the test process.
    const CommandLine line = parseCommandLine(c.arguments, c.protocol);
    const std::string shown = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(line.action, CommandLine::Action::refuse) << shown;
    EXPECT_EQ(line.refusal, c.refusal) << shown;
  }
  // Through the programs: nothing on standard output, the refusal and the usage on standard error.
  for (const auto& [binary, program] :
       {std::pair{engineBinary(), xboardProgram}, std::pair{uciEngineBinary(), uciProgram}}) {
    // Picks a kind that belongs to the other program, so one loop body gets a refusal from both.
    const std::string other = program.kind == Protocol::uci ? "claim" : "badpv";
    // A program that took the option after all would read "quit" and end, and the status below
    // would show it.
    const auto result = runEngine("quit\n", 60s, binary, {"--fault", other});
    EXPECT_EQ(result.exitStatus, 2) << binary;
    EXPECT_EQ(result.out, "") << binary;
    // The program's name stands before the refusal alone; the usage follows on the next line
    // without it.
    EXPECT_EQ(result.err, std::string(program.name) + ": fault kind '" + other + "' is for the " +
                              (program.kind == Protocol::uci ? "xboard" : "UCI") + " program only\n" +
                              usageText(program))
        << binary;
  }
}

TEST(FaultOptions, ReadsWhatIsGiven) {
  // Mixes both spellings. "--fault" is given twice and must collect two faults in order, while the
  // second "--think" must replace the first: the result is 250 ms, not the clock.
  const std::vector<std::string_view> arguments = {"--fault", "late@10=3000", "--fault=illegal@20+", "--think",
                                                   "clock",   "--think=250",  "--frozen-clock",      "7"};
  const CommandLine line = parseCommandLine(arguments, Protocol::uci);
  ASSERT_EQ(line.action, CommandLine::Action::startEngine) << line.refusal;
  // Guards the two index reads below.
  ASSERT_EQ(line.faults.size(), 2U);
  EXPECT_EQ(line.faults[0].kind, FaultKind::late);
  EXPECT_EQ(line.faults[0].ply, 10);
  EXPECT_FALSE(line.faults[0].everyReply);
  EXPECT_EQ(line.faults[0].value, 3000);
  EXPECT_EQ(line.faults[1].kind, FaultKind::illegal);
  EXPECT_EQ(line.faults[1].ply, 20);
  EXPECT_TRUE(line.faults[1].everyReply);
  // Tested before the dereference in the next lines, since thinking time is optional.
  ASSERT_TRUE(line.think);
  EXPECT_EQ(line.think->mode, ThinkTime::Mode::fixed);
  EXPECT_EQ(line.think->milliseconds, 250);
  EXPECT_EQ(line.frozenSeconds, 7);
}

TEST(FaultOptions, AllotsTheTimeASimpleEngineWould) {
  // The arguments are the time left, the increment, the moves to go and a fixed time for the move,
  // where -1 means not given. With 0 moves to go, 40 are assumed: 60000 / 40 = 1500.
  EXPECT_EQ(allottedMilliseconds(60000, 0, 0, -1), 1500);     // 40 moves to go
  EXPECT_EQ(allottedMilliseconds(60000, 1000, 0, -1), 2000);  // and half the increment
  EXPECT_EQ(allottedMilliseconds(60000, 0, 10, -1), 6000);
  // 1000 / 1 would use up the whole clock, so the result is capped at 1000 - 50 = 950.
  EXPECT_EQ(allottedMilliseconds(1000, 0, 1, -1), 950);  // never beyond the time less a margin
  // Half the increment would allow 2500, but the cap of 30 - 50 is below zero and becomes 0.
  EXPECT_EQ(allottedMilliseconds(30, 5000, 0, -1), 0);
  EXPECT_EQ(allottedMilliseconds(-200, 0, 0, -1), 0);  // a clock that ran out
  // A fixed time is taken as it stands and overrides the 1500 that the clock would give.
  EXPECT_EQ(allottedMilliseconds(60000, 0, 0, 777), 777);
  EXPECT_EQ(allottedMilliseconds(-1, 0, 0, -1), 0);  // nothing known
}

}  // namespace
