// Faults and thinking time on request, as a tester meets them: the real binaries over pipes,
// one table per program with a row per kind (the option, a dialogue, what the pipe shows), the
// thinking modes, the counting of plies, and the refusal of every kind's bad option.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commandLine.h"
#include "engineProcess.h"
#include "fen.h"
#include "game.h"

using tarnwick::test::engineBinary;
using tarnwick::test::EngineSession;
using tarnwick::test::runEngine;
using tarnwick::test::RunResult;
using tarnwick::test::uciEngineBinary;

namespace {
using namespace std::chrono_literals;
using Lines = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

constexpr const char* frozenSeconds = "1767225600";
constexpr const char* noise = "Tarnwick noise: this line belongs to no protocol";
constexpr int aborted = -1;  // a row's status: the process died from abort()

// One row of a program's table: the options (after a frozen clock), the dialogue sent at once
// and then closed, and what the pipe must show.
struct Row {
  using Check = std::function<void(const RunResult&)>;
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
  Lines inOrder;                      // lines, each given by its start, that appear in this order
  Lines absent;                       // starts of lines that must not appear
  std::chrono::milliseconds atLeast;  // the run lasts no less than this
  int status;                         // the exit status, or `aborted`
  bool keepsRunning;                  // still running well after its input ended
  Check check;                        // what else the row must show
};

struct TimedRun {
  RunResult result;
  std::chrono::milliseconds took;
};

TimedRun run(const std::string& binary, const std::vector<std::string>& options, const std::string& input,
             std::chrono::milliseconds timeout = 60s) {
  std::vector<std::string> args{"--frozen-clock", frozenSeconds};
  args.insert(args.end(), options.begin(), options.end());
  const auto start = Clock::now();
  TimedRun done{runEngine(input, timeout, binary, args), {}};
  done.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  return done;
}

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
    moves.push_back(rest.substr(0, rest.find(' ')));
  }
  return moves;
}

bool isLegalAfter(const Lines& moves, const std::string& move) {
  const Lines legal = tarnwick::test::legalMovesAfter(moves);
  return std::find(legal.begin(), legal.end(), move) != legal.end();
}

void checkRow(const std::string& binary, const Row& row) {
  SCOPED_TRACE(row.name);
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
  auto at = lines.begin();
  for (const std::string& wanted : row.inOrder) {
    at = std::find_if(at, lines.end(), [&](const std::string& line) { return startsWith(line, wanted); });
    EXPECT_NE(at, lines.end()) << "no line '" << wanted << "' where it belongs in:\n" << result.out;
    if (at == lines.end()) break;
    ++at;
  }
  for (const std::string& unwanted : row.absent) {
    EXPECT_EQ(countStarting(lines, unwanted), 0U) << "'" << unwanted << "' in:\n" << result.out;
  }
  EXPECT_GE(done.took, row.atLeast);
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
      {"late", {"--fault", "late=300"}, "e2e4\nfoo\n", {"Error (unknown command): foo", "move "}, {}, 300ms},
      {"crash", {"--fault", "crash"}, "e2e4\n", {"feature"}, {"move "}, 0ms, aborted},
      {"exit", {"--fault", "exit=7"}, "e2e4\n", {"feature"}, {"move "}, 0ms, 7},
      {"noise", {"--fault", "noise"}, "e2e4\n", {noise, "move "}},
      {"flood", {"--fault", "flood=3"}, "e2e4\n", {"1 0 0 1 ", "1 0 0 2 ", "1 0 0 3 ", "move "}, {"1 0 0 4 "}},
      {"longline",
       {"--fault", "longline=5000"},
       "e2e4\nd2d4\n",
       {"1 0 0 0 ", "move ", "move "},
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
      {"from an edit",
       {"--fault", "malformed@1"},
       "force\ne2e4\ne7e5\nedit\n.\ngo\nb8c6\n",
       {"move ", "move z9z9"},
       {},
       0ms,
       0,
       false,
       [](const RunResult& r) { EXPECT_NE(movesAfter(r.lines(), "move ")[0], "z9z9"); }},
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

constexpr const char* startGo = "position startpos\ngo\n";

const std::vector<Row>& uciRows() {
  static const std::vector<Row> rows = {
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
       }},
      {"malformed", {"--fault", "malformed"}, startGo, {"bestmove z9z9"}},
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
       {"id  name  Tarnwick  0.3.0 ", "uciok ", "info  depth  1  ", "bestmove  "}},
      {"crlf",
       {"--fault", "crlf"},
       "uci\n",
       {"id name Tarnwick 0.3.0\r", "uciok\r"},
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
      {"infinite unchanged",
       {"--think", "20000"},
       "position startpos\ngo infinite\nisready\nstop\n",
       {"info depth 1", "readyok", "bestmove "}},
      {"quit while thinking", {"--think", "20000"}, "position startpos\ngo\nquit\n", {"bestmove "}},
  };
  return rows;
}

TEST(XboardFaults, EveryKindAtTheReplyItFiresOn) {
  for (const Row& row : xboardRows()) checkRow(engineBinary(), row);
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

// With the clock frozen, a game with faults replays byte for byte.
TEST(UciFaults, AFrozenRunReplaysByteForByte) {
  const std::vector<std::string> uciFaults = {"--fault", "flood@2=2", "--fault",   "illegal@4", "--fault",
                                              "crlf@5",  "--fault",   "late@1=50", "--fault",   "badpv@3+"};
  const std::string uciGame =
      "uci\nisready\nucinewgame\nposition startpos moves e2e4\ngo\nposition startpos moves e2e4 e7e5\ngo\n"
      "position startpos moves e2e4 e7e5 g1f3\ngo\nposition startpos moves e2e4 e7e5 g1f3 b8c6\ngo\n"
      "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6\ngo\n";
  const TimedRun first = run(uciEngineBinary(), uciFaults, uciGame);
  const TimedRun second = run(uciEngineBinary(), uciFaults, uciGame);
  EXPECT_TRUE(first.result.exitedCleanly());
  EXPECT_GE(countStarting(first.result.lines(), "bestmove "), 5U);
  EXPECT_EQ(first.result.out, second.result.out);
}

TEST(XboardFaults, AFrozenRunReplaysByteForByte) {
  const std::vector<std::string> xboardFaults = {"--fault",     "noise@3", "--fault",   "flood@5+=2", "--fault",
                                                 "offerdraw@7", "--fault", "late@1=50", "--fault",    "crlf@9"};
  const std::string xboardGame = "e2e4\nd2d4\ng1f3\nb1c3\nc1f4\nd1d2\nnew\ne2e4\nd2d4\n";
  const TimedRun one = run(engineBinary(), xboardFaults, xboardGame);
  const TimedRun two = run(engineBinary(), xboardFaults, xboardGame);
  EXPECT_TRUE(one.result.exitedCleanly());
  EXPECT_EQ(one.result.out, two.result.out);
}

// Every kind's bad option is refused as the other options are: one line, the usage, status 2.
TEST(FaultOptions, EveryKindsBadValueIsRefused) {
  struct Refused {
    std::vector<std::string_view> arguments;
    Protocol protocol;
    std::string refusal;
  };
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
  const std::vector<std::string> uciOnly = {"badpv", "badponder", "spaces", "nouciok", "noreadyok"};
  const std::vector<std::string> xboardOnly = {"claim", "resign", "offerdraw", "refuse"};
  static std::vector<std::string> texts;  // the arguments' storage
  texts.reserve(200);
  auto add = [&](std::string text, Protocol protocol, std::string refusal) {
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
    add(kind + "@3", Protocol::uci, "fault kind '" + kind + "' is for the xboard program only");
  }
  const std::vector<std::pair<std::string, std::string>> valued = {
      {"late", "=MS, milliseconds from 0 to 86400000"},
      {"slowstart", "=MS, milliseconds from 0 to 86400000"},
      {"slowquit", "=MS, milliseconds from 0 to 86400000"},
      {"exit", "=CODE, an exit status from 0 to 255"},
      {"flood", "=N, lines from 1 to 1000000"},
      {"longline", "=BYTES, bytes from 32 to 16777216"}};
  const std::vector<std::string> tooMuch = {"86400001", "86400001", "86400001", "256", "1000001", "16777217"};
  for (std::size_t k = 0; k < valued.size(); ++k) {
    const auto& [kind, wanted] = valued[k];
    for (const std::string& text : {kind, kind + "@4", kind + "=", kind + "=" + tooMuch[k], kind + "=1x"}) {
      add(text, Protocol::uci, "fault kind '" + kind + "' needs " + wanted + ": '" + text + "'");
    }
  }
  add("flood=0", Protocol::xboard, "fault kind 'flood' needs =N, lines from 1 to 1000000: 'flood=0'");
  add("longline=31", Protocol::xboard, "fault kind 'longline' needs =BYTES, bytes from 32 to 16777216: 'longline=31'");
  for (const Refused& c : all) {
    const CommandLine line = parseCommandLine(c.arguments, c.protocol);
    const std::string shown = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(line.action, CommandLine::Action::refuse) << shown;
    EXPECT_EQ(line.refusal, c.refusal) << shown;
  }
  // Through the programs: nothing on standard output, the refusal and the usage on standard error.
  for (const auto& [binary, program] :
       {std::pair{engineBinary(), xboardProgram}, std::pair{uciEngineBinary(), uciProgram}}) {
    const std::string other = program.kind == Protocol::uci ? "claim" : "badpv";
    const auto result = runEngine("quit\n", 60s, binary, {"--fault", other});
    EXPECT_EQ(result.exitStatus, 2) << binary;
    EXPECT_EQ(result.out, "") << binary;
    EXPECT_EQ(result.err, std::string(program.name) + ": fault kind '" + other + "' is for the " +
                              (program.kind == Protocol::uci ? "xboard" : "UCI") + " program only\n" +
                              usageText(program))
        << binary;
  }
}

TEST(FaultOptions, ReadsWhatIsGiven) {
  const std::vector<std::string_view> arguments = {"--fault", "late@10=3000", "--fault=illegal@20+", "--think",
                                                   "clock",   "--think=250",  "--frozen-clock",      "7"};
  const CommandLine line = parseCommandLine(arguments, Protocol::uci);
  ASSERT_EQ(line.action, CommandLine::Action::startEngine) << line.refusal;
  ASSERT_EQ(line.faults.size(), 2U);
  EXPECT_EQ(line.faults[0].kind, FaultKind::late);
  EXPECT_EQ(line.faults[0].ply, 10);
  EXPECT_FALSE(line.faults[0].everyReply);
  EXPECT_EQ(line.faults[0].value, 3000);
  EXPECT_EQ(line.faults[1].kind, FaultKind::illegal);
  EXPECT_EQ(line.faults[1].ply, 20);
  EXPECT_TRUE(line.faults[1].everyReply);
  ASSERT_TRUE(line.think);
  EXPECT_EQ(line.think->mode, ThinkTime::Mode::fixed);
  EXPECT_EQ(line.think->milliseconds, 250);
  EXPECT_EQ(line.frozenSeconds, 7);
}

TEST(FaultOptions, AllotsTheTimeASimpleEngineWould) {
  EXPECT_EQ(allottedMilliseconds(60000, 0, 0, -1), 1500);     // 40 moves to go
  EXPECT_EQ(allottedMilliseconds(60000, 1000, 0, -1), 2000);  // and half the increment
  EXPECT_EQ(allottedMilliseconds(60000, 0, 10, -1), 6000);
  EXPECT_EQ(allottedMilliseconds(1000, 0, 1, -1), 950);  // never beyond the time less a margin
  EXPECT_EQ(allottedMilliseconds(30, 5000, 0, -1), 0);
  EXPECT_EQ(allottedMilliseconds(-200, 0, 0, -1), 0);  // a clock that ran out
  EXPECT_EQ(allottedMilliseconds(60000, 0, 0, 777), 777);
  EXPECT_EQ(allottedMilliseconds(-1, 0, 0, -1), 0);  // nothing known
}

}  // namespace
