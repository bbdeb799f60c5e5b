// The lock-step timer: plays an engine the way a GUI does, one request at a time, waiting for
// each reply before the next request, and times every round trip with the steady clock. Each
// figure is a ratio to something measured in the same run, because a shared machine moves
// absolute times from one minute to the next.
//
//   lockstep latency [-r rounds] [-n samples] [-w warm-up] [-c cap] [-b block] [-a ARG]... ENGINE FLOOR
//     xboard "go" -> "move ..." against the pipe floor; each -a ARG is an argument of the engine
//     ("-a --random"). Each round starts a fresh engine and
//     floor, warms both up, then plays them in alternating blocks of plies until each has its
//     samples, so that drift of the machine falls on both. A game restarts with "new" after a
//     result line and at the ply cap; the first "go" of a game is not sampled.
//   lockstep usermove [-r rounds] [-n samples] [-w warm-up] [-c cap] [-b block] ENGINE FLOOR
//     xboard protocol 2 (ENGINE --protocol 2): "usermove MOVE" -> "move ..." against the pipe
//     floor, in alternating blocks of plies. The engine plays black; a second engine of the same
//     program plays white and gives the moves. A game restarts with "new" (and a ping to drain
//     what the last game said) after a result line and at the ply cap.
//   lockstep growth [-r runs] [-l plies] [-W window] ENGINE
//     xboard: is a move as cheap late in a long game as early? Every ply is "go" (timed), then
//     "force", "undo", the next move of a knight shuffle and an awaited unknown command, so the
//     engine chooses in the same four positions all game while its move tree grows. Each window
//     of the long game is paired ply by ply with the first window of a fresh twin engine.
//   lockstep uci [-r rounds] [-p plies] [-w warm-up] [-W window] [-o OPTION]... UCI_ENGINE FLOOR
//     UCI: "position startpos moves ..." of the growing game, then "go", until "bestmove"; the
//     engine's move is appended and the next ply asked. The floor (run with --uci) gets the same
//     bytes in alternation, ply by ply. After "bestmove (none)" both get "ucinewgame" and the
//     count of plies goes on in a new game. Growth compares the last window with the first.
//     Each -o OPTION ("name MultiPV value 5") is sent to both as "setoption OPTION" after
//     "uciok", before the first "isready". A bestmove line may name a move to ponder on after
//     its own ("bestmove e2e4 ponder e7e5"): the game goes on with the first.
//
// The last line of output is "MODE ratio X key value ..." for scripts; exit status 2 on a
// fault of the conversation or of the command line.
#include <csignal>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pipedProgram.h"

namespace {

using tarnwick::bench::ConversationError;
using tarnwick::bench::PipedProgram;
using Clock = std::chrono::steady_clock;

double microsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  if (values.empty()) throw ConversationError("no samples to take a median of");
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double medianOf(const std::vector<double>& values, size_t first, size_t count) {
  return median(std::vector<double>(values.begin() + static_cast<long>(first),
                                    values.begin() + static_cast<long>(first + count)));
}

bool isResult(const std::string& line) {
  return line.starts_with("1-0") || line.starts_with("0-1") || line.starts_with("1/2-1/2");
}

// One side of the xboard latency measurement: "go" after "go" in one game after another.
class XboardPlayer {
 public:
  XboardPlayer(const std::string& name, std::vector<std::string> argv, long cap) : program(name, argv), plyCap(cap) {
    program.readLine();  // the start-up line
  }

  // Plays one ply; returns its round trip in microseconds, or nothing for the first ply of a
  // game (the reset of the game rides on it).
  std::optional<double> playPly() {
    for (int resets = 0; resets < 1000; ++resets) {
      if (plyCap > 0 && gamePly >= plyCap) startNewGame();
      const auto start = Clock::now();
      program.send("go\n");
      const std::string reply = awaitMoveOrResult();
      const double micros = microsSince(start);
      if (isResult(reply)) {  // the last game ended on the previous move: this "go" drew nothing
        startNewGame();
        continue;
      }
      ++gamePly;
      if (std::exchange(freshGame, false)) return std::nullopt;
      return micros;
    }
    throw ConversationError("the " + program.name() + " answered 1000 new games with a result line");
  }

  // Plays up to `plies` plies, keeping samples until `samples` holds `wanted`.
  void playBlock(long plies, std::vector<double>& samples, size_t wanted) {
    for (long ply = 0; ply < plies && samples.size() < wanted; ++ply) {
      if (const auto micros = playPly()) samples.push_back(*micros);
    }
  }

  [[nodiscard]] long otherLines() const { return program.otherLines(); }

 private:
  std::string awaitMoveOrResult() {
    for (;;) {
      std::string line = program.readLine();
      if (line.starts_with("move ") || isResult(line)) return line;
    }
  }
  void startNewGame() {
    program.send("new\n");
    gamePly = 0;
    freshGame = true;
  }

  PipedProgram program;
  long plyCap;
  long gamePly = 0;
  bool freshGame = true;
};

// Protocol 2: the engine, black, timed from "usermove" to its "move"; a partner engine of the
// same program plays white. A result from either starts a new game for both.
class UsermovePlayer {
 public:
  UsermovePlayer(const std::string& path, long cap)
      : engine("engine", {path, "--protocol", "2"}), partner("partner engine", {path, "--protocol", "2"}), plyCap(cap) {
    for (PipedProgram* program : {&engine, &partner}) {
      program->send("xboard\nprotover 2\n");
      program->readUntil("feature done=1");
    }
    startNewGame();
  }

  // Plays one ply of each; returns the engine's round trip in microseconds, or nothing when the
  // game ended (a new one has started).
  std::optional<double> playPly() {
    const auto start = Clock::now();
    engine.send("usermove " + whiteMove + "\n");
    const std::string reply = moveOrResult(engine);
    const double micros = microsSince(start);
    if (isResult(reply) || ++plies >= plyCap) {
      startNewGame();
      return std::nullopt;
    }
    partner.send("usermove " + reply.substr(5) + "\n");
    const std::string answer = moveOrResult(partner);
    if (isResult(answer)) {
      startNewGame();
    } else {
      whiteMove = answer.substr(5);
    }
    return micros;
  }

  [[nodiscard]] long otherLines() const { return engine.otherLines(); }

 private:
  static std::string moveOrResult(PipedProgram& program) {
    for (;;) {
      std::string line = program.readLine();
      if (line.starts_with("move ") || isResult(line)) return line;
    }
  }
  // Both start again; a ping drains what the last game still said (a result after a move).
  void startNewGame() {
    const std::string ping = "ping " + std::to_string(++games);
    for (PipedProgram* program : {&engine, &partner}) {
      program->send("new\n" + ping + "\n");
      program->readUntil("pong " + std::to_string(games));
    }
    partner.send("go\n");
    whiteMove = moveOrResult(partner).substr(5);
    plies = 0;
  }

  PipedProgram engine;
  PipedProgram partner;
  long plyCap;
  long plies = 0;
  long games = 0;
  std::string whiteMove;
};

// An xboard engine in the controlled game of the growth measurement: it chooses, its choice is
// taken back, and the knight shuffle's next move is entered in its place.
class ShufflePlayer {
 public:
  ShufflePlayer(const std::string& name, const std::string& path) : program(name, {path}) { program.readLine(); }

  double playPly() {
    static const char* const shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    const auto start = Clock::now();
    program.send("go\n");
    const std::string reply = program.readLine();
    const double micros = microsSince(start);
    if (!reply.starts_with("move ")) fail(reply);
    program.send(std::string("force\nundo\n") + shuffle[ply++ % 4] + "\nsync\n");
    if (const std::string echo = program.readLine(); echo != "Error (unknown command): sync") fail(echo);
    return micros;
  }

 private:
  [[noreturn]] void fail(const std::string& line) const {
    throw ConversationError("the " + program.name() + " left the knight shuffle, saying \"" + line + "\"");
  }

  PipedProgram program;
  long ply = 0;
};

// A UCI program asked for its move in one position after another.
class UciPlayer {
 public:
  UciPlayer(const std::string& name, const std::vector<std::string>& argv, const std::vector<std::string>& options)
      : program(name, argv) {
    program.send("uci\n");
    program.readUntil("uciok");
    for (const std::string& option : options) program.send("setoption " + option + "\n");
    awaitReady();
  }

  // Sends the position and "go"; returns the round trip to "bestmove" and the move it names.
  double ask(const std::string& request, std::string& move) {
    const auto start = Clock::now();
    program.send(request);
    const std::string reply = program.readUntil("bestmove ");
    const double micros = microsSince(start);
    move = reply.substr(9, reply.find(' ', 9) - 9);  // the words after the move ("ponder e7e5") are not played
    if (move.empty()) throw ConversationError("the " + program.name() + " sent a bestmove line without a move");
    return micros;
  }

  void newGame() {
    program.send("ucinewgame\n");
    awaitReady();
  }

 private:
  void awaitReady() {
    program.send("isready\n");
    program.readUntil("readyok");
  }

  PipedProgram program;
};

// The growing game of the UCI measurement: the request of its next ply.
class UciGame {
 public:
  [[nodiscard]] std::string request() const { return position + "\ngo wtime 60000 btime 60000\n"; }
  [[nodiscard]] bool empty() const { return plies == 0; }
  void play(const std::string& move) { position += (plies++ == 0 ? " moves " : " ") + move; }
  void restart() {
    position = "position startpos";
    plies = 0;
  }

 private:
  std::string position = "position startpos";
  long plies = 0;
};

// "-x N" options over the defaults of a mode, "-o TEXT" (repeatable, where the mode takes it),
// "-a ARG" (repeatable, the engine's arguments, where the mode takes them), then the program
// paths.
class CommandLine {
 public:
  CommandLine(int argc, char* argv[], std::map<char, long> defaults, bool takesTexts = false,
              bool takesArguments = false)
      : values(std::move(defaults)) {
    for (int i = 2; i < argc; ++i) {
      const std::string word = argv[i];
      if (takesTexts && word == "-o" && i + 1 < argc) {
        texts.emplace_back(argv[++i]);
      } else if (takesArguments && word == "-a" && i + 1 < argc) {
        engineArguments.emplace_back(argv[++i]);
      } else if (word.size() == 2 && word[0] == '-' && values.contains(word[1]) && i + 1 < argc) {
        values[word[1]] = std::stol(argv[++i]);
        if (values[word[1]] < 0) throw std::invalid_argument(word);
      } else if (word.starts_with("-")) {
        throw std::invalid_argument(word);
      } else {
        paths.push_back(word);
      }
    }
  }
  [[nodiscard]] long operator[](char option) const { return values.at(option); }
  std::map<char, long> values;
  std::vector<std::string> texts;
  std::vector<std::string> engineArguments;
  std::vector<std::string> paths;
};

int runLatency(const CommandLine& options) {
  const long rounds = options['r'], samples = options['n'], warmUp = options['w'], block = options['b'];
  std::vector<double> engineMedians, floorMedians, differences;
  for (long round = 1; round <= rounds; ++round) {
    std::vector<std::string> engineArgv = {options.paths[0]};
    engineArgv.insert(engineArgv.end(), options.engineArguments.begin(), options.engineArguments.end());
    XboardPlayer engine("engine", engineArgv, options['c']);
    XboardPlayer floor("floor", {options.paths[1]}, options['c']);
    for (XboardPlayer* player : {&engine, &floor}) {
      std::vector<double> discarded;
      player->playBlock(warmUp, discarded, static_cast<size_t>(warmUp));
    }
    std::vector<double> engineSamples, floorSamples;
    const auto wanted = static_cast<size_t>(samples);
    while (engineSamples.size() < wanted || floorSamples.size() < wanted) {
      engine.playBlock(block, engineSamples, wanted);
      floor.playBlock(block, floorSamples, wanted);
    }
    const double engineMedian = median(engineSamples), floorMedian = median(floorSamples);
    engineMedians.push_back(engineMedian);
    floorMedians.push_back(floorMedian);
    differences.push_back(engineMedian - floorMedian);
    std::printf("round %ld: engine median %.2f us, floor median %.2f us, ratio %.2f%s\n", round, engineMedian,
                floorMedian, engineMedian / floorMedian,
                engine.otherLines() ? (", " + std::to_string(engine.otherLines()) + " other lines").c_str() : "");
  }
  const double engineMedian = median(engineMedians), floorMedian = median(floorMedians);
  std::printf("latency ratio %.3f engine_us %.2f floor_us %.2f difference_us %.2f\n", engineMedian / floorMedian,
              engineMedian, floorMedian, median(differences));
  return 0;
}

int runUsermove(const CommandLine& options) {
  const long rounds = options['r'], samples = options['n'], warmUp = options['w'];
  std::vector<double> engineMedians, floorMedians;
  for (long round = 1; round <= rounds; ++round) {
    UsermovePlayer engine(options.paths[0], options['c']);
    PipedProgram floor("floor", {options.paths[1]});
    floor.readLine();  // the start-up line
    auto floorPly = [&floor] {
      const auto start = Clock::now();
      floor.send("usermove e2e4\n");
      floor.readUntil("move ");
      return microsSince(start);
    };
    for (long k = 0; k < warmUp; ++k) {
      (void)engine.playPly();
      (void)floorPly();
    }
    std::vector<double> engineSamples, floorSamples;
    // In alternating blocks, as the latency mode plays them: a program woken after a long
    // sleep pays for its wake-up.
    while (engineSamples.size() < static_cast<size_t>(samples)) {
      for (long k = 0; k < options['b']; ++k) {
        if (const auto micros = engine.playPly()) engineSamples.push_back(*micros);
      }
      for (long k = 0; k < options['b']; ++k) floorSamples.push_back(floorPly());
    }
    engineMedians.push_back(median(engineSamples));
    floorMedians.push_back(median(floorSamples));
    std::printf("round %ld: engine median %.2f us, floor median %.2f us, ratio %.2f\n", round, engineMedians.back(),
                floorMedians.back(), engineMedians.back() / floorMedians.back());
  }
  const double engineMedian = median(engineMedians), floorMedian = median(floorMedians);
  std::printf("usermove ratio %.3f engine_us %.2f floor_us %.2f\n", engineMedian / floorMedian, engineMedian,
              floorMedian);
  return 0;
}

int runGrowth(const CommandLine& options) {
  const long runs = options['r'], length = options['l'], window = options['W'];
  if (window < 1 || length % window != 0 || length < 2 * window)
    throw std::invalid_argument("-l must be a multiple of -W and at least twice it");
  std::vector<double> ratios, sameGameRatios, firsts, lasts, twins;
  for (long run = 1; run <= runs; ++run) {
    ShufflePlayer engine("engine", options.paths[0]);
    std::vector<double> game(static_cast<size_t>(length)), twin(static_cast<size_t>(length));
    for (long start = 0; start < length; start += window) {
      ShufflePlayer fresh("twin engine", options.paths[0]);
      for (long k = 0; k < window; ++k) {  // who goes first alternates, ply by ply
        const auto at = static_cast<size_t>(start + k);
        if (k % 2 == 0) {
          game[at] = engine.playPly();
          twin[at] = fresh.playPly();
        } else {
          twin[at] = fresh.playPly();
          game[at] = engine.playPly();
        }
      }
    }
    const auto w = static_cast<size_t>(window), last = static_cast<size_t>(length - window);
    const double first = medianOf(game, 0, w), late = medianOf(game, last, w), lateTwin = medianOf(twin, last, w);
    ratios.push_back(late / lateTwin);
    sameGameRatios.push_back(late / first);
    firsts.push_back(first);
    lasts.push_back(late);
    twins.push_back(lateTwin);
    std::printf("run %ld: first window %.2f us, last window %.2f us, its twin %.2f us: paired ratio %.3f\n", run, first,
                late, lateTwin, late / lateTwin);
  }
  std::printf("growth ratio %.3f first_us %.2f last_us %.2f twin_us %.2f same_game_ratio %.3f\n", median(ratios),
              median(firsts), median(lasts), median(twins), median(sameGameRatios));
  return 0;
}

int runUci(const CommandLine& options) {
  const long rounds = options['r'], plies = options['p'], warmUp = options['w'], window = options['W'];
  if (window < 1 || plies < 2 * window) throw std::invalid_argument("-p must be at least twice -W");
  std::vector<double> ratios, engineMedians, floorMedians, growths, floorGrowths, firsts, lasts;
  long newGames = 0;
  for (long round = 1; round <= rounds; ++round) {
    UciPlayer engine("engine", {options.paths[0]}, options.texts);
    UciPlayer floor("floor", {options.paths[1], "--uci"}, options.texts);
    std::vector<double> engineSamples, floorSamples;
    UciGame game;
    std::string move, floorMove;
    // The warm-up plies, then the measured game from the start position.
    for (long ply = 0; ply < warmUp + plies;) {
      if (ply == warmUp && !game.empty()) {
        for (UciPlayer* player : {&engine, &floor}) player->newGame();
        game.restart();
      }
      const std::string request = game.request();
      double engineMicros, floorMicros;
      if (ply % 2 == 0) {
        engineMicros = engine.ask(request, move);
        floorMicros = floor.ask(request, floorMove);
      } else {
        floorMicros = floor.ask(request, floorMove);
        engineMicros = engine.ask(request, move);
      }
      if (move == "(none)") {  // the game is over: the plies go on in a new one
        if (game.empty()) throw ConversationError("the engine has no move in the start position");
        for (UciPlayer* player : {&engine, &floor}) player->newGame();
        game.restart();
        if (ply >= warmUp) ++newGames;
        continue;
      }
      game.play(move);
      if (ply++ >= warmUp) {
        engineSamples.push_back(engineMicros);
        floorSamples.push_back(floorMicros);
      }
    }
    const auto w = static_cast<size_t>(window), last = static_cast<size_t>(plies - window);
    const double engineMedian = median(engineSamples), floorMedian = median(floorSamples);
    const double first = medianOf(engineSamples, 0, w), late = medianOf(engineSamples, last, w);
    const double floorGrowth = medianOf(floorSamples, last, w) / medianOf(floorSamples, 0, w);
    ratios.push_back(engineMedian / floorMedian);
    engineMedians.push_back(engineMedian);
    floorMedians.push_back(floorMedian);
    growths.push_back(late / first);
    floorGrowths.push_back(floorGrowth);
    firsts.push_back(first);
    lasts.push_back(late);
    std::printf(
        "round %ld: engine median %.2f us, floor median %.2f us, ratio %.3f; plies 1-%ld %.2f us, %ld-%ld %.2f us: "
        "growth %.3f (floor's %.3f)\n",
        round, engineMedian, floorMedian, engineMedian / floorMedian, window, first, plies - window + 1, plies, late,
        late / first, floorGrowth);
  }
  std::printf(
      "uci ratio %.3f engine_us %.2f floor_us %.2f growth %.3f first_us %.2f last_us %.2f floor_growth %.3f "
      "new_games %ld\n",
      median(ratios), median(engineMedians), median(floorMedians), median(growths), median(firsts), median(lasts),
      median(floorGrowths), newGames);
  return 0;
}

int usage() {
  std::cerr << "usage: lockstep latency [-r rounds] [-n samples] [-w warm-up] [-c cap] [-b block] [-a ARG]... ENGINE "
               "FLOOR\n"
               "       lockstep usermove [-r rounds] [-n samples] [-w warm-up] [-c cap] [-b block] ENGINE FLOOR\n"
               "       lockstep growth [-r runs] [-l plies] [-W window] ENGINE\n"
               "       lockstep uci [-r rounds] [-p plies] [-w warm-up] [-W window] [-o OPTION]... UCI_ENGINE "
               "FLOOR\n";
  return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  std::signal(SIGPIPE, SIG_IGN);  // a program that has gone is reported by the failed write
  if (argc < 2) return usage();
  const std::string mode = argv[1];
  try {
    if (mode == "latency") {
      const CommandLine options(argc, argv, {{'r', 5}, {'n', 20000}, {'w', 2000}, {'c', 400}, {'b', 100}}, false, true);
      return options.paths.size() == 2 ? runLatency(options) : usage();
    }
    if (mode == "usermove") {
      const CommandLine options(argc, argv, {{'r', 5}, {'n', 20000}, {'w', 2000}, {'c', 400}, {'b', 100}});
      return options.paths.size() == 2 ? runUsermove(options) : usage();
    }
    if (mode == "growth") {
      const CommandLine options(argc, argv, {{'r', 3}, {'l', 20000}, {'W', 1000}});
      return options.paths.size() == 1 ? runGrowth(options) : usage();
    }
    if (mode == "uci") {
      const CommandLine options(argc, argv, {{'r', 11}, {'p', 300}, {'w', 50}, {'W', 50}}, true);
      return options.paths.size() == 2 ? runUci(options) : usage();
    }
  } catch (const ConversationError& error) {
    std::cerr << "lockstep: " << error.what() << '\n';
    return 2;
  } catch (const std::exception& error) {
    std::cerr << "lockstep: bad argument: " << error.what() << '\n';
    return usage();
  }
  return usage();
}
