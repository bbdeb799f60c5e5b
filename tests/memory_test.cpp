// Memory in bounds, on the engine built without sanitizers (they would distort the resident
// memory, and valgrind cannot run them): a very long line of play, many games in one process,
// a memcheck run, a line of ten megabytes, and input far ahead of the engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engineProcess.h"

using tarnwick::test::occurrences;
using tarnwick::test::peakResidentKb;
using tarnwick::test::plainEngineBinary;
using tarnwick::test::runEngine;
using namespace std::chrono_literals;

namespace {
const std::string feature = "feature myname=\"Tarnwick 0.3.0\" sigint=0 sigterm=0";
const std::string timeBinary = "/usr/bin/time";
const std::string valgrindBinary = "/usr/bin/valgrind";

std::string repeated(const std::string& text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

// One game that reaches most of what a game allocates: captures, a promotion, an edit that
// replaces and removes pieces, the engine's own moves and walks back and forth in the tree.
const std::string oneGame =
    "new\nforce\na2a4\nb7b5\na4b5\na7a6\nb5a6\nc8b7\na6b7\ng8f6\nb7a8q\n"
    "edit\nQe4\nxd2\nc\nqd5\nxh7\n.\n" +
    repeated("go\n", 40) + "undo\nundo\nredo\nremove\nreplace\nprint\n";

}  // namespace

// A knight shuffle never ends by itself; at every ply the engine also tries all its moves
// ("go"), and its move is taken back ("force", "undo"), so the tree holds every trial.
TEST(Memory, LineOfTwoHundredThousandPliesAndItsReleaseFitTheStackAndHeap) {
  constexpr int plies = 200'000;
  const char* const shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  std::string input = "force\n";
  for (int ply = 0; ply < plies; ++ply) input += std::string(shuffle[ply % 4]) + "\ngo\nforce\nundo\n";
  input += "new\nprint\nquit\n";

  const auto result = runEngine(input, 300s, plainEngineBinary());
  ASSERT_TRUE(result.exitedCleanly()) << "status " << result.exitStatus << ", signal " << result.signal
                                      << (result.timedOut ? ", timed out" : "");
  int engineMoves = 0;
  int other = 0;
  for (const std::string& line : result.lines()) {
    if (line.starts_with("move ")) {
      ++engineMoves;
    } else if (line != feature) {
      ++other;
    }
  }
  EXPECT_EQ(engineMoves, plies) << "the engine stopped answering \"go\"";
  EXPECT_EQ(other, 10) << "only the diagram after \"new\" is expected";
  EXPECT_TRUE(result.out.ends_with("   a b c d e f g h\n"));
}

TEST(Memory, ThousandGamesLeaveResidentMemoryWhereOneGameLeavesIt) {
  ASSERT_TRUE(std::filesystem::exists(timeBinary)) << timeBinary << " is installed by tools/install-deps.sh";
  const long one = peakResidentKb(plainEngineBinary(), oneGame + "quit\n");
  const long thousand = peakResidentKb(plainEngineBinary(), repeated(oneGame, 1000) + "quit\n");
  ASSERT_GT(one, 0);
  const long allowed = std::max(one + one / 10, one + 2048);
  EXPECT_LE(thousand, allowed) << "peak resident memory: " << one << " kB after one game, " << thousand
                               << " kB after a thousand";
}

// With a timing option a thread of its own reads the input, and keeps only a little of it ahead
// of the engine: memory stays where the plain engine's stays however far the input runs ahead,
// while a slow start reads nothing for a second or a reply is held, and no line is lost.
TEST(Memory, InputReadAheadUnderATimingOptionStaysBounded) {
  ASSERT_TRUE(std::filesystem::exists(timeBinary)) << timeBinary << " is installed by tools/install-deps.sh";
  constexpr int lines = 200;
  // Each line of a megabyte prints the board.
  const std::string input = "new\ne2e4\n" + repeated("print" + std::string(1 << 20, 'x') + "\n", lines) + "quit\n";
  const long plain = peakResidentKb(plainEngineBinary(), input);
  ASSERT_GT(plain, 0);
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--think", "1"}, {"--fault", "slowstart=1000"}}) {
    SCOPED_TRACE(options[0] + " " + options[1]);
    std::string out;
    const long timed = peakResidentKb(plainEngineBinary(), input, options, &out);
    EXPECT_LE(timed, plain + 24 * 1024) << "peak resident memory: " << plain << " kB without the option";
    EXPECT_EQ(occurrences(out, "   a b c d e f g h\n"), std::size_t{lines});  // every diagram printed
  }
}

// Memcheck over a session that plays, captures, promotes, edits, walks the tree and starts new
// games: nothing definitely or indirectly lost, no invalid access, however the session ends.
TEST(Memory, MemcheckFindsNoLeakAndNoInvalidAccess) {
  ASSERT_TRUE(std::filesystem::exists(valgrindBinary)) << valgrindBinary << " is installed by tools/install-deps.sh";
  const std::string session =
      repeated(oneGame, 3) +
      "new\nforce\ne2e4\na7a6\ne4e5\nd7d5\ne5d6\nf2f4\nd8d6\ne1e2\nd6h2\n"
      "new\nforce\nf2f3\ne7e5\ng2g4\nd8h4\nundo\nredo\ngo\n"
      "new\nedit\n#\nKa1\nQb6\nc\nka8\n.\nforce\nb6c7\nnew\n"
      "new\nedit\n#\nKe1\nRa1\nRh1\nc\nke8\nra8\nrh8\n.\nforce\ne1g1\ne8c8\nundo\nundo\ne1c1\n" +
      std::string(100'000, 'x') + "\nedit\n" + std::string(100'000, 'P') + "\n.\n";
  struct Ending {
    const char* name;
    std::string lines;
  };
  const Ending endings[] = {{"quit", "quit\n"}, {"end of input", ""}, {"end of input in edit mode", "edit\nPe4\n"}};
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    const auto result =
        runEngine(session + ending.lines, 300s, valgrindBinary,
                  {"-q", "--error-exitcode=99", "--leak-check=full", "--errors-for-leak-kinds=definite,indirect",
                   "--show-leak-kinds=definite,indirect", plainEngineBinary()});
    EXPECT_TRUE(result.exitedCleanly()) << "status " << result.exitStatus << " (99: memcheck found errors)";
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(result.out.starts_with(feature));
  }
}

// A line of ten megabytes is one line like any other: answered in full, and the engine goes on.
TEST(Memory, TenMegabyteLineIsAnsweredLikeAnyOther) {
  const std::string huge(10 << 20, 'x');
  struct Case {
    const char* name;
    std::string input;
    std::string reply;
  };
  const Case cases[] = {
      {"unknown command", huge + "\n", "Error (unknown command): " + huge},
      {"move-like start", "e2e4" + huge + "\n", "Error (unknown command): e2e4" + huge},
      {"edit mode", "edit\n" + huge + "\n.\n", "Error (edit mode): " + huge},
      {"repeated by an empty line", huge + "\n\n", "Error (unknown command): " + huge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = runEngine(c.input + "e2e4\n", 120s, plainEngineBinary());
    ASSERT_TRUE(result.exitedCleanly());
    const auto lines = result.lines();
    ASSERT_GE(lines.size(), 3U);
    EXPECT_EQ(lines[0], feature);
    EXPECT_TRUE(lines[1] == c.reply) << "reply of " << lines[1].size() << " bytes";
    EXPECT_TRUE(lines.back().starts_with("move ")) << "the engine did not go on to answer e2e4";
  }
}
