// The transcript, --log FILE and UCI's "Debug Log File", through the real binaries: every line
// read and written in order with its time and direction, each fault as it fires, nothing lost
// when the engine crashes or exits, and nothing the GUI sees changed.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "commandLine.h"
#include "engineProcess.h"

using tarnwick::test::engineBinary;
using tarnwick::test::EngineSession;
using tarnwick::test::runEngine;
using tarnwick::test::RunResult;
using tarnwick::test::uciEngineBinary;

namespace {
using Lines = std::vector<std::string>;

constexpr const char* frozenSeconds = "1767225600";

// A file name of this test's own in the temporary folder, the file not there yet.
std::string temporaryPath(const std::string& name) {
  const std::string path = ::testing::TempDir() + "tarnwick-transcript-" + std::to_string(getpid()) + "-" + name;
  std::filesystem::remove(path);
  return path;
}

// One entry of a transcript: "MS D TEXT".
struct Entry {
  long milliseconds = -1;
  char direction = 0;  // '>' read, '<' written, '!' a fault firing
  std::string text;
  bool operator==(const Entry&) const = default;
};

Lines linesOf(const std::string& text) {
  Lines lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// The transcript's entries; each line must have the entry's form, and the times never go back.
std::vector<Entry> readTranscript(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file) << "no transcript at " << path;
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(text.empty() || text.ends_with('\n')) << "the transcript's last line has no line end";
  std::vector<Entry> entries;
  for (const std::string& line : linesOf(text)) {
    const std::size_t digits = line.find_first_not_of("0123456789");
    const bool form = digits != std::string::npos && digits > 0 && line.size() >= digits + 3 && line[digits] == ' ' &&
                      std::string_view("<>!").find(line[digits + 1]) != std::string_view::npos &&
                      line[digits + 2] == ' ';
    if (!form) {
      ADD_FAILURE() << "not an entry: '" << line << "'";
      continue;
    }
    entries.push_back({std::stol(line.substr(0, digits)), line[digits + 1], line.substr(digits + 3)});
    const bool inOrder = entries.size() < 2 || entries.back().milliseconds >= entries[entries.size() - 2].milliseconds;
    EXPECT_TRUE(inOrder) << "the time goes back at '" << line << "'";
  }
  return entries;
}

// The entries of one direction, their texts.
Lines texts(const std::vector<Entry>& entries, char direction) {
  Lines found;
  for (const Entry& entry : entries) {
    if (entry.direction == direction) found.push_back(entry.text);
  }
  return found;
}

// What a GUI saw on the pipe, the UCI program's greeting first, as the transcript writes it.
Lines written(const RunResult& result) {
  Lines lines = result.lines();
  if (!result.greeting.empty()) lines.insert(lines.begin(), result.greeting);
  return lines;
}

// A game in which a fault ends the process: the transcript holds every line the engine wrote,
// every line it handled up to the one the fault fired on, and the fault's own entry last.
struct EndingGame {
  std::string name;
  std::string binary;
  std::vector<std::string> faults;
  std::string input;
  std::size_t linesHandled;  // the lines of `input` the engine handled before it ended
  std::string firing;        // the fault's entry
  int status;                // the exit status, or -1 for SIGABRT
};

TEST(Transcript, AGameThatEndsByAFaultLeavesItWhole) {
  const std::vector<EndingGame> games = {
      {"xboard crash",
       engineBinary(),
       {"--fault", "crash@5", "--fault", "noise@3"},
       "new\ne2e4\nd2d4\ng1f3\nb1c3\nc2c4\n",
       4,
       "fault crash@5 fires at ply 5",
       -1},
      {"xboard exit", engineBinary(), {"--fault", "exit@1=7"}, "e2e4\nd2d4\n", 1, "fault exit@1=7 fires at ply 1", 7},
      {"UCI crash",
       uciEngineBinary(),
       {"--fault", "crash@2"},
       "uci\nisready\nposition startpos\ngo\nposition startpos moves e2e4 e7e5\ngo\nisready\n",
       6,
       "fault crash@2 fires at ply 2",
       -1},
      {"UCI exit",
       uciEngineBinary(),
       {"--fault", "exit@1=3"},
       "uci\nposition startpos moves e2e4\ngo\nisready\n",
       3,
       "fault exit@1=3 fires at ply 1",
       3},
  };
  for (const EndingGame& game : games) {
    SCOPED_TRACE(game.name);
    const std::string log = temporaryPath("ending.log");
    std::vector<std::string> args{"--frozen-clock", frozenSeconds, "--log", log};
    args.insert(args.end(), game.faults.begin(), game.faults.end());
    const RunResult result = runEngine(game.input, std::chrono::seconds(60), game.binary, args);
    if (game.status < 0) {
      EXPECT_EQ(result.signal, SIGABRT);
    } else {
      EXPECT_EQ(result.exitStatus, game.status);
    }
    const std::vector<Entry> entries = readTranscript(log);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(texts(entries, '<'), written(result));
    const Lines input = linesOf(game.input);
    EXPECT_EQ(texts(entries, '>'),
              Lines(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(game.linesHandled)));
    EXPECT_EQ(entries.back().direction, '!');
    EXPECT_EQ(entries.back().text, game.firing);
    std::filesystem::remove(log);
  }
}

// The transcript in the order things happened: each reply after the line that asked for it,
// each fault before the lines it changes.
TEST(Transcript, ListsReadsWritesAndFaultsInTheirOrder) {
  const std::string log = temporaryPath("order.log");
  const RunResult result =
      runEngine("uci\nposition startpos\ngo\nquit\n", std::chrono::seconds(60), uciEngineBinary(),
                {"--frozen-clock", frozenSeconds, "--log", log, "--fault", "crlf@0", "--fault", "noise"});
  ASSERT_TRUE(result.exitedCleanly());
  std::vector<Entry> entries = readTranscript(log);
  for (Entry& entry : entries) entry.milliseconds = 0;
  const Lines out = written(result);
  ASSERT_GE(out.size(), 4U);
  // CR LF from the first line on, written as \x0D in the transcript.
  EXPECT_EQ(entries.front(), (Entry{0, '!', "fault crlf@0 fires at ply 0"}));
  EXPECT_EQ(entries[1], (Entry{0, '<', "Tarnwick 0.4.0 by the Tarnwick developers\\x0D"}));
  EXPECT_EQ(entries[2], (Entry{0, '>', "uci"}));
  const auto position = std::find(entries.begin(), entries.end(), Entry{0, '>', "position startpos"});
  ASSERT_EQ(entries.end() - position, 7) << testing::PrintToString(texts(entries, '<'));
  const std::string info = out[out.size() - 2].substr(0, out[out.size() - 2].size() - 1);
  const std::string bestMove = out.back().substr(0, out.back().size() - 1);
  EXPECT_EQ(std::vector<Entry>(position + 1, entries.end()),
            (std::vector<Entry>{{0, '>', "go"},
                                {0, '!', "fault noise@0 fires at ply 0"},
                                {0, '<', "Tarnwick noise: this line belongs to no protocol\\x0D"},
                                {0, '<', info + "\\x0D"},
                                {0, '<', bestMove + "\\x0D"},
                                {0, '>', "quit"}}));
  EXPECT_TRUE(bestMove.starts_with("bestmove ")) << bestMove;
  std::filesystem::remove(log);
}

// What the GUI sees is the same byte for byte with a transcript as without one.
TEST(Transcript, ChangesNothingTheGuiSees) {
  const std::vector<std::pair<std::string, std::string>> dialogues = {
      {engineBinary(), "e2e4\nd2d4\nhelp\nfoo\nnew\ngo\nquit\n"},
      {uciEngineBinary(),
       "uci\nisready\nsetoption name MultiPV value 3\nposition startpos moves e2e4\ngo\nfoo\ngo infinite\nstop\n"},
  };
  for (const auto& [binary, dialogue] : dialogues) {
    for (const std::vector<std::string>& faults : {std::vector<std::string>{}, {"--fault", "spaces@0"}}) {
      if (!faults.empty() && binary == engineBinary()) continue;  // spaces is a UCI kind
      SCOPED_TRACE(binary + (faults.empty() ? "" : " " + faults[1]));
      const std::string log = temporaryPath("same.log");
      std::vector<std::string> plain{"--frozen-clock", frozenSeconds};
      plain.insert(plain.end(), faults.begin(), faults.end());
      std::vector<std::string> logged = plain;
      logged.insert(logged.end(), {"--log", log});
      const RunResult without = runEngine(dialogue, std::chrono::seconds(60), binary, plain);
      const RunResult with = runEngine(dialogue, std::chrono::seconds(60), binary, logged);
      EXPECT_EQ(with.out, without.out);
      EXPECT_EQ(with.greeting, without.greeting);
      EXPECT_EQ(with.err, without.err);
      EXPECT_EQ(with.exitStatus, without.exitStatus);
      const std::vector<Entry> entries = readTranscript(log);
      EXPECT_EQ(texts(entries, '<'), written(with));
      const Lines input = linesOf(dialogue);
      const Lines read = texts(entries, '>');
      // The xboard program ends at "quit"; the UCI program reads to the end of its input.
      EXPECT_EQ(read, input);
      std::filesystem::remove(log);
    }
  }
}

// A file that cannot be opened at start-up is a bad option; for "Debug Log File" an info
// string says why, and the engine goes on as it was.
TEST(Transcript, AFileThatCannotBeOpenedIsRefused) {
  const std::string missing = temporaryPath("no such folder") + "/x.log";
  for (const auto& [binary, program] :
       {std::pair{engineBinary(), xboardProgram}, std::pair{uciEngineBinary(), uciProgram}}) {
    const RunResult result = runEngine("quit\n", std::chrono::seconds(60), binary, {"--log", missing});
    EXPECT_EQ(result.exitStatus, 2) << binary;
    EXPECT_EQ(result.out, "") << binary;
    EXPECT_EQ(result.greeting, "") << binary;
    EXPECT_EQ(result.err, std::string(program.name) + ": cannot open the log file '" + missing +
                              "' for writing: No such file or directory\n" + usageText(program))
        << binary;
  }
  const std::string log = temporaryPath("after refusal.log");
  const RunResult result = runEngine("setoption name Debug Log File value " + missing +
                                         "\nisready\nsetoption name Debug Log File value " + log + "\nisready\n",
                                     std::chrono::seconds(60), uciEngineBinary());
  ASSERT_TRUE(result.exitedCleanly());
  EXPECT_EQ(result.lines(), (Lines{"info string option Debug Log File: cannot open the log file '" + missing +
                                       "' for writing: No such file or directory: unchanged",
                                   "readyok", "readyok"}));
  EXPECT_EQ(texts(readTranscript(log), '>'), Lines{"isready"});
  std::filesystem::remove(log);
}

// "Debug Log File" starts the transcript from the next line, moves it to another file, ends it
// with an empty name, takes a name with spaces as sent; --log keeps its file for the whole run.
TEST(Transcript, DebugLogFileStartsMovesAndEndsIt) {
  const std::string first = temporaryPath("first.log");
  const std::string second = temporaryPath("second  with spaces.log");
  EngineSession engine(uciEngineBinary());
  ASSERT_TRUE(engine.readGreeting());
  std::string line;
  const std::vector<std::string> dialogue = {"setoption name Debug Log File value " + first,  "isready",
                                             "setoption name debug log file value " + second, "isready",
                                             "setoption name Debug Log File value <empty>",   "isready",
                                             "setoption name Debug Log File value ",          "isready"};
  for (const std::string& command : dialogue) {
    engine.send(command + "\n");
    if (command == "isready") {
      ASSERT_TRUE(engine.readLine(line));
      EXPECT_EQ(line, "readyok");
    }
  }
  engine.send("quit\n");
  EXPECT_TRUE(engine.wait().exitedCleanly());
  std::vector<Entry> entries = readTranscript(first);
  EXPECT_EQ(texts(entries, '>'), (Lines{"isready", dialogue[2]}));
  EXPECT_EQ(texts(entries, '<'), Lines{"readyok"});
  entries = readTranscript(second);
  EXPECT_EQ(texts(entries, '>'), (Lines{"isready", dialogue[4]}));
  EXPECT_EQ(texts(entries, '<'), Lines{"readyok"});

  const std::string kept = temporaryPath("kept.log");
  const std::string other = temporaryPath("other.log");
  const RunResult result = runEngine(
      "setoption name Debug Log File value " + other + "\nsetoption name Debug Log File value <empty>\nisready\n",
      std::chrono::seconds(60), uciEngineBinary(), {"--log", kept});
  EXPECT_EQ(
      result.lines(),
      (Lines{"info string option Debug Log File: the transcript stays in the file --log named: unchanged", "readyok"}));
  EXPECT_FALSE(std::filesystem::exists(other));
  EXPECT_EQ(texts(readTranscript(kept), '<').size(), 3U);  // the greeting, the info string, readyok
  for (const std::string& path : {first, second, kept}) std::filesystem::remove(path);
}

}  // namespace
