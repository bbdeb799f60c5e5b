// The command loop as a GUI meets it: the real binary over pipes.
#include <gtest/gtest.h>

#include "engineProcess.h"

using tarnwick::test::EngineSession;
using tarnwick::test::runEngine;

namespace {
using Lines = std::vector<std::string>;

// The text is compared as a whole, quotes and version included, so a change to the engine's
// greeting must be made here too. The other suites depend on it as well, because replies() checks
// it before dropping it.
const std::string feature = "feature myname=\"Tarnwick 0.3.0\" sigint=0 sigterm=0";

// The help text is framed by an empty line before and after, so one help command counts twelve
// lines.
const Lines helpLines = {"", "quit", "print", "new", "go", "force", "undo", "remove", "redo", "replace", "help", ""};

// Empty squares show their colour, '.' for light and '#' for dark: a1 is dark, so the empty a3 is
// '#' and a6 is '.'. Each rank ends in a blank and the row of file letters does not; both matter
// because lines are compared exactly.
const Lines startDiagram = {
    "8  r n b q k b n r ", "7  p p p p p p p p ", "6  . # . # . # . # ",
    "5  # . # . # . # . ", "4  . # . # . # . # ", "3  # . # . # . # . ",
    "2  P P P P P P P P ", "1  R N B Q K B N R ", "",
    "   a b c d e f g h",
};

// The start diagram after white's e2e4.
const Lines e4Diagram = {
    "8  r n b q k b n r ", "7  p p p p p p p p ", "6  . # . # . # . # ",
    "5  # . # . # . # . ", "4  . # . # P # . # ", "3  # . # . # . # . ",
    "2  P P P P . P P P ", "1  R N B Q K B N R ", "",
    "   a b c d e f g h",
};

// Joins the parts in order and puts nothing between them, so two adjacent diagrams also state that
// no line was printed in between.
Lines concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Everything the engine printed after its feature line.
Lines replies(const tarnwick::test::RunResult& result) {
  Lines lines = result.lines();
  EXPECT_FALSE(lines.empty());
  // EXPECT does not stop the function, and a fatal ASSERT cannot be used where a value is
  // returned. This return keeps front() and erase() away from an empty vector.
  if (lines.empty()) return lines;
  EXPECT_EQ(lines.front(), feature);
  lines.erase(lines.begin());
  return lines;
}

TEST(Protocol, StartsWithTheFeatureLineAndEndsAtEndOfInput) {
  const auto result = runEngine("");
  EXPECT_TRUE(result.exitedCleanly());
  // Compares the raw output, not split lines, so a missing line feed or a second one fails too.
  EXPECT_EQ(result.out, feature + "\n");
}

TEST(Protocol, SaysNothingButTheFeatureLineUntilSpokenTo) {
  EngineSession engine;
  std::string line;
  ASSERT_TRUE(engine.readLine(line));
  EXPECT_EQ(line, feature);
  // The feature line must have been read before this, or it would count as noise. The help
  // exchange afterwards shows that the engine was waiting for input and had not simply ended.
  EXPECT_TRUE(engine.silentFor(std::chrono::milliseconds(500)));
  engine.send("help\n");
  ASSERT_TRUE(engine.readLine(line));
  EXPECT_EQ(line, "");
  ASSERT_TRUE(engine.readLine(line));
  EXPECT_EQ(line, "quit");
  const auto result = engine.wait();
  EXPECT_TRUE(result.exitedCleanly());
}

// One scripted run of the engine: the whole input goes in at once, and the replies must match in
// number, order and text.
struct Conversation {
  // Becomes part of the test's name, so GoogleTest needs it to be unique within its suite and free
  // of blanks and punctuation.
  const char* name;
  std::string input;
  Lines expected;  // after the feature line
};

// GoogleTest finds this overload by its name and argument type and uses it in messages; without it
// a failing case would be shown as raw bytes.
void PrintTo(const Conversation& c, std::ostream* out) { *out << c.name; }
std::string conversationName(const ::testing::TestParamInfo<Conversation>& c) { return c.param.name; }

class Conversations : public ::testing::TestWithParam<Conversation> {};

TEST_P(Conversations, RepliesExactlyAndExitsWithStatusZero) {
  const auto result = runEngine(GetParam().input);
  EXPECT_TRUE(result.exitedCleanly()) << "status " << result.exitStatus << ", signal " << result.signal;
  EXPECT_EQ(replies(result), GetParam().expected);
  // Complaints belong on standard output as replies; anything on the error stream fails the case.
  EXPECT_EQ(result.err, "");
}

// "force" stops the engine from answering with a move of its own, so the diagrams show white's
// move alone. In EmptyLineRepeatsAMove the first e2e4 is accepted silently, and the empty line
// enters it again when e2 is already empty, hence the single error. In the edit case "quit" is
// taken as a piece line, and "." brings the normal commands back.
INSTANTIATE_TEST_SUITE_P(
    Commands, Conversations,
    ::testing::Values(Conversation{"Help", "help\n", helpLines}, Conversation{"Print", "print\n", startDiagram},
                      Conversation{"NewAfterAMovePrintsNothingAndStartsAgain", "force\ne2e4\nprint\nnew\nprint\n",
                                   concat({e4Diagram, startDiagram})},
                      Conversation{"EmptyFirstLineIsAnEmptyCommand", "\n", {"Error (unknown command): "}},
                      Conversation{"EmptyLineRepeatsTheLastCommand", "xyz\n\nprint\n\n",
                                   concat({{"Error (unknown command): xyz", "Error (unknown command): xyz"},
                                           startDiagram,
                                           startDiagram})},
                      Conversation{"EmptyLineRepeatsAMove", "force\ne2e4\n\n", {"Illegal move: e2e4"}},
                      Conversation{"HandshakesOfTheProtocolAreUnknown",
                                   "xboard\nprotover 2\n",
                                   {"Error (unknown command): xboard", "Error (unknown command): protover 2"}},
                      Conversation{"QuitEndsAtOnce", "print\nquit\nprint\n", startDiagram},
                      Conversation{"ExitEndsAtOnce", "exit\nhelp\n", {}},
                      Conversation{"QuitIsAPieceLineInEditMode", "edit\nquit\n.\nhelp\n",
                                   concat({{"Error (edit mode): quit"}, helpLines})}),
    conversationName);

// A command word matches when the line begins with it, letter case included, nothing trimmed.
INSTANTIATE_TEST_SUITE_P(PrefixMatching, Conversations,
                         ::testing::Values(Conversation{"Quitter", "quitter\nprint\n", {}},
                                           Conversation{"ExitNow", "exit now\nprint\n", {}},
                                           Conversation{"Newgame", "force\ne2e4\nnewgame\nprint\n", startDiagram},
                                           Conversation{"Printout", "printout\n", startDiagram},
                                           Conversation{"HelpMe", "help me\n", helpLines},
                                           Conversation{"LeadingBlank", "force\ne2e4\n new\nprint\n",
                                                        concat({{"Error (unknown command):  new"}, e4Diagram})},
                                           Conversation{"CapitalNew", "force\ne2e4\nNew\nprint\n",
                                                        concat({{"Error (unknown command): New"}, e4Diagram})},
                                           Conversation{"CapitalQuit", "Quit\nprint\n",
                                                        concat({{"Error (unknown command): Quit"}, startDiagram})}),
                         conversationName);

// A carriage return before the line feed, or before the end of input, belongs to the line end;
// anywhere else it is part of the line.
INSTANTIATE_TEST_SUITE_P(
    LineEnds, Conversations,
    ::testing::Values(Conversation{"CrLf", "force\r\ne2e4\r\nprint\r\n", e4Diagram},
                      Conversation{"LastLineWithoutLineEnd", "force\ne2e4\nprint", e4Diagram},
                      Conversation{"CarriageReturnAtEndOfInput", "force\ne2e4\nprint\r", e4Diagram},
                      Conversation{"CarriageReturnInsideALine", "e2\re4\n", {"Error (unknown command): e2\re4"}},
                      Conversation{"OnlyOneCarriageReturnIsLineEnd", "xyz\r\r\n", {"Error (unknown command): xyz\r"}},
                      Conversation{"EmptyCrLfLineRepeats",
                                   "xyz\r\n\r\n",
                                   {"Error (unknown command): xyz", "Error (unknown command): xyz"}}),
    conversationName);

// The engine plays black and answers white's move at once, whatever the line end.
TEST(Protocol, AMoveIsAnsweredWhateverItsLineEnd) {
  for (const char* input : {"e2e4\n", "e2e4\r\n", "e2e4", "e2e4\r"}) {
    const auto result = runEngine(input);
    EXPECT_TRUE(result.exitedCleanly());
    const Lines lines = replies(result);
    // Fatal, because the next lines index the first reply.
    ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(input);
    EXPECT_TRUE(lines[0].starts_with("move ")) << lines[0];
    // "move " takes five characters and a plain move four, as in "move e7e5", which makes nine.
    EXPECT_EQ(lines[0].size(), 9u) << lines[0];
  }
}

TEST(Protocol, AllOutputIsDeliveredBeforeTheEndOfInputEndsTheEngine) {
  std::string input;
  // Each round prints 10 diagram lines and 12 help lines, so 300 rounds make 6600. The input ends
  // right after the last command, so output still buffered at that moment would be missing from
  // the count.
  for (int i = 0; i < 300; ++i) input += "print\nhelp\n";
  const auto result = runEngine(input);
  EXPECT_TRUE(result.exitedCleanly());
  const Lines lines = replies(result);
  // Must be fatal: the next check steps back twelve lines from the end and needs them to exist.
  ASSERT_EQ(lines.size(), 300u * (startDiagram.size() + helpLines.size()));
  EXPECT_EQ(Lines(lines.end() - static_cast<long>(helpLines.size()), lines.end()), helpLines);
}

}  // namespace
