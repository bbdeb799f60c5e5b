// The time --think clock holds a reply, less the move overhead: exactly, through the faults
// unit's allotment for the xboard clock commands and UCI's "go", and through the real xboard
// and UCI binaries as a GUI's clock meets them (no sooner than allotted).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "engineProcess.h"
#include "faults.h"
#include "game.h"

using tarnwick::test::engineBinary;
using tarnwick::test::EngineSession;
using tarnwick::test::uciEngineBinary;

namespace {
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The faults unit as the xboard program drives it under --think clock, at a ply of the test's
// choosing.
struct XboardClock {
  XboardClock() {
    faults.plyContext = &ply;
    faults.plyNow = [](const void* at) { return *static_cast<const int*>(at); };
  }
  // The clock commands, each taken silently, then the hold for a reply at `replyPly`.
  std::int64_t holdAfter(const std::vector<std::string>& commands, int replyPly) {
    for (const std::string& command : commands) EXPECT_TRUE(faults.takesCommand(command)) << command;
    ply = replyPly;
    return faults.thinkMilliseconds(game, nullptr);
  }
  Game game;
  Faults faults{Protocol::xboard, {}, ThinkTime{ThinkTime::Mode::clock, 0}};
  int ply = 0;
};

TEST(ThinkClock, XboardsClockAllotsItsShareLessTheOverhead) {
  // "time" is the engine's own clock in centiseconds, "otim" the opponent's: 10 s over 40 moves.
  XboardClock own;
  EXPECT_EQ(own.holdAfter({"time 1000", "otim 1000"}, 1), 250 - 10);
  EXPECT_EQ(own.holdAfter({"time 1000", "otim 10000"}, 1), 250 - 10);
  // 1 s over 40 moves, plus half the increment of 0.5 s.
  XboardClock increment;
  EXPECT_EQ(increment.holdAfter({"level 40 1 0.5", "time 100"}, 1), 25 + 250 - 10);
  // st: the seconds per move.
  XboardClock perMove;
  EXPECT_EQ(perMove.holdAfter({"st 1"}, 1), 1000 - 10);
  EXPECT_EQ(perMove.holdAfter({"st 0"}, 1), 0);
  // Nothing known: no hold, and the overhead does not make it negative.
  XboardClock unknown;
  EXPECT_EQ(unknown.holdAfter({}, 1), 0);
}

TEST(ThinkClock, XboardsMovesToGoCountDownWithTheMovesPlayed) {
  // Four moves in each session of "level 4 0:01 0", 60 s left at every reply; the engine plays
  // black, its replies at plies 1, 3, 5, 7 and then 9, the first of the next session.
  XboardClock session;
  const std::vector<std::string> commands = {"level 4 0:01 0", "time 6000"};
  EXPECT_EQ(session.holdAfter(commands, 1), 60000 / 4 - 10);
  EXPECT_EQ(session.holdAfter(commands, 3), 60000 / 3 - 10);
  EXPECT_EQ(session.holdAfter(commands, 5), 60000 / 2 - 10);
  EXPECT_EQ(session.holdAfter(commands, 7), 60000 - 50 - 10);  // the whole time less the margin
  EXPECT_EQ(session.holdAfter(commands, 9), 60000 / 4 - 10);
  // As white, from ply 0.
  EXPECT_EQ(session.holdAfter(commands, 0), 60000 / 4 - 10);
  EXPECT_EQ(session.holdAfter(commands, 2), 60000 / 3 - 10);
}

TEST(ThinkClock, TheOverheadComesOffEveryAllotmentAndNeverBelowZero) {
  Game game;
  Faults faults(Protocol::uci, {}, ThinkTime{ThinkTime::Mode::clock, 0});
  auto hold = [&](std::vector<std::string_view> go) { return faults.thinkMilliseconds(game, &go); };
  EXPECT_EQ(hold({"movetime", "500"}), 490);
  EXPECT_EQ(hold({"wtime", "10000", "btime", "10000"}), 250 - 10);
  EXPECT_EQ(hold({"wtime", "10000", "winc", "1000", "movestogo", "5"}), 2000 + 500 - 10);
  EXPECT_EQ(hold({"movetime", "5"}), 0);
  EXPECT_EQ(hold({"infinite"}), 0);
  faults.moveOverhead = 30;
  EXPECT_EQ(hold({"movetime", "500"}), 470);
  faults.moveOverhead = 0;
  EXPECT_EQ(hold({"movetime", "500"}), 500);
  // --think MS is exact, whatever the overhead.
  Faults fixed(Protocol::uci, {}, ThinkTime{ThinkTime::Mode::fixed, 300});
  fixed.moveOverhead = 200;
  std::vector<std::string_view> go = {"movetime", "1000"};
  EXPECT_EQ(fixed.thinkMilliseconds(game, &go), 300);
}

// The milliseconds from sending `command` to the engine's line that starts with `reply`.
std::chrono::milliseconds timeUntil(EngineSession& engine, const std::string& command, std::string_view reply) {
  engine.send(command);
  const auto sent = Clock::now();
  std::string line;
  while (engine.readLine(line, 30s)) {
    if (line.starts_with(reply)) return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent);
  }
  ADD_FAILURE() << "no line '" << reply << "' after " << command;
  return 0ms;
}

// One step of a timed dialogue: lines sent first, then the command whose reply is timed, no
// sooner than `atLeast` and, when `under` is set, well before it.
struct TimedStep {
  std::string before;
  std::string command;
  std::chrono::milliseconds atLeast;
  std::chrono::milliseconds under = 0ms;
};

void playTimed(EngineSession& engine, std::string_view reply, const std::vector<TimedStep>& steps) {
  for (const TimedStep& step : steps) {
    SCOPED_TRACE(step.before + step.command);
    engine.send(step.before);
    const auto took = timeUntil(engine, step.command, reply);
    EXPECT_GE(took, step.atLeast);
    EXPECT_TRUE(step.under == 0ms || took < step.under) << took.count() << " ms";
  }
  engine.send("quit\n");
  EXPECT_TRUE(engine.wait().exitedCleanly());
}

// Through the binary: each reply no sooner than the clock allots, less the overhead.
TEST(ThinkClock, TheXboardProgramHoldsEachReplyItsShare) {
  EngineSession engine(engineBinary(), {"--frozen-clock", "1767225600", "--think", "clock"});
  std::string line;
  ASSERT_TRUE(engine.readLine(line));  // the feature line
  playTimed(engine, "move ",
            {{"time 1000\notim 1000\n", "e2e4\n", 240ms},
             {"new\nlevel 40 1 0.5\ntime 100\n", "e2e4\n", 265ms},
             // 1 s left at each of the moves of a session of four: 240, 323 and 490 ms.
             {"new\nlevel 4 0:01 0\ntime 100\n", "e2e4\n", 240ms},
             {"time 100\n", "d2d4\n", 323ms},
             {"time 100\n", "g1f3\n", 490ms}});
}

// --think clock keeps the overhead back of a fixed time per move too: 490 ms of movetime 500 by
// default, all of it when the overhead is as long (a value out of range changes nothing);
// --think MS is exact whatever it says.
TEST(ThinkClock, MoveOverheadComesOffTheUciAllotment) {
  EngineSession engine(uciEngineBinary(), {"--think", "clock"});
  ASSERT_TRUE(engine.readGreeting());
  playTimed(engine, "bestmove ",
            {{"position startpos\n", "go movetime 500\n", 490ms},
             {"setoption name Move Overhead value 0\n", "go movetime 500\n", 500ms},
             {"setoption name Move Overhead value 5000\n", "go movetime 5000\n", 0ms, 4000ms},
             {"setoption name Move Overhead value 100000\n", "go movetime 5000\n", 0ms, 4000ms}});
  EngineSession fixed(uciEngineBinary(), {"--think", "300"});
  ASSERT_TRUE(fixed.readGreeting());
  playTimed(fixed, "bestmove ",
            {{"setoption name Move Overhead value 200\nposition startpos\n", "go movetime 1000\n", 300ms}});
}

}  // namespace
