// Replays the UCI program's fuzz seeds and every input the fuzzer ever found a fault with
// through its sanitizer build: each must end cleanly, in time, with nothing on standard error,
// every line of output whole and every bestmove naming a move or none.
//
// A fault found and not yet fixed is kept in fuzz/uci-regressions under a name that begins with
// "open-"; those are replayed by the disabled test until the engine is fixed and the file is
// renamed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "corpus.h"
#include "engineProcess.h"

namespace fs = std::filesystem;
using tarnwick::test::corpus;
using tarnwick::test::runEngine;
using tarnwick::test::uciEngineBinary;

namespace {
// A move in coordinate notation ("e7e8q").
bool isMoveText(std::string_view move) {
  auto isSquare = [](std::string_view square) {
    return square[0] >= 'a' && square[0] <= 'h' && square[1] >= '1' && square[1] <= '8';
  };
  return (move.size() == 4 || (move.size() == 5 && std::string_view("qrbn").find(move[4]) != std::string_view::npos)) &&
         isSquare(move.substr(0, 2)) && isSquare(move.substr(2, 2));
}

// "bestmove (none)", or "bestmove" and a move, perhaps followed by "ponder" and a move.
bool isBestMoveLine(std::string_view line) {
  if (!line.starts_with("bestmove ")) return false;
  std::string_view move = line.substr(9);
  if (move == "(none)") return true;
  const std::size_t ponder = move.find(" ponder ");
  if (ponder != std::string_view::npos) {
    if (!isMoveText(move.substr(ponder + 8))) return false;
    move = move.substr(0, ponder);
  }
  return isMoveText(move);
}

// Replays every file of `files`; the name of each failing one is in the failure message.
void replayAll(const std::vector<fs::path>& files) {
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.filename().string());
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << path;
    const std::string input{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const auto result = runEngine(input, std::chrono::seconds(60), uciEngineBinary());
    EXPECT_FALSE(result.timedOut) << "no end within a minute";
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "") << "on standard error";
    EXPECT_TRUE(result.out.empty() || result.out.ends_with('\n')) << "a last line left unfinished";
    for (const std::string& line : result.lines()) {
      if (line.starts_with("bestmove")) {
        EXPECT_TRUE(isBestMoveLine(line)) << line;
      }
    }
  }
}
}  // namespace

// The files are listed when the test runs, so a regression input added later is replayed
// without anything else to change.
TEST(UciFuzzReplay, SeedSessionsEndCleanlyUnderTheSanitizers) {
  const auto files = corpus("uci-seeds");
  EXPECT_GE(files.size(), 10U) << tarnwick::test::fuzzDirectory();
  replayAll(files);
}

TEST(UciFuzzReplay, RegressionInputsEndCleanlyUnderTheSanitizers) { replayAll(corpus("uci-regressions")); }

TEST(UciFuzzReplay, DISABLED_OpenRegressionInputsEndCleanlyUnderTheSanitizers) {
  replayAll(corpus("uci-regressions", true));
}
