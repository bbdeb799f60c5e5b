// Input that users and GUIs really send at the edges: missing or doubled line ends, stray
// carriage returns, blanks, bytes above 127, end of input in edit mode.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engineProcess.h"

using tarnwick::test::runEngine;

namespace {
// Compared in full with the first output line, so a change to the engine's greeting has to be made
// here as well.
const std::string feature = "feature myname=\"Tarnwick 0.3.0\" sigint=0 sigterm=0";
// Stands for any line "move " plus a move text: the engine's choice depends on the clock.
const std::string anyMove = "move <any>";

struct EdgeCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold just
  // letters, digits and underscores.
  const char* name;
  std::string input;
  std::vector<std::string> replies;  // every line after the feature line
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const EdgeCase& edge, std::ostream* out) { *out << edge.name; }

// Nine characters are "move " and a text such as e2e4; ten leave room for a promotion letter.
// Beyond the prefix the length alone decides, so legality is not looked at.
bool isEngineMove(const std::string& line) {
  return line.starts_with("move ") && (line.size() == 9 || line.size() == 10);
}

class EdgeInput : public testing::TestWithParam<EdgeCase> {};

TEST_P(EdgeInput, IsAnsweredAsALineOfThatText) {
  const EdgeCase& edge = GetParam();
  const auto result = runEngine(edge.input);
  EXPECT_TRUE(result.exitedCleanly()) << "status " << result.exitStatus << ", signal " << result.signal;
  EXPECT_EQ(result.err, "");
  // back() on an empty string is undefined, so a run without output has to end the test here.
  ASSERT_FALSE(result.out.empty());
  EXPECT_EQ(result.out.back(), '\n') << "the last reply has no line end";
  auto lines = result.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), feature);
  lines.erase(lines.begin());
  // The loop below reads both lists with one index, so unequal lengths must stop the test first.
  // This also catches surplus replies in rows that expect none.
  ASSERT_EQ(lines.size(), edge.replies.size()) << testing::PrintToString(lines);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (edge.replies[i] == anyMove) {
      EXPECT_TRUE(isEngineMove(lines[i])) << "reply " << i << ": " << testing::PrintToString(lines[i]);
    } else {
      EXPECT_EQ(lines[i], edge.replies[i]) << "reply " << i;
    }
  }
}

using namespace std::string_literals;

// A hex escape swallows every hex digit after it, so "\xe9" and "4" stay separate literals. Inputs
// with NUL bytes need the s suffix, because a plain literal would be cut at its first NUL. In
// NulByteInALine the line "new", NUL, "x" must draw no reply. The rows copy anyMove during
// start-up, so it has to be defined above them.
const EdgeCase edgeCases[] = {
    {"LastLineWithoutLineEnd", "new\ne2e4", {anyMove}},
    {"CrLfLineEnds", "new\r\ne2e4\r\n", {anyMove}},
    {"CarriageReturnAtEndOfInput", "e2e4\r", {anyMove}},
    {"CarriageReturnAloneIsAnEmptyLine", "\r\n", {"Error (unknown command): "}},
    {"CarriageReturnInsideALine", "e2\re4\n", {"Error (unknown command): e2\re4"}},
    {"TwoCarriageReturnsLeaveOne", "e2e4\r\r\n", {"Error (unknown command): e2e4\r"}},
    {"LineOfBlanks", "   \n", {"Error (unknown command):    "}},
    {"BlanksAroundAMove", " e2e4\ne2e4 \n", {"Error (unknown command):  e2e4", "Error (unknown command): e2e4 "}},
    {"TabAfterACommand",
     "print\t\n",
     {"8  r n b q k b n r ", "7  p p p p p p p p ", "6  . # . # . # . # ", "5  # . # . # . # . ", "4  . # . # . # . # ",
      "3  # . # . # . # . ", "2  P P P P P P P P ", "1  R N B Q K B N R ", "", "   a b c d e f g h"}},
    {"ByteAbove127InAMove",
     "e2e\xe9"
     "4\n",
     {"Error (unknown command): e2e\xe9"
      "4"}},
    {"ByteAbove127AsPromotionLetter", "e7e8\xf1\n", {"Error (unknown command): e7e8\xf1"}},
    {"Utf8Squares",
     "e2\xc3\xa9"
     "4\n",
     {"Error (unknown command): e2\xc3\xa9"
      "4"}},
    {"NulByteInALine", "e2e4\0\nnew\0x\n"s, {"Error (unknown command): e2e4\0"s}},
    {"NulLineIsNotEmpty", "\0\n\n"s, {"Error (unknown command): \0"s, "Error (unknown command): \0"s}},
    {"EditThenEndOfInput", "edit\n", {}},
    {"EditPieceLineThenEndOfInput", "edit\nPe4", {}},
    {"QuitAndExitInEditModeAreRefusedPieceLines",
     "edit\nquit\nexit\nquit\r\n.\ne2e4\n",
     {"Error (edit mode): quit", "Error (edit mode): exit", "Error (edit mode): quit", anyMove}},
    {"EmptyLineInEditModeRepeatsTheRefusedLine", "edit\nqui\n\n", {"Error (edit mode): qui", "Error (edit mode): qui"}},
    {"QuitWithoutLineEndEndsTheEngine", "new\nquit", {}},
    {"QuitWithCrLfEndsTheEngine", "quit\r\nprint\n", {}},
};

// The lambda replaces the running number in the test's name, giving for example
// Edge/EdgeInput.IsAnsweredAsALineOfThatText/CrLfLineEnds.
INSTANTIATE_TEST_SUITE_P(Edge, EdgeInput, testing::ValuesIn(edgeCases),
                         [](const testing::TestParamInfo<EdgeCase>& param) { return std::string(param.param.name); });

}  // namespace
