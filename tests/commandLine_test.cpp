// The command line of both programs: the options read before the engine starts, through the
// library and through the real binaries over pipes.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "commandLine.h"
#include "engineProcess.h"

using tarnwick::test::engineBinary;
using tarnwick::test::runEngine;
using tarnwick::test::uciEngineBinary;

namespace {

using Action = CommandLine::Action;

// One row of the parsing table: the arguments go in, and the other three members are what must
// come back. The views point at string literals, which last for the whole run, so a row owns none
// of that text. In frozenSeconds, nullopt means the option was not given, which differs from a
// given 0.
struct ParseCase {
  std::vector<std::string_view> arguments;
  Action action;
  std::optional<std::int64_t> frozenSeconds;
  std::string refusal;  // the whole one-line refusal, with Action::refuse
};

// The rows also fix the rules of order. A repeated option keeps its last value, so 1 followed by 7
// gives 7. What was read before --help stays, so the 5 is still there with Action::showHelp. An
// unknown option ahead of --help is refused, because the arguments are judged from left to right.
TEST(CommandLine, ReadsTheArgumentsInOrder) {
  const std::vector<ParseCase> cases = {
      {{}, Action::startEngine, std::nullopt, ""},
      {{"--help"}, Action::showHelp, std::nullopt, ""},
      {{"--version"}, Action::showVersion, std::nullopt, ""},
      {{"--frozen-clock", "0"}, Action::startEngine, 0, ""},
      {{"--frozen-clock", "1767225600"}, Action::startEngine, 1767225600, ""},
      {{"--frozen-clock=42"}, Action::startEngine, 42, ""},
      {{"--frozen-clock", "1", "--frozen-clock", "7"}, Action::startEngine, 7, ""},
      {{"--frozen-clock", "5", "--help"}, Action::showHelp, 5, ""},
      // --help and --version end the reading, so what follows them is not judged.
      {{"--version", "--help"}, Action::showVersion, std::nullopt, ""},
      {{"--help", "--bogus"}, Action::showHelp, std::nullopt, ""},
      {{"--bogus", "--help"}, Action::refuse, std::nullopt, "unknown option '--bogus'"},
      {{"-h"}, Action::refuse, std::nullopt, "unknown option '-h'"},
      {{"--frozen-clockwork"}, Action::refuse, std::nullopt, "unknown option '--frozen-clockwork'"},
      {{"e2e4"}, Action::refuse, std::nullopt, "unexpected argument 'e2e4'"},
      {{"--frozen-clock"}, Action::refuse, std::nullopt, "option '--frozen-clock' needs a number of seconds"},
  };
  for (const ParseCase& c : cases) {
    const CommandLine line = parseCommandLine(c.arguments);
    // EXPECT lets the loop go on after a failure, so each message carries the arguments to tell
    // which row failed.
    const std::string shown = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(line.action, c.action) << shown;
    // A refused row says nothing about the seconds, so they are compared only when the arguments
    // were taken.
    if (c.action != Action::refuse) {
      EXPECT_EQ(line.frozenSeconds, c.frozenSeconds) << shown;
    }
    // Compared for every row: arguments that are taken must leave the refusal empty.
    EXPECT_EQ(line.refusal, c.refusal) << shown;
  }
}

TEST(CommandLine, RefusesSecondsThatAreNoWholeNonNegativeNumber) {
  // Each text is a value that is present but unusable, even the empty one; a missing value has its
  // own message in the table above. "--help" here stands where the value belongs, so it is read as
  // a bad number and shows no help. 9223372036854775808 is one more than a signed 64-bit integer
  // holds, and the twenty nines do not fit an unsigned one either.
  for (const std::string_view bad : {"", "-1", "-0", "+1", "1.5", "12x", " 1", "1 ", "0x10", "--help",
                                     "9223372036854775808", "99999999999999999999"}) {
    const std::vector<std::string_view> arguments = {"--frozen-clock", bad};
    const CommandLine line = parseCommandLine(arguments);
    EXPECT_EQ(line.action, Action::refuse) << "'" << bad << "'";
    EXPECT_EQ(line.refusal, "invalid number of seconds for '--frozen-clock': '" + std::string(bad) + "'");
    // The joined text needs a name of its own: the view in the next vector only points into it,
    // and a temporary string would be gone before the parser read it.
    const std::string joined = "--frozen-clock=" + std::string(bad);
    const std::vector<std::string_view> attached = {joined};
    EXPECT_EQ(parseCommandLine(attached).action, Action::refuse) << joined;
  }
  // The other side of the limit: the largest signed 64-bit value is still taken, one below the
  // smallest number refused for its size above.
  const std::vector<std::string_view> largest = {"--frozen-clock", "9223372036854775807"};
  EXPECT_EQ(parseCommandLine(largest).frozenSeconds, INT64_MAX);
}

// The largest ply and thinking time are taken; a signed zero is no whole number, for a fault's
// value and --think as for --frozen-clock.
TEST(CommandLine, TakesTheLargestPlyAndThinkingTimeAndRefusesASignedZero) {
  // One row serves both outcomes: an empty refusal also stands for Action::startEngine, so no
  // separate action is needed.
  struct Case {
    std::vector<std::string_view> arguments;
    std::string refusal;  // empty when the arguments are taken
  };
  // Limits come in pairs, the last value taken and the first refused: ply 100000 against 100001,
  // and 86400000 milliseconds, which is 24 hours, against 86400001. The refusals are compared
  // whole, so rewording a message or moving a limit in the parser means changing these rows too.
  const std::vector<Case> cases = {
      {{"--fault", "illegal@100000"}, ""},
      {{"--fault", "late@100000+=86400000"}, ""},
      {{"--think", "86400000"}, ""},
      {{"--fault", "illegal@100001"},
       "invalid ply in fault 'illegal@100001': half-moves from 0 to 100000, then + for every reply"},
      {{"--fault", "late=-0"}, "fault kind 'late' needs =MS, milliseconds from 0 to 86400000: 'late=-0'"},
      {{"--fault", "illegal@-0"},
       "invalid ply in fault 'illegal@-0': half-moves from 0 to 100000, then + for every reply"},
      {{"--think", "-0"}, "invalid thinking time for '--think': '-0' (milliseconds from 0 to 86400000, or clock)"},
      {{"--think", "86400001"},
       "invalid thinking time for '--think': '86400001' (milliseconds from 0 to 86400000, or clock)"},
      {{"--frozen-clock", "-0"}, "invalid number of seconds for '--frozen-clock': '-0'"},
  };
  for (const Case& c : cases) {
    const CommandLine line = parseCommandLine(c.arguments);
    const std::string shown = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(line.action, c.refusal.empty() ? Action::startEngine : Action::refuse) << shown;
    EXPECT_EQ(line.refusal, c.refusal) << shown;
  }
  // That the arguments are taken does not show which numbers were stored, so both limits are read
  // back here from a single command line.
  const std::vector<std::string_view> largest = {"--fault", "illegal@100000", "--think", "86400000"};
  const CommandLine line = parseCommandLine(largest);
  // ASSERT rather than EXPECT, since the next line indexes the vector and must not run when it is
  // empty.
  ASSERT_EQ(line.faults.size(), 1U);
  EXPECT_EQ(line.faults[0].ply, 100000);
  // The same guard for the optional, which is dereferenced next.
  ASSERT_TRUE(line.think);
  EXPECT_EQ(line.think->milliseconds, 86400000);
}

// An empty logFile is what a command line without --log gives. A file name may hold spaces, as in
// the attached form, and a second --log replaces the first instead of adding to it.
TEST(CommandLine, TakesTheLastLogFileAsGiven) {
  for (const auto& [arguments, file] : std::vector<std::pair<std::vector<std::string_view>, std::string>>{
           {{}, ""},
           {{"--log", "game.log"}, "game.log"},
           {{"--log=/tmp/a b.log"}, "/tmp/a b.log"},
           {{"--log", "first.log", "--log", "second.log"}, "second.log"}}) {
    const CommandLine line = parseCommandLine(arguments);
    EXPECT_EQ(line.action, Action::startEngine) << ::testing::PrintToString(arguments);
    EXPECT_EQ(line.logFile, file) << ::testing::PrintToString(arguments);
  }
}

// The options combine in different ways. --seed alone switches random on, and its last value wins,
// so 5 then 6 gives 6. --line adds to a list, so two of them give two entries in the order given
// and leave random off.
TEST(CommandLine, ReadsTheMoveChoiceOptions) {
  struct ChoiceCase {
    std::vector<std::string_view> arguments;
    bool random;
    // A seed of 0 is a real seed and must stay distinct from nullopt. The largest one in the
    // table, 18446744073709551615, is UINT64_MAX, so the value needs all 64 unsigned bits.
    std::optional<std::uint64_t> seed;
    std::vector<std::string> lines;  // the lines' texts, in order
  };
  const std::vector<ChoiceCase> cases = {
      {{}, false, std::nullopt, {}},
      {{"--random"}, true, std::nullopt, {}},
      {{"--random="}, true, std::nullopt, {}},  // as a web worker writes ?random
      {{"--seed", "0"}, true, 0, {}},
      {{"--seed=18446744073709551615"}, true, UINT64_MAX, {}},
      {{"--seed", "5", "--seed", "6"}, true, 6, {}},
      {{"--line", "e2e4 e7e5", "--line=d4 d5"}, false, std::nullopt, {"e2e4 e7e5", "d4 d5"}},
      {{"--random", "--line", "fen 8/8/8/8/8/8/k7/7K w - - 0 1 moves h1g1"},
       true,
       std::nullopt,
       {"fen 8/8/8/8/8/8/k7/7K w - - 0 1 moves h1g1"}},
  };
  for (const ChoiceCase& c : cases) {
    const CommandLine line = parseCommandLine(c.arguments);
    const std::string shown = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(line.action, Action::startEngine) << shown << ": " << line.refusal;
    EXPECT_EQ(line.random, c.random) << shown;
    EXPECT_EQ(line.seed, c.seed) << shown;
    // A scripted line also carries its readings as standard chess and as Chess960, so the texts
    // are gathered first to be compared as one list. That checks their number and order as well.
    std::vector<std::string> texts;
    for (const ScriptedLine& scripted : line.lines) texts.push_back(scripted.text);
    EXPECT_EQ(texts, c.lines) << shown;
  }
  // A line read as standard chess: its moves as the engine writes them, SAN resolved.
  const std::vector<std::string_view> san = {"--line", "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Bxc6 dxc6 5. O-O"};
  const CommandLine read = parseCommandLine(san);
  ASSERT_EQ(read.lines.size(), 1U);
  // Move numbers such as "1." yield no move, and each SAN move becomes its from and to squares:
  // dxc6 is d7c6 because black's d-pawn still stands on d7, and O-O is the king's step e1g1.
  EXPECT_EQ(read.lines[0].standard.moves,
            (std::vector<std::string>{"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5c6", "d7c6", "e1g1"}));
  EXPECT_FALSE(read.lines[0].chess960.holds);  // the xboard program has no Chess960
  // The same text read for UCI also fills the Chess960 reading. There castling is written as the
  // king going to its own rook's square, hence e1h1 where the standard reading has e1g1.
  const CommandLine uci = parseCommandLine(san, Protocol::uci);
  ASSERT_EQ(uci.lines.size(), 1U);
  EXPECT_EQ(uci.lines[0].chess960.moves.back(), "e1h1");  // castling as Chess960 writes it
  // SAN's promotions, captures, disambiguation and marks; coordinates beside them.
  const std::vector<std::pair<std::string, std::vector<std::string>>> readings = {
      {"fen 3r4/4P3/8/8/8/8/k7/7K w - - 0 1 moves e8=Q", {"e7e8q"}},
      {"fen 3r4/4P3/8/8/8/8/k7/7K w - - 0 1 moves e8N", {"e7e8n"}},
      {"fen 3r4/4P3/8/8/8/8/k7/7K w - - 0 1 moves exd8=R+", {"e7d8r"}},
      {"fen 3r4/4P3/8/8/8/8/k7/7K w - - 0 1 moves e7e8", {"e7e8q"}},
      {"fen 3r4/4P3/8/8/8/8/k7/7K w - - 0 1 moves e7d8B", {"e7d8b"}},
      {"fen 4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1 moves Nbd2 Kd7 Nf1e3", {"b1d2", "e8d7", "f1e3"}},
      {"fen 4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1 moves O-O-O Kf7 Rh7+", {"e1c1", "e8f7", "h1h7"}},
      {"e4 d5 exd5 Qxd5 Nc3 Qa5 d4 c6 Nf3 Bg4 Bf4 e6 h3 Bxf3 Qxf3 Bb4 Be2 Nd7 a3 O-O-O!?",
       {"e2e4", "d7d5", "e4d5", "d8d5", "b1c3", "d5a5", "d2d4", "c7c6", "g1f3", "c8g4",
        "c1f4", "e7e6", "h2h3", "g4f3", "d1f3", "f8b4", "f1e2", "b8d7", "a2a3", "e8c8"}},
  };
  // Each text runs through the parser and its standard moves are compared whole. Some rows turn on
  // one detail: e7e8 without a letter becomes a queen, e7e8q; Nbd2 needs its b because the knight
  // on f1 reaches d2 too; and the "!?" after O-O-O is dropped.
  for (const auto& [text, moves] : readings) {
    const std::vector<std::string_view> arguments = {"--line", text};
    const CommandLine parsed = parseCommandLine(arguments);
    ASSERT_EQ(parsed.lines.size(), 1U) << text << ": " << parsed.refusal;
    EXPECT_EQ(parsed.lines[0].standard.moves, moves) << text;
  }
}

// Each program, as its users start it.
struct Program {
  std::string binary;
  // Supplies the name and protocol, and is what the expected help and usage texts are built from.
  ProgramDescription description;
  std::string dialogue;  // a few commands that make the engine print something
};

// Keeps each binary with the description and dialogue of its own protocol, so the tests below can
// treat both programs alike. Each dialogue ends with quit, so that an engine which did start would
// also stop.
std::vector<Program> programs() {
  return {{engineBinary(), xboardProgram, "help\nquit\n"}, {uciEngineBinary(), uciProgram, "uci\nisready\nquit\n"}};
}

TEST(CommandLine, HelpAndVersionPrintToStandardOutputAndExitZero) {
  for (const Program& program : programs()) {
    // The dialogue is sent although --help should end the program first. If the engine started all
    // the same, its answers would join the output and break the exact comparison below.
    const auto help = runEngine(program.dialogue, std::chrono::seconds(60), program.binary, {"--help"});
    EXPECT_TRUE(help.exitedCleanly()) << program.binary;
    EXPECT_EQ(help.out, helpText(program.description)) << program.binary;
    EXPECT_EQ(help.err, "") << program.binary;
    // What the program is, the protocol, every option, where the manual is.
    for (const std::string& part :
         {std::string("Tarnwick 0.4.0, a chess engine"), "Protocol: " + std::string(program.description.protocol),
          std::string("--frozen-clock SECONDS"), std::string("--log FILE"), std::string("--random"),
          std::string("--seed N"), std::string("--line MOVES"), std::string("--lines FILE"), std::string("--help"),
          std::string("--version"), "man " + std::string(program.description.name) + " "}) {
      // Equality with helpText cannot show that the text is complete, since an option left out
      // there would be absent from both sides. So the needed parts are looked for one by one.
      EXPECT_NE(help.out.find(part), std::string::npos) << program.binary << " --help lacks '" << part << "'";
    }
    const auto version = runEngine(program.dialogue, std::chrono::seconds(60), program.binary, {"--version"});
    EXPECT_TRUE(version.exitedCleanly()) << program.binary;
    EXPECT_EQ(version.out,
              "Tarnwick 0.4.0\n"
              "Copyright (c) 2026 the Tarnwick developers\n"
              "Free software under the MIT License, whose text comes with the program; no warranty.\n")
        << program.binary;
    EXPECT_EQ(version.err, "") << program.binary;
  }
  // The loop takes the protocol's name from the description itself, so it is spelled out here once
  // for each program.
  EXPECT_NE(helpText(xboardProgram).find("xboard/WinBoard engine protocol (version 1)"), std::string::npos);
  EXPECT_NE(helpText(uciProgram).find("Universal Chess Interface (UCI)"), std::string::npos);
}

// A refusal has three marks: exit status 2, nothing on standard output even though a dialogue was
// waiting, and the reason followed by the usage on standard error. In the last row --log does not
// take the option after it as its file name.
TEST(CommandLine, ARefusedArgumentPrintsOneLineAndTheUsageToStandardErrorAndStartsNoEngine) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-x", "--help"}, "unknown option '-x'"},
      {{"xboard"}, "unexpected argument 'xboard'"},
      {{"--frozen-clock"}, "option '--frozen-clock' needs a number of seconds"},
      {{"--frozen-clock", "soon"}, "invalid number of seconds for '--frozen-clock': 'soon'"},
      {{"--frozen-clock=-3"}, "invalid number of seconds for '--frozen-clock': '-3'"},
      {{"--log"}, "option '--log' needs a file name"},
      {{"--log="}, "option '--log' needs a file name"},
      {{"--log", "--think", "clock"}, "option '--log' needs a file name"},
  };
  for (const Program& program : programs()) {
    for (const auto& [arguments, reason] : refused) {
      const auto result = runEngine(program.dialogue, std::chrono::seconds(60), program.binary, arguments);
      const std::string shown = program.binary + " " + ::testing::PrintToString(arguments);
      EXPECT_EQ(result.exitStatus, 2) << shown;
      EXPECT_EQ(result.out, "") << shown;
      // The reason is prefixed with the program's own name, so the same arguments give a different
      // first line for each binary.
      EXPECT_EQ(result.err,
                std::string(program.description.name) + ": " + reason + "\n" + usageText(program.description))
          << shown;
    }
  }
}

TEST(CommandLine, WithoutArgumentsBothProgramsStartAsBefore) {
  const auto xboard = runEngine("quit\n", std::chrono::seconds(60), engineBinary());
  EXPECT_TRUE(xboard.exitedCleanly());
  EXPECT_EQ(xboard.out, "feature myname=\"Tarnwick 0.3.0\" sigint=0 sigterm=0\n");
  EXPECT_EQ(xboard.err, "");
  // For the UCI program only the clean exit and the empty standard error are checked; its standard
  // output is not compared.
  const auto uci = runEngine("isready\nquit\n", std::chrono::seconds(60), uciEngineBinary());
  EXPECT_TRUE(uci.exitedCleanly());
  EXPECT_EQ(uci.err, "");
}

// Every "move ..." (xboard) or "bestmove ..." (UCI) line of a run, in order.
std::vector<std::string> movesOf(const std::string& out) {
  std::vector<std::string> moves;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    // The last line may lack its newline. Without this step end would stay npos, end + 1 would
    // wrap round to 0, and the loop would start again from the top without end.
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(start, end - start);
    // The match is at the start of the line and includes the space, so "bestmove h1h2" is not
    // taken for a "move " line. The whole line is kept, prefix included.
    if (line.starts_with("move ") || line.starts_with("bestmove ")) moves.push_back(line);
    start = end + 1;
  }
  return moves;
}

struct ReplayCase {
  std::string binary;
  std::string dialogue;
  std::size_t moves;  // the engine's replies the dialogue draws
};

// The dialogues go beyond a single reply: they cross a new game, and the xboard one prints the
// board as well. The UCI one has three go commands, one each for the start, the position after
// e2e4 and a position with castling rights, hence 3.
std::vector<ReplayCase> replayCases() {
  return {
      // Four replies as black, then a new game in which it plays white.
      {engineBinary(), "e2e4\nd2d4\ng1f3\nb1c3\nnew\ngo\nprint\nquit\n", 5},
      {uciEngineBinary(),
       "uci\nisready\nucinewgame\nposition startpos\ngo wtime 1000 btime 1000\n"
       "position startpos moves e2e4\ngo depth 3\nposition fen 4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1\ngo\nquit\n",
       3},
  };
}

TEST(CommandLine, AFrozenClockReplaysTheSameDialogueByteForByte) {
  for (const ReplayCase& c : replayCases()) {
    // The two runs give the same seconds in the two spellings, separate and attached, so equal
    // output also shows that both mean the same.
    const auto first = runEngine(c.dialogue, std::chrono::seconds(60), c.binary, {"--frozen-clock", "1767225600"});
    const auto second = runEngine(c.dialogue, std::chrono::seconds(60), c.binary, {"--frozen-clock=1767225600"});
    EXPECT_TRUE(first.exitedCleanly()) << c.binary;
    // Without this count, two runs that made no move at all would still be equal and pass.
    EXPECT_EQ(movesOf(first.out).size(), c.moves) << c.binary << ":\n" << first.out;
    EXPECT_EQ(first.out, second.out) << c.binary;
    EXPECT_EQ(first.err, "") << c.binary;
  }
}

TEST(CommandLine, DifferentFrozenSecondsChooseDifferentlyWhereThePositionAllows) {
  // Twenty legal moves from the start: consecutive seconds pick consecutive moves of the list.
  const std::vector<std::pair<std::string, std::string>> firstMoves = {
      {engineBinary(), "new\ngo\nquit\n"},
      {uciEngineBinary(), "position startpos\ngo\nquit\n"},
  };
  for (const auto& [binary, dialogue] : firstMoves) {
    std::vector<std::string> chosen;
    for (const char* seconds : {"0", "1", "2"}) {
      const auto run = runEngine(dialogue, std::chrono::seconds(60), binary, {"--frozen-clock", seconds});
      const auto moves = movesOf(run.out);
      // Stops the test before front() is called on an empty list, and shows the engine's output to
      // explain why.
      ASSERT_EQ(moves.size(), 1U) << binary << " --frozen-clock " << seconds << ":\n" << run.out;
      chosen.push_back(moves.front());
    }
    // std::unique only drops equal neighbours, so the moves must be sorted first. It returns the
    // end of the range when it dropped none, which means that all three moves differ.
    std::sort(chosen.begin(), chosen.end());
    EXPECT_EQ(std::unique(chosen.begin(), chosen.end()), chosen.end()) << binary << ": the same move for 0, 1 and 2";
  }
  // With one legal move (Kh2: the rook holds the g-file, the king g1 and g2) every frozen clock
  // picks it: the choice follows the position.
  const std::vector<std::tuple<std::string, std::string, std::string>> onlyMove = {
      {engineBinary(), "edit\n#\nKh1\nc\nKf2\nRg8\n.\ngo\nquit\n", "move h1h2"},
      {uciEngineBinary(), "position fen 6r1/8/8/8/8/8/5k2/7K w - - 0 1\ngo\nquit\n", "bestmove h1h2"},
  };
  // Both dialogues set up the same position, the xboard one through edit mode, where "c" makes the
  // pieces after it black, and the UCI one through a FEN.
  for (const auto& [binary, dialogue, move] : onlyMove) {
    for (const char* seconds : {"0", "1", "12345"}) {
      const auto run = runEngine(dialogue, std::chrono::seconds(60), binary, {"--frozen-clock", seconds});
      // Comparing with a list of one move also checks that the engine replied exactly once.
      EXPECT_EQ(movesOf(run.out), std::vector<std::string>{move}) << binary << " --frozen-clock " << seconds;
    }
  }
}

// Both games are played inside one process, with a new game between them. The same position must
// draw the same move twice, which shows that the frozen seconds are not lost or moved on when the
// game is reset.
TEST(CommandLine, AFrozenClockOutlastsANewGame) {
  const std::vector<std::pair<std::string, std::string>> twice = {
      {engineBinary(), "new\ngo\nnew\ngo\nquit\n"},
      {uciEngineBinary(), "position startpos\ngo\nucinewgame\nposition startpos\ngo\nquit\n"},
  };
  for (const auto& [binary, dialogue] : twice) {
    for (const char* seconds : {"3", "1767225601"}) {
      const auto moves =
          movesOf(runEngine(dialogue, std::chrono::seconds(60), binary, {"--frozen-clock", seconds}).out);
      // Both entries are indexed next, so a run with fewer than two replies must end the test
      // here.
      ASSERT_EQ(moves.size(), 2U) << binary;
      EXPECT_EQ(moves[0], moves[1]) << binary << " --frozen-clock " << seconds;
    }
  }
}

}  // namespace
