// Edit mode as a GUI uses it: setting up a position line by line through the real binary.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engineProcess.h"
#include "frontEnd.h"
#include "game.h"

using tarnwick::test::runEngine;

namespace {

using Lines = std::vector<std::string>;
using Placement = std::map<std::string, char>;  // square text -> short name

Lines outputOf(const Lines& input) {
  std::string text;
  for (const std::string& line : input) text += line + "\n";
  const auto result = runEngine(text);
  EXPECT_TRUE(result.exitedCleanly());
  return result.lines();
}

// The ten lines of the board diagram for a placement.
Lines diagram(const Placement& placement) {
  Lines lines;
  for (int y = 7; y >= 0; --y) {
    std::string line = std::to_string(y + 1) + "  ";
    for (int x = 0; x < 8; ++x) {
      const std::string square{static_cast<char>('a' + x), static_cast<char>('1' + y)};
      const auto found = placement.find(square);
      line += found != placement.end() ? found->second : ((x + y) % 2 == 0 ? '#' : '.');
      line += ' ';
    }
    lines.push_back(line);
  }
  lines.push_back("");
  lines.push_back("   a b c d e f g h");
  return lines;
}

Placement startPosition() {
  Placement placement;
  const std::string backRank = "RNBQKBNR";
  for (int x = 0; x < 8; ++x) {
    const std::string file(1, static_cast<char>('a' + x));
    placement[file + "1"] = backRank[x];
    placement[file + "2"] = 'P';
    placement[file + "7"] = 'p';
    placement[file + "8"] = static_cast<char>(backRank[x] - 'A' + 'a');
  }
  return placement;
}

Lines concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(EditMode, BuildsAPositionFromAClearedBoard) {
  const Placement built = {{"e1", 'K'}, {"a1", 'R'}, {"a2", 'P'}, {"e8", 'k'}, {"d8", 'q'}, {"a7", 'p'}};
  EXPECT_EQ(outputOf({"edit", "#", "Ke1", "Ra1", "Pa2", "c", "ke8", "qd8", "pa7", ".", "print"}),
            concat({{featureLine}, diagram(built)}));
  // The letter's case does not choose the colour: "c" does.
  EXPECT_EQ(outputOf({"edit", "#", "ke1", "c", "Ke8", ".", "print"}),
            concat({{featureLine}, diagram({{"e1", 'K'}, {"e8", 'k'}})}));
  // Every "edit" starts with white.
  EXPECT_EQ(outputOf({"edit", "#", "c", "ke8", ".", "edit", "Ke1", ".", "print"}),
            concat({{featureLine}, diagram({{"e1", 'K'}, {"e8", 'k'}})}));
}

TEST(EditMode, EditsTheCommittedPositionWithoutClearing) {
  Placement changed = startPosition();
  changed.erase("e2");
  changed["e4"] = 'P';
  changed["d8"] = 'N';
  EXPECT_EQ(outputOf({"edit", "xe2", "Pe4", "Nd8", "xh5", ".", "print"}), concat({{featureLine}, diagram(changed)}));
  // The edited position is the one play goes on from.
  EXPECT_EQ(outputOf({"force", "edit", "xe2", "Pe4", ".", "e4e5", "e7e5"}), Lines({featureLine, "Illegal move: e7e5"}));
}

// A king replaced by a knight in edit mode leaves the side's king off the board, on the square
// it was taken from: the check test then asks every attacker the slow way, and the black knight
// on g2 that attacks e1 must be taken.
TEST(EditMode, AKingReplacedByAKnightIsStillTestedForCheck) {
  const Lines lines = outputOf({"force", "edit", "#", "Ke1", "Ne1", "c", "Ke8", "Ng2", ".", "go"});
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "move e1g2");
}

TEST(EditMode, RefusesLinesItCannotUseAndGoesOn) {
  const Lines refused = {"Pe9", "PE4",  "Pe",   "Pe44", "quit", "exit", "new", "force",
                         "go",  "undo", "edit", "e2e4", "e2",   "Ke1 ", "Xe9", "help"};
  Lines input = {"edit"};
  Lines expected = {featureLine};
  for (const std::string& line : refused) {
    input.push_back(line);
    expected.push_back("Error (edit mode): " + line);
  }
  input.insert(input.end(), {".", "print"});
  const Lines start = diagram(startPosition());
  expected.insert(expected.end(), start.begin(), start.end());
  EXPECT_EQ(outputOf(input), expected);
}

TEST(EditMode, DotHashAndCMatchByTheirFirstCharacter) {
  // '#x' clears, 'cz' switches to black, '. anything' leaves: 'Ka1' is then no edit line.
  EXPECT_EQ(outputOf({"edit", "#x", "Ke1", "cz", "ke8", ". anything", "Ka1", "print"}),
            concat({{featureLine, "Error (unknown command): Ka1"}, diagram({{"e1", 'K'}, {"e8", 'k'}})}));
}

TEST(EditMode, PrintShowsThePositionBeingBuilt) {
  EXPECT_EQ(outputOf({"edit", "#", "Qd4", "print", "c", "kh8", "printout", "."}),
            concat({{featureLine}, diagram({{"d4", 'Q'}}), diagram({{"d4", 'Q'}, {"h8", 'k'}})}));
}

TEST(EditMode, AnEmptyLineRepeatsTheLastOne) {
  // The repeated "c" switches back to white; the repeated refusal is refused again.
  EXPECT_EQ(
      outputOf({"edit", "#", "c", "", "Ka1", "c", "kh8", "Pe9", "", ".", "print"}),
      concat({{featureLine, "Error (edit mode): Pe9", "Error (edit mode): Pe9"}, diagram({{"a1", 'K'}, {"h8", 'k'}})}));
}

// White in check from the rook on f7, boxed in by its own rooks and pawns, and without a move;
// a knight placed on d8 gives it exactly one, the capture on f7, which smothers black's king.
const Lines whiteWithoutAMove = {"edit", "#",   "Kf1", "Re1", "Rg1", "Pe2", "Pg2",
                                 "c",    "kh8", "rg8", "pg7", "ph7", "rf7", "."};
// "go" finds white without a move; the knight arrives in edit mode, where no reply follows; the
// next "edit" runs the reply step while edit mode is already on.
const Lines engineToMoveAtEdit = {"go", "edit", "Nd8", ".", "edit"};

TEST(EditMode, TheEndOfAGameStartedByEditArrivesAsAnEditLine) {
  // Undoing the mate shows the engine still plays white; the second mate's "force" ends that.
  EXPECT_EQ(outputOf(concat({whiteWithoutAMove, engineToMoveAtEdit, {".", "undo", "undo", "print"}})),
            concat({{featureLine, "move d8f7", "1-0 {White mates}", "Error (edit mode): force", "move d8f7",
                     "1-0 {White mates}"},
                    diagram({{"f1", 'K'},
                             {"e1", 'R'},
                             {"g1", 'R'},
                             {"e2", 'P'},
                             {"g2", 'P'},
                             {"d8", 'N'},
                             {"h8", 'k'},
                             {"g8", 'r'},
                             {"g7", 'p'},
                             {"h7", 'p'},
                             {"f7", 'r'}})}));
}

TEST(EditMode, LeavingEditModeDoesNotMakeTheEngineMoveTheNextCommandDoes) {
  const Lines knightPlaced = concat({whiteWithoutAMove, {"go", "edit", "Nd8", "."}});
  EXPECT_EQ(outputOf(knightPlaced), Lines({featureLine}));
  EXPECT_EQ(outputOf(concat({knightPlaced, {"hello"}})),
            Lines({featureLine, "Error (unknown command): hello", "move d8f7", "1-0 {White mates}"}));
}

// The same flow in-process, where the engine's side can be read.
class EditModeInProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    editMode = false;
    eColor = 0;
    currentGame->resetGame();
  }
  void TearDown() override {
    editMode = false;
    eColor = 0;
    currentGame->resetGame();
  }
  std::string handle(const Lines& lines) {
    testing::internal::CaptureStdout();
    for (const std::string& line : lines) handleInput(line);
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(EditModeInProcess, TheNestedForceLeavesTheEnginesSide) {
  EXPECT_EQ(handle(whiteWithoutAMove), "");
  EXPECT_EQ(handle({"go"}), "");
  EXPECT_EQ(currentGame->playAs, 0);
  EXPECT_EQ(handle({"edit", "Nd8", ".", "edit"}), "move d8f7\n1-0 {White mates}\nError (edit mode): force\n");
  EXPECT_TRUE(editMode);
  EXPECT_EQ(currentGame->playAs, 0);
  EXPECT_EQ(handle({".", "undo"}), "move d8f7\n1-0 {White mates}\n");
  EXPECT_EQ(currentGame->playAs, -1);
}

TEST_F(EditModeInProcess, ColourAndModeFollowTheEditLines) {
  struct Case {
    Lines lines;
    int colour;
    bool inEditMode;
  };
  const std::vector<Case> cases = {
      {{"edit", "c", "c", "."}, 0, false}, {{"edit", "c", "."}, 1, false},   {{"edit", "c", ".", "edit"}, 0, true},
      {{"edit", "cz", "c"}, 0, true},      {{"edit", "edit", "c"}, 1, true},
  };
  for (const Case& c : cases) {
    SetUp();
    handle(c.lines);
    EXPECT_EQ(eColor, c.colour) << testing::PrintToString(c.lines);
    EXPECT_EQ(editMode, c.inEditMode) << testing::PrintToString(c.lines);
    // Edit mode never changes whose turn it is or which side the engine plays.
    EXPECT_EQ(currentGame->getTurn(), 0);
    EXPECT_EQ(currentGame->playAs, 1);
  }
}

}  // namespace
