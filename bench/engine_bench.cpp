// The engine's own work, timed: perft through its move operations, and its reply step.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "frontEnd.h"
#include "game.h"
#include "position.h"
// The move choice of --random and --line, which the previous release has not: it is built with
// these sources too, and measured without the benchmarks that need it.
#if __has_include("moveChoice.h")
#include "moveChoice.h"
#define TARNWICK_BENCH_MOVE_CHOICE 1
#endif

namespace {

// Perft leaves through Game::move and moveBack. Each iteration builds its tree in a fresh game:
// in a game that has already recorded the continuations, Game::move would only replay them.
void perftBench(benchmark::State& state, const char* fen, int depth, long expected) {
  long leaves = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto game = bench::freshGame(fen);
    state.ResumeTiming();
    leaves = bench::perft(*game, depth);
    state.PauseTiming();
    game.reset();
    state.ResumeTiming();
  }
  if (leaves != expected) state.SkipWithError(("perft gave " + std::to_string(leaves)).c_str());
  state.counters["nodes"] = static_cast<double>(leaves);
  state.counters["nodes/s"] =
      benchmark::Counter(static_cast<double>(leaves), benchmark::Counter::kIsIterationInvariantRate);
}

void perftStart(benchmark::State& state) { perftBench(state, bench::startPosition, 4, 197281); }
void perftKiwipete(benchmark::State& state) { perftBench(state, bench::kiwipete, 3, 97862); }
BENCHMARK(perftStart)->Name("perft/start/depth4")->Unit(benchmark::kMillisecond);
BENCHMARK(perftKiwipete)->Name("perft/kiwipete/depth3")->Unit(benchmark::kMillisecond);

// Chess960's castling for `game`, when the engine has it (the previous release has not: it is
// built with these sources too, and measured without the benchmark that needs it).
template <class Played>
bool playChess960(Played& game) {
  if constexpr (requires { game.chess960 = true; }) {
    game.chess960 = true;
    return true;
  } else {
    return false;
  }
}

// Perft of Chess960 start position 0 (by the standard numbering) to depth 5, beside the standard
// ones and deeper than the suite counts (4975808 leaves, as Debian's stockfish counts them with
// UCI_Chess960 on); not paired with chess.js, which plays standard chess only.
void perftChess960(benchmark::State& state) {
  constexpr const char* start0 = "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf -";
  long leaves = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto game = bench::freshGame(bench::startPosition);
    if (!playChess960(*game) || !game->setupFen(start0)) std::abort();
    state.ResumeTiming();
    leaves = bench::perft(*game, 5);
    state.PauseTiming();
    game.reset();
    state.ResumeTiming();
  }
  if (leaves != 4975808) state.SkipWithError(("perft gave " + std::to_string(leaves)).c_str());
  state.counters["nodes"] = static_cast<double>(leaves);
  state.counters["nodes/s"] =
      benchmark::Counter(static_cast<double>(leaves), benchmark::Counter::kIsIterationInvariantRate);
}
const bool chess960Registered = [] {
  Game probe;
  if (playChess960(probe)) {
    benchmark::RegisterBenchmark("chess960/perft/start0/depth5", perftChess960)->Unit(benchmark::kMillisecond);
  }
  return true;
}();

// The engine's reply step as the front end runs it: chooseMove (or `choose`, the reply step's
// move choice under --random or --line), playing the chosen text, commitMove, endGame. The game
// is the global one, because endGame hands "force" to it.
template <class Choose>
void replyStep(benchmark::State& state, const char* fen, Choose&& choose) {
  Game* const global = currentGame;
  for (auto _ : state) {
    state.PauseTiming();
    auto game = bench::freshGame(fen);
    game->playAs = game->getTurn();
    currentGame = game.get();
    state.ResumeTiming();
    const std::string reply = choose(*game);
    if (!reply.starts_with(noMove)) {
      game->goActualLayout();
      game->move(reply);
      game->commitMove();
      game->endGame();
    }
    benchmark::DoNotOptimize(reply);
    state.PauseTiming();
    currentGame = global;
    game.reset();
    state.ResumeTiming();
  }
}

// Without options: the clock's rule, through the move choice as the front ends ask for it (the
// previous release asks chooseMove itself).
void replyBench(benchmark::State& state, const char* fen) {
#ifdef TARNWICK_BENCH_MOVE_CHOICE
  MoveChoice plain;
  replyStep(state, fen, [&](Game& game) { return plain.choose(game).move; });
#else
  replyStep(state, fen, [](Game& game) { return game.chooseMove(); });
#endif
}

#ifdef TARNWICK_BENCH_MOVE_CHOICE
// --random: the index drawn from the generator.
void randomReplyBench(benchmark::State& state, const char* fen) {
  MoveChoice random;
  random.useGenerator(1, false);
  replyStep(state, fen, [&](Game& game) { return random.choose(game).move; });
}

// --line: a line from the position whose first move is the one the clock picks (so that the
// same move is played as in the plain reply step), behind a line that the game does not follow
// (its start is another position).
void lineReplyBench(benchmark::State& state, const char* fen) {
  MoveChoice scripted;
  std::string why;
  auto game = bench::freshGame(fen);
  game->playAs = game->getTurn();
  for (const std::string& text : {std::string("fen 8/8/8/8/8/8/k7/7K w - - 0 1 moves h1g1"),
                                  "fen " + std::string(fen) + " moves " + game->chooseMove()}) {
    auto line = readScriptedLine(text, Protocol::xboard, why);
    if (!line) std::abort();
    scripted.lines.push_back(std::move(*line));
  }
  replyStep(state, fen, [&](Game& played) { return scripted.choose(played).move; });
}
#endif

struct ReplyPosition {
  const char* name;
  const char* fen;
};
constexpr ReplyPosition replyPositions[] = {
    {"reply/opening/start", bench::startPosition},
    {"reply/opening/italian", "r1bqk1nr/pppp1ppp/2n5/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -"},
    {"reply/middlegame/kiwipete", bench::kiwipete},
    {"reply/middlegame/castled", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -"},
    {"reply/endgame/rooks", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -"},
    {"reply/endgame/pawn", "8/8/4k3/8/2P5/4K3/8/8 w - -"},
};

const bool registered = [] {
  for (const ReplyPosition& position : replyPositions) {
    benchmark::RegisterBenchmark(position.name, replyBench, position.fen)->Unit(benchmark::kMicrosecond);
#ifdef TARNWICK_BENCH_MOVE_CHOICE
    const std::string name(position.name);
    const std::string rest = name.substr(name.find('/'));
    benchmark::RegisterBenchmark(("reply-random" + rest).c_str(), randomReplyBench, position.fen)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("reply-line" + rest).c_str(), lineReplyBench, position.fen)
        ->Unit(benchmark::kMicrosecond);
#endif
  }
  return true;
}();

// A whole game of "go" commands through the command dispatcher, the engine playing both sides
// from the starting position, 300 plies or until the game ends; the time is per ply. The moves
// are picked by a clock that counts its calls, so that every run plays the same game, and the
// "move" lines go to a string instead of standard output.
void goGame(benchmark::State& state) {
  int plies = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto dispatched = std::make_unique<bench::DispatchedGame>();
    state.ResumeTiming();
    plies = dispatched->playGo(300);
    state.PauseTiming();
    dispatched.reset();
    state.ResumeTiming();
  }
  state.counters["plies"] = plies;
  state.counters["plies/s"] = benchmark::Counter(plies, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(goGame)->Name("game/go-300")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
