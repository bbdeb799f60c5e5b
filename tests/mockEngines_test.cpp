// The table of docs/testing.md, "the mock engine you keep, and the Tarnwick command that
// replaces it": every command of it run through the real binary, each checked for what the
// table says it does. The commands are read from the page, so that the page and the test
// cannot part.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engineProcess.h"
#include "game.h"
#include "match.h"

using tarnwick::test::Ending;
using tarnwick::test::EngineSession;
using tarnwick::test::Player;
using tarnwick::test::playGame;
using tarnwick::test::runEngine;
using tarnwick::test::uciEngineBinary;

namespace {

using Args = std::vector<std::string>;

// Two parent_path() calls turn tests/mockEngines_test.cpp into the root that holds docs/. The path
// comes from __FILE__, so the page is looked up where the sources were compiled, not beside the
// test binary.
const std::filesystem::path docsPage = std::filesystem::path(__FILE__).parent_path().parent_path() / "docs/testing.md";

// The commands of the table, in its order: the second column's code, split as a shell splits
// words (double quotes keep spaces).
std::vector<Args> tableCommands() {
  // A page that cannot be opened raises nothing here: getline fails at once, the list stays empty,
  // and the count check in the test reports it.
  std::ifstream page(docsPage);
  std::string row;
  bool inSection = false;
  std::vector<Args> commands;
  while (std::getline(page, row)) {
    // Each second-level heading sets the flag anew, so the next one ends the section. A "### "
    // heading does not match and leaves the flag as it was. The heading must match to the letter,
    // or no row is taken.
    if (row.starts_with("## "))
      inSection = row == "## The mock engine you keep, and the Tarnwick command that replaces it";
    if (!inSection || !row.starts_with("| ") || row.starts_with("|---")) continue;
    // The search starts at the first column separator, so code quoted in the first column is
    // passed over.
    const std::size_t open = row.find('`', row.find(" | "));
    if (open == std::string::npos || row.find(" | ") > open) continue;
    const std::string code = row.substr(open + 1, row.find('`', open + 1) - open - 1);
    Args words;
    std::string word;
    bool quoted = false;
    // Words are stored only when a space ends them, so the added space is what saves the last one.
    // Code reading tarnwick-uci --line "a2a3 e7e5" gives three words: tarnwick-uci, --line and
    // a2a3 e7e5, the quotes dropped.
    for (const char c : code + " ") {
      if (c == '"') {
        quoted = !quoted;
      } else if (c == ' ' && !quoted) {
        if (!word.empty()) words.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    }
    if (!words.empty() && words.front().starts_with("tarnwick")) commands.push_back(words);
  }
  return commands;
}

std::vector<std::string> bestMoves(const std::string& out) {
  std::vector<std::string> moves;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // The move starts at index 9, just past "bestmove ", and ends at the next space, so anything
    // after it is cut off. With no further space the count becomes huge and substr stops at the
    // end of the line.
    if (line.starts_with("bestmove ")) moves.push_back(line.substr(9, line.find(' ', 9) - 9));
  }
  return moves;
}

// Exit status 0 on a bare "quit" is taken to mean that the build knows these options.
bool accepts(const Args& args) {
  return runEngine("quit\n", std::chrono::seconds(60), uciEngineBinary(), args).exitStatus == 0;
}

// What each command of the table must do, by its options (the program's name taken off).
const std::map<Args, std::function<void(const Args&)>> recipes = {
    {{"--random"},
     [](const Args& args) {
       const auto run = runEngine("position startpos\ngo\nposition startpos moves e2e4\ngo\nquit\n",
                                  std::chrono::seconds(60), uciEngineBinary(), args);
       EXPECT_TRUE(run.out.starts_with("info string seed ")) << run.out;
       EXPECT_EQ(bestMoves(run.out).size(), 2U) << run.out;
       // Only the first lines are compared, because they carry the seed; the moves of two
       // differently seeded runs could agree by chance.
       const auto again = runEngine("position startpos\ngo\nquit\n", std::chrono::seconds(60), uciEngineBinary(), args);
       EXPECT_NE(again.out.substr(0, again.out.find('\n')), run.out.substr(0, run.out.find('\n')));
     }},
    {{"--frozen-clock", "0"},
     [](const Args& args) {
       const auto run = runEngine("position startpos\ngo\nposition startpos moves e2e4\ngo\nquit\n",
                                  std::chrono::seconds(60), uciEngineBinary(), args);
       EXPECT_EQ(bestMoves(run.out), (std::vector<std::string>{"a2a3", "a7a6"})) << run.out;
     }},
    {{"--line", "a2a3 e7e5 a3a4 f8c5 a4a5 d8h4 a5a6 h4f2"},
     [](const Args& args) {
       // The line holds both sides' moves in turn: the bot supplies the four white ones, and the
       // engine has to answer e7e5, f8c5, d8h4 and h4f2, which is mate on the eighth half-move.
       const auto bot = tarnwick::test::fixedMoves({"a2a3", "a3a4", "a4a5", "a5a6"});
       const auto engine = tarnwick::test::uciPlayer(uciEngineBinary(), args);
       const auto game = playGame(*bot, *engine);
       EXPECT_EQ(game.ending, Ending::blackMates) << tarnwick::test::endingName(game.ending);
       EXPECT_EQ(game.moves.size(), 8U);
     }},
    {{"--fault", "crash"},
     [](const Args& args) {
       const auto run = runEngine("uci\nisready\nposition startpos\ngo\nisready\n", std::chrono::seconds(60),
                                  uciEngineBinary(), args);
       EXPECT_EQ(run.signal, SIGABRT);
       // The first isready comes before go and is still answered, so the abort belongs to the move
       // and not to the start.
       EXPECT_NE(run.out.find("readyok\n"), std::string::npos) << run.out;
       EXPECT_EQ(run.out.find("bestmove"), std::string::npos) << run.out;
     }},
    {{"--fault", "noreadyok"},
     [](const Args& args) {
       const auto run = runEngine("uci\nisready\nposition startpos\ngo\nisready\nquit\n", std::chrono::seconds(60),
                                  uciEngineBinary(), args);
       EXPECT_TRUE(run.exitedCleanly());
       EXPECT_NE(run.out.find("uciok\n"), std::string::npos) << run.out;
       EXPECT_EQ(run.out.find("readyok"), std::string::npos) << run.out;
       // The fault silences readyok alone: the greeting and the move must still come.
       EXPECT_EQ(bestMoves(run.out).size(), 1U) << run.out;
     }},
    {{"--fault", "illegal"},
     [](const Args& args) {
       const auto run = runEngine("position startpos\ngo\nquit\n", std::chrono::seconds(60), uciEngineBinary(), args);
       EXPECT_EQ(bestMoves(run.out), std::vector<std::string>{"e1e3"}) << run.out;
       // The library's own rules confirm that e1e3 is illegal from the start position, so the
       // expected text really tests a client's handling of illegal moves.
       Game start;
       EXPECT_FALSE(start.move("e1e3"));
     }},
    {{"--fault", "late@4=3000"},
     [](const Args& args) {
       EngineSession engine(uciEngineBinary(), args);
       ASSERT_TRUE(engine.readGreeting());
       std::string line;
       engine.send("position startpos moves e2e4 e7e5 g1f3\ngo\n");  // ply 3: at once
       do ASSERT_TRUE(engine.readLine(line));
       while (!line.starts_with("bestmove "));
       // Taken before the request is sent, so the measured span contains the whole hold; a later
       // reading could fall short of 3000 ms.
       const auto asked = std::chrono::steady_clock::now();
       engine.send("position startpos moves e2e4 e7e5 g1f3 b8c6\ngo\nisready\n");
       // The very next line must be readyok, so no info line of the held move may come out ahead
       // of it.
       ASSERT_TRUE(engine.readLine(line));
       EXPECT_EQ(line, "readyok");  // answered while the move is held
       do ASSERT_TRUE(engine.readLine(line, std::chrono::seconds(60)));
       while (!line.starts_with("bestmove "));
       EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(3000));
       engine.send("quit\n");
     }},
    // Run by the test of its own below, which is skipped where the build has no --log.
    {{"--log", "tarnwick.log"}, [](const Args&) {}},
};

TEST(MockEngines, EveryCommandOfTheTableDoesWhatItSays) {
  const std::vector<Args> commands = tableCommands();
  // This also stops an empty command list from passing, since the loop below would then check
  // nothing.
  ASSERT_EQ(commands.size(), recipes.size()) << "the table of " << docsPage << " and this test differ";
  for (const Args& command : commands) {
    EXPECT_EQ(command.front(), "tarnwick-uci");
    const Args options(command.begin() + 1, command.end());
    const auto recipe = recipes.find(options);
    ASSERT_NE(recipe, recipes.end()) << "no check for " << ::testing::PrintToString(command);
    SCOPED_TRACE(::testing::PrintToString(command));
    // A failed ASSERT inside a recipe leaves only that lambda, so the remaining commands are still
    // run.
    recipe->second(options);
  }
}

TEST(MockEngines, TheLoggingOneWritesWhatItWasSent) {
  // The log goes to a file of the test's own rather than the table's tarnwick.log.
  const std::string path = ::testing::TempDir() + "tarnwick-mock.log";
  const Args args = {"--log", path};
  // GTEST_SKIP returns from the test, so the checks below run only where the option was accepted.
  if (!accepts(args)) GTEST_SKIP() << "this build has no --log";
  const auto run = runEngine("uci\nisready\nquit\n", std::chrono::seconds(60), uciEngineBinary(), args);
  EXPECT_TRUE(run.exitedCleanly());
  std::ifstream log(path);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  for (const char* line : {"uci", "isready", "uciok", "readyok"}) EXPECT_NE(text.find(line), std::string::npos) << text;
  // Both direction marks must occur, so a log of only one side of the conversation fails.
  EXPECT_NE(text.find('>'), std::string::npos) << text;
  EXPECT_NE(text.find('<'), std::string::npos) << text;
}

}  // namespace
