// xboard's protocol 2 (tarnwick --protocol 2) as its clients drive it, the real binary over
// pipes: the dialogues of python-chess, cutechess-cli and xboard, analysis, Chess960 with O-O,
// refused positions, results, pings after held moves, scores as the UCI program's, perft
// through setboard; and protocol 1, byte for byte the previous release's over a recorded session.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "commandLine.h"
#include "engineProcess.h"
#include "fen.h"
#include "game.h"
#include "xboard2FrontEnd.h"

using tarnwick::test::engineBinary;
using tarnwick::test::EngineSession;
using tarnwick::test::runEngine;
using tarnwick::test::RunResult;
using tarnwick::test::uciEngineBinary;

namespace {
using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

constexpr std::int64_t frozen = 1767225600;

const std::string features =
    "feature ping=1 setboard=1 usermove=1 playother=1 time=1 draw=1 reuse=1 analyze=1 pause=1 colors=0 san=0 "
    "sigint=0 sigterm=0 name=1 memory=1 smp=1 variants=\"normal,fischerandom\" myname=\"" +
    std::string(versionLine) + "\"";
const Lines handshake = {features, "feature done=1"};

Lines words(const std::string& line) {
  Lines found;
  std::istringstream in(line);
  for (std::string word; in >> word;) found.push_back(word);
  return found;
}

bool isWholeNumber(std::string_view text) {
  if (text.starts_with('-')) text.remove_prefix(1);
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string fixturePath(const char* name) {
  return (std::filesystem::path(__FILE__).parent_path() / "data" / name).string();
}

std::string fileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

RunResult runTwo(const std::string& input, std::int64_t seconds = frozen, std::vector<std::string> options = {}) {
  std::vector<std::string> args{"--protocol", "2", "--frozen-clock", std::to_string(seconds)};
  args.insert(args.end(), options.begin(), options.end());
  return runEngine(input, 60s, engineBinary(), args);
}

// A thinking line: depth 1, a score, centiseconds (at least 1), nodes, the move.
bool isThinking(const std::string& line) {
  const Lines w = words(line);
  return w.size() == 5 && w[0] == "1" && isWholeNumber(w[1]) && isWholeNumber(w[2]) && w[2] != "0" &&
         !w[2].starts_with('-') && isWholeNumber(w[3]) &&
         line == w[0] + " " + w[1] + " " + w[2] + " " + w[3] + " " + w[4];
}

// The move of every line that starts with "move ".
Lines movesIn(const Lines& lines) {
  Lines moves;
  for (const std::string& line : lines) {
    if (line.starts_with("move ")) moves.push_back(line.substr(5));
  }
  return moves;
}

// One dialogue: what a client sends, and the lines it must read back in this order, each given
// whole or, ending in '*', by its start; "thinking" stands for a thinking line.
struct Dialogue {
  const char* name;
  std::string input;
  Lines expected;
  std::vector<std::string> options = {};
  std::function<void(const Lines&)> check = nullptr;
};

bool matches(const std::string& line, const std::string& wanted) {
  if (wanted == "thinking") return isThinking(line);
  if (wanted.ends_with('*')) return line.starts_with(wanted.substr(0, wanted.size() - 1));
  return line == wanted;
}

void checkDialogue(const Dialogue& d) {
  SCOPED_TRACE(d.name);
  const RunResult result = runTwo(d.input, frozen, d.options);
  EXPECT_TRUE(result.exitedCleanly()) << "status " << result.exitStatus << ", signal " << result.signal;
  EXPECT_EQ(result.err, "");
  const Lines lines = result.lines();
  ASSERT_EQ(lines.size(), d.expected.size()) << result.out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(matches(lines[i], d.expected[i]))
        << "line " << i << ": '" << lines[i] << "', wanted '" << d.expected[i] << "' in:\n"
        << result.out;
  }
  if (d.check) d.check(lines);
}

Lines concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A thinking line's PV is the move that follows it.
void pvIsTheMove(const Lines& lines) {
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (!isThinking(lines[i]) || !lines[i + 1].starts_with("move ")) continue;
    EXPECT_TRUE(lines[i].ends_with(" " + lines[i + 1].substr(5))) << lines[i] << " / " << lines[i + 1];
  }
}

const std::string python = "xboard\nprotover 2\n";
constexpr const char* afterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";

TEST(ProtocolTwo, AnswersItsClientsDialogues) {
  const std::vector<Dialogue> dialogues = {
      {"python-chess: start, position, clocks, go, ping",
       python + "new\nforce\nsetboard " + afterE4 +
           "\nusermove e7e5\npost\nlevel 0 5 0\ntime 30000\notim 30000\ngo\nping 1\nquit\n",
       concat({handshake, {"thinking", "move *", "pong 1"}}),
       {},
       pvIsTheMove},
      {"cutechess-cli: the game starts with no wait, the engine black",
       "xboard\nprotover 2\naccepted ping\naccepted setboard\nnew\nrandom\nlevel 40 5 0\npost\neasy\ntime 30000\n"
       "otim 30000\nusermove e2e4\ntime 29900\notim 29800\nusermove d2d4\nresult 1-0 {White mates}\nquit\n",
       concat({handshake, {"thinking", "move *", "thinking", "move *"}}),
       {},
       pvIsTheMove},
      {"xboard: a position by edit, then go",
       python + "new\nforce\nedit\n#\nKe1\nRa1\nc\nKe8\n.\ngo\nping 2\n",
       concat({handshake, {"move *", "pong 2"}}),
       {},
       [](const Lines& lines) {
         const Lines legal = [] {
           Game game;
           EXPECT_TRUE(tarnwick::test::setUpFen(game, "4k3/8/8/8/8/8/8/R3K3 w - - 0 1"));
           return tarnwick::test::legalMoves(game);
         }();
         const std::string move = movesIn(lines).at(0);
         EXPECT_NE(std::find(legal.begin(), legal.end(), move), legal.end()) << move;
       }},
      {"xboard: a position by setboard, nopost",
       python + "new\nforce\nsetboard 4k3/8/8/8/8/8/8/R3K3 b - - 0 1\nnopost\ngo\nusermove a1a8\n",
       concat({handshake, {"move e8*", "move *"}})},
      {"the engine plays white after go, and on after each move",
       python + "new\ngo\nusermove e7e5\nforce\nusermove b8c6\n", concat({handshake, {"move *", "move *"}})},
      {"playother: the engine plays the colour not on move",
       python + "new\nforce\nusermove e2e4\nplayother\nping 1\nusermove e7e5\n",
       concat({handshake, {"pong 1", "move *"}})},
      {"white and black, the old commands, set the engine's colour",
       python + "new\nforce\nusermove e2e4\nwhite\nforce\nnew\nforce\nblack\n",
       concat({handshake, {"move *", "move *"}})},
      {"pause: no move until resume", python + "new\npause\nusermove e2e4\nping 1\nresume\n",
       concat({handshake, {"pong 1", "move *"}})},
      {"result: no move until new",
       python + "new\nusermove e2e4\nresult 0-1 {Black resigns}\nusermove d2d4\ngo\nping 1\nnew\nusermove e2e4\n",
       concat({handshake, {"move *", "pong 1", "move *"}})},
      {"a refused setboard: every move illegal until new, edit or setboard",
       python + "new\nforce\nsetboard 8/8/8/8/8/8/8/8 w - - 0 1\nusermove e2e4\ne2e4\ngo\nhint\nping 1\nforce\n"
                "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 trailing\nedit\n.\nforce\n"
                "usermove e2e4\nsetboard 4k3/8/8/8/8/8/8/4K2R w KQ - 0 1\nsetboard 4k3/8/8/8/8/8/4Q3/4K3 w - - 0 1\n",
       concat({handshake,
               {"tellusererror Illegal position", "Illegal move: e2e4", "Illegal move: e2e4", "pong 1",
                "# FEN taken with changes: unknown words skipped: trailing", "# FEN taken with changes: *",
                "tellusererror Illegal position"}})},
      {"setboard forgives what GUIs send, with a note",
       python + "new\nforce\nsetboard 4k3/8/8/8/8/8/8/4K2R w KQkq - 0 1\nusermove e1g1\nping 1\n",
       concat({handshake, {"# FEN taken with changes: *", "pong 1"}})},
      {"unknown commands, illegal moves, variants, hint, the silent commands",
       python +
           "new\nfoo\nusermove e2e5\nusermove O-O\nusermove\nvariant crazyhouse\nhint\nhard\neasy\nrandom\ncomputer\n"
           "name Someone\nrating 2000 1800\nics freechess.org\nmemory 64\ncores 2\negtpath syzygy /tb\nbk\n"
           "draw\nsd 4\nnps 1000\naccepted usermove\nrejected san\nexit\n.\n?\nnewgame\nquitter\nping 9\n",
       concat({handshake,
               {"Error (unknown command): foo", "Illegal move: e2e5", "Illegal move: O-O",
                "Illegal move: ", "Error (unsupported variant): crazyhouse", "Hint: *",
                "Error (unknown command): newgame", "Error (unknown command): quitter", "pong 9"}})},
      {"analysis: at once and after every change, stat01, exit",
       python + "new\nforce\npost\nanalyze\nusermove e2e4\n.\nusermove e2e5\nundo\nsetboard " + afterE4 +
           "\nnew\nexit\nusermove e2e4\nping 3\n",
       concat({handshake,
               {"thinking", "thinking", "stat01 1 20 1 0 20 *", "Illegal move: e2e5", "thinking", "thinking",
                "thinking", "pong 3"}})},
  };
  for (const Dialogue& d : dialogues) checkDialogue(d);
}

// The clock's seconds from `from` on at which the engine, to move in `fen`, plays a move that
// `wanted` accepts.
std::int64_t clockFor(const std::string& fen, bool chess960,
                      const std::function<bool(Game&, const std::string&)>& wanted) {
  for (std::int64_t seconds = frozen; seconds < frozen + 200; ++seconds) {
    Game game;
    game.chess960 = chess960;
    game.clock = [seconds] { return seconds; };
    EXPECT_TRUE(game.setupFen(fen)) << fen;
    game.playAs = game.getTurn();
    const std::string move = game.chooseMove();
    if (wanted(game, move)) return seconds;
  }
  ADD_FAILURE() << "no clock plays the move wanted in " << fen;
  return frozen;
}

// The info line of the UCI program for the same position and clock, and the thinking line of
// protocol 2: the same score (a mate in one as 100001), nodes and move.
TEST(ProtocolTwo, ScoresAsTheUciProgram) {
  const std::string mateInOne = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
  const std::int64_t mating = clockFor(mateInOne, false, [](Game& game, const std::string& move) {
    game.move(move);
    return game.inCheck(game.getKing(game.getTurn())) && game.sideToMoveHasNoMove();
  });
  struct Case {
    std::string fen;
    std::int64_t seconds;
  };
  const Case cases[] = {{"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", frozen},
                        {afterE4, frozen + 3},
                        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", frozen + 7},
                        {mateInOne, mating}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    const RunResult two = runTwo("protover 2\nforce\npost\nsetboard " + c.fen + "\ngo\n", c.seconds);
    const RunResult uci = runEngine("position fen " + c.fen + "\ngo\n", 60s, uciEngineBinary(),
                                    {"--frozen-clock", std::to_string(c.seconds)});
    const Lines lines = two.lines();
    ASSERT_EQ(lines.size(), c.fen == mateInOne ? 5U : 4U) << two.out;
    // info depth 1 score cp|mate SCORE nodes NODES time MS pv MOVE
    const Lines info = words(uci.lines().at(0));
    ASSERT_EQ(info.size(), 12U) << uci.out;
    const std::string score = info[4] == "mate" ? "100001" : info[5];
    EXPECT_EQ(lines[2], "1 " + score + " 1 " + info[7] + " " + info[11]);
    EXPECT_EQ(lines[3], "move " + info[11]);
    if (c.fen == mateInOne) {
      EXPECT_EQ(info[4], "mate");
      EXPECT_EQ(lines.back(), "1-0 {White mates}");
    }
  }
}

// A held move (--think, late) comes before the pong of a ping sent while it was held; a move
// withdrawn by force lets the pong out at once; nopong keeps every pong from its ply on.
TEST(ProtocolTwo, PongsComeAfterAHeldMove) {
  const std::vector<Dialogue> dialogues = {
      {"--think",
       python + "new\nusermove e2e4\nping 1\n",
       concat({handshake, {"move *", "pong 1"}}),
       {"--think", "300"}},
      {"late",
       python + "new\nusermove e2e4\nping 1\nping 2\n",
       concat({handshake, {"move *", "pong 1", "pong 2"}}),
       {"--fault", "late=300"}},
      {"withdrawn by force",
       python + "new\nusermove e2e4\nping 1\nforce\nping 2\n",
       concat({handshake, {"pong 1", "pong 2"}}),
       {"--think", "20000"}},
      {"withdrawn by new, with no ping after it",
       python + "new\nusermove e2e4\nping 1\nnew\n",
       concat({handshake, {"pong 1"}}),
       {"--think", "20000"}},
      {"? moves now",
       python + "new\nusermove e2e4\nping 1\n?\nping 2\n",
       concat({handshake, {"move *", "pong 1", "pong 2"}}),
       {"--think", "20000"}},
      {"nopong from its ply",
       python + "ping 1\nnew\nusermove e2e4\nping 2\nusermove d2d4\nping 3\n",
       concat({handshake, {"pong 1", "move *", "pong 2", "move *"}}),
       {"--fault", "nopong@3"}},
  };
  for (const Dialogue& d : dialogues) checkDialogue(d);
  // Lock-step, as a client waits for its pong.
  EngineSession engine(engineBinary(), {"--protocol", "2", "--think", "300"});
  engine.send("xboard\nprotover 2\nnew\nusermove e2e4\nping 7\n");
  std::string line;
  for (const std::string& wanted : handshake) {
    ASSERT_TRUE(engine.readLine(line));
    EXPECT_EQ(line, wanted);
  }
  ASSERT_TRUE(engine.readLine(line));
  EXPECT_TRUE(line.starts_with("move ")) << line;
  ASSERT_TRUE(engine.readLine(line));
  EXPECT_EQ(line, "pong 7");
  engine.closeInput();
  EXPECT_TRUE(engine.wait().exitedCleanly());
}

// The diagram that "print" shows last.
Lines lastDiagram(const Lines& lines) { return lines.size() < 10 ? Lines{} : Lines(lines.end() - 10, lines.end()); }

TEST(ProtocolTwo, PlaysChess960WithCastlingAsOO) {
  const std::string kingOnB1 = "rk2r3/pppppppp/8/8/8/8/PPPPPPPP/RK2R3 w AEae - 0 1";
  const std::string start = "protover 2\nnew\nvariant fischerandom\nforce\nsetboard ";
  struct Case {
    std::string moves;
    std::string after;
  };
  const Case cases[] = {
      {"usermove O-O-O", "rk2r3/pppppppp/8/8/8/8/PPPPPPPP/2KRR3 b ae - 1 1"},
      {"usermove O-O\nusermove O-O-O", "2krr3/pppppppp/8/8/8/8/PPPPPPPP/R4RK1 w - - 2 2"},
      {"usermove b1e1\nusermove b8e8", "r4rk1/pppppppp/8/8/8/8/PPPPPPPP/R4RK1 w - - 2 2"},  // the king onto its rook
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moves);
    const Lines played = runTwo(start + kingOnB1 + "\n" + c.moves + "\nprint\n").lines();
    const Lines wanted = runTwo(start + c.after + "\nprint\n").lines();
    ASSERT_EQ(played.size(), 12U) << testing::PrintToString(played);
    EXPECT_EQ(lastDiagram(played), lastDiagram(wanted));
  }
  // The engine castles as O-O or O-O-O, in its move and in its thinking line.
  const std::int64_t castling = clockFor(kingOnB1, true, [](Game& game, const std::string& move) {
    return move.starts_with("b1") && game.getBoard()->getPiece(move[2] - 'a', 0) != nullptr;
  });
  const Lines lines = runTwo(start + kingOnB1 + "\npost\ngo\n", castling).lines();
  ASSERT_EQ(lines.size(), 4U) << testing::PrintToString(lines);
  EXPECT_TRUE(lines[3] == "move O-O" || lines[3] == "move O-O-O") << lines[3];
  pvIsTheMove(lines);
  // new returns to standard chess: the king's two squares castle, and O-O is read as them.
  const Lines standard = runTwo(start + kingOnB1 +
                                "\nnew\nforce\nsetboard r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1\nusermove O-O\n"
                                "usermove e8c8\nprint\n")
                             .lines();
  const Lines castled = runTwo("protover 2\nforce\nsetboard 2kr3r/8/8/8/8/8/8/R4RK1 w - - 2 2\nprint\n").lines();
  EXPECT_EQ(lastDiagram(standard), lastDiagram(castled));
}

// Appends to `input`, for every line of `plies` legal moves from the game's position, its moves
// as protocol 2 writes them (castling as O-O), ".", and the undos back.
void appendLines(Game& game, const Xboard2FrontEnd& writer, int plies, std::string& input) {
  if (plies == 0) {
    input += ".\n";
    return;
  }
  for (const std::string& move : tarnwick::test::legalMoves(game)) {
    input += "usermove " + writer.written(move) + "\n";
    game.move(move);
    appendLines(game, writer, plies - 1, input);
    game.moveBack();
    input += "undo\n";
  }
}

// Perft through the protocol: in analysis, "." says how many legal moves the position has; the
// sum over the lines of the plies before the last is the count the fixture gives, to depth 3.
TEST(ProtocolTwo, CountsChess960PositionsThroughSetboardAsTheFixture) {
  const std::string fixture = fileText(fixturePath("chess960_perft.txt"));
  ASSERT_FALSE(fixture.empty());
  for (const std::string name : {"start0", "start959", "KingB1RookA1", "RookOnTheKingsTarget", "IntoCheck",
                                 "CastlingGivesCheck", "BothSidesInTheMiddlegame"}) {
    SCOPED_TRACE(name);
    // name | fen | counts
    const std::size_t at = fixture.find("\n" + name + " | ");
    ASSERT_NE(at, std::string::npos);
    const std::size_t fenAt = at + name.size() + 4;
    const std::size_t countsAt = fixture.find(" | ", fenAt);
    const std::string fen = fixture.substr(fenAt, countsAt - fenAt);
    std::istringstream counts(fixture.substr(countsAt + 3, fixture.find('\n', countsAt) - countsAt - 3));
    std::vector<std::uint64_t> reference;
    for (std::uint64_t count = 0; counts >> count;) reference.push_back(count);
    ASSERT_GE(reference.size(), 3U);
    for (int depth = 1; depth <= 3; ++depth) {
      Game game;
      game.chess960 = true;
      ASSERT_TRUE(game.setupFen(fen));
      const Xboard2FrontEnd writer(game);
      std::string input = "protover 2\nnew\nvariant fischerandom\nforce\nsetboard " + fen + "\nanalyze\n";
      appendLines(game, writer, depth - 1, input);
      std::uint64_t sum = 0;
      for (const std::string& line : runTwo(input).lines()) {
        // stat01 TIME NODES DEPTH MOVESLEFT TOTALMOVES MOVE
        const Lines stat = words(line);
        if (stat.size() == 7 && stat[0] == "stat01") sum += std::stoull(stat[5]);
        EXPECT_FALSE(line.starts_with("Illegal move")) << line;
      }
      EXPECT_EQ(sum, reference[static_cast<std::size_t>(depth - 1)]) << "depth " << depth;
    }
  }
}

// A frozen clock replays a protocol-2 session byte for byte: thinking lines, analysis and all.
TEST(ProtocolTwo, AFrozenRunReplaysByteForByte) {
  std::string input = python + "new\npost\nlevel 40 5 0\n";
  for (int game = 0; game < 3; ++game)
    input += "new\ngo\n" + std::string(40, ' ') + "\nping 1\nforce\nanalyze\n.\nexit\n";
  input += "new\nvariant fischerandom\nforce\nsetboard rk2r3/pppppppp/8/8/8/8/PPPPPPPP/RK2R3 w AEae - 0 1\ngo\n";
  const RunResult one = runTwo(input);
  const RunResult two = runTwo(input);
  EXPECT_TRUE(one.exitedCleanly());
  EXPECT_GT(one.lines().size(), 10U) << one.out;
  EXPECT_EQ(one.out, two.out);
}

// A hint is the move the engine would play there: a scripted line's next move, or the draw a
// seeded random mover is about to make, which the hint does not use up.
TEST(ProtocolTwo, AHintIsTheMoveTheEngineWouldPlay) {
  const std::string input = python + "new\nforce\nusermove e2e4\nhint\nhint\ngo\n";
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--line", "e2e4 c7c5"}, {"--seed", "99"}, {"--seed", "12345"}}) {
    SCOPED_TRACE(options[0] + " " + options[1]);
    const Lines lines = runTwo(input, frozen, options).lines();
    Lines hints;
    for (const std::string& line : lines) {
      if (line.starts_with("Hint: ")) hints.push_back(line.substr(6));
    }
    ASSERT_EQ(hints.size(), 2U);
    EXPECT_EQ(hints[0], hints[1]);
    EXPECT_EQ(movesIn(lines), Lines{hints[0]});
    if (options[0] == "--line") {
      EXPECT_EQ(hints[0], "c7c5");
    }
  }
}

// The option: only the xboard program has it, with 1 or 2; nopong needs it.
TEST(ProtocolTwo, TheOptionIsReadAndRefusedAsTheOthers) {
  struct Refused {
    std::string binary;
    const ProgramDescription& program;
    std::vector<std::string> arguments;
    std::string refusal;
  };
  const Refused cases[] = {
      {uciEngineBinary(), uciProgram, {"--protocol", "2"}, "unknown option '--protocol'"},
      {engineBinary(), xboardProgram, {"--protocol", "3"}, "invalid version for '--protocol': '3' (1 or 2)"},
      {engineBinary(), xboardProgram, {"--protocol"}, "option '--protocol' needs a version: 1 or 2"},
      {engineBinary(), xboardProgram, {"--fault", "nopong"}, "fault kind 'nopong' needs '--protocol 2'"},
      {engineBinary(),
       xboardProgram,
       {"--protocol=1", "--fault", "nopong@2"},
       "fault kind 'nopong' needs '--protocol 2'"},
      {uciEngineBinary(), uciProgram, {"--fault", "nopong"}, "fault kind 'nopong' is for the xboard program only"},
  };
  for (const Refused& c : cases) {
    const RunResult result = runEngine("quit\n", 60s, c.binary, c.arguments);
    EXPECT_EQ(result.exitStatus, 2) << testing::PrintToString(c.arguments);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, std::string(c.program.name) + ": " + c.refusal + "\n" + usageText(c.program));
  }
  // Given last, --fault nopong before it is taken.
  EXPECT_TRUE(runEngine("quit\n", 60s, engineBinary(), {"--fault", "nopong", "--protocol=2"}).exitedCleanly());
}

// Protocol 1, with no option and with --protocol 1: the previous release's bytes over a long
// session as xboard sends it, protover 2 included.
TEST(ProtocolOne, RepliesAsThePreviousReleaseOverARecordedSession) {
  const std::string input = fileText(fixturePath("xboard_session.in"));
  const std::string recorded = fileText(fixturePath("xboard_session.out"));
  ASSERT_FALSE(recorded.empty());
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, std::vector<std::string>{"--protocol", "1"}}) {
    std::vector<std::string> args{"--frozen-clock", std::to_string(frozen)};
    args.insert(args.end(), options.begin(), options.end());
    const RunResult result = runEngine(input, 60s, engineBinary(), args);
    EXPECT_TRUE(result.exitedCleanly());
    EXPECT_EQ(result.out, recorded) << testing::PrintToString(options);
  }
}

}  // namespace
