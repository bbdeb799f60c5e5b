// Times the UCI front end with the same code built natively and as WebAssembly, so that
// bench/webBench.mjs can give the wasm build's cost as a ratio to the native build's:
//   reply     "go" on each of six positions (set up once), the reply step as a GUI asks for it;
//   roundtrip a 300-ply game told as a GUI tells it: "position startpos moves ..." of the
//             growing game and "go", until its bestmove (a game that ends goes on in a new one).
// Usage: web_reply_timer [REPEATS] (default 5); prints one line: "reply_ns N roundtrip_ns N plies N".
// The clock is frozen, so both builds play the same games; what the front end writes goes to
// a buffer that is emptied after each reply, as the web entry does.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "uciFrontEnd.h"

namespace {

constexpr const char* positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "r1bqk1nr/pppp1ppp/2n5/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
    "8/8/4k3/8/2P5/4K3/8/8 w - -",
};
constexpr int gamePlies = 300;

using Clock = std::chrono::steady_clock;

double nanosecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

// The front end's replies since the last call; empties the buffer.
std::string taken(std::stringbuf& buffer) {
  std::string text = buffer.str();
  buffer.str("");
  return text;
}

// Nanoseconds per "go", over `rounds` rounds of the six positions.
double replyStep(std::stringbuf& buffer, int rounds) {
  UciFrontEnd uci;
  uci.game.clock = [] { return std::int64_t{1800000000}; };
  double total = 0;
  for (const char* fen : positions) {
    uci.handleLine(std::string("position fen ") + fen);
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
      uci.handleLine("go");
      buffer.str("");
    }
    total += nanosecondsSince(start);
  }
  return total / (rounds * static_cast<double>(std::size(positions)));
}

// Nanoseconds per ply of a 300-ply game, position line and "go" each.
double roundTrip(std::stringbuf& buffer) {
  UciFrontEnd uci;
  uci.game.clock = [] { return std::int64_t{1800000000}; };
  std::string line = "position startpos moves";
  double total = 0;
  for (int ply = 0; ply < gamePlies; ++ply) {
    const auto start = Clock::now();
    uci.handleLine(line);
    uci.handleLine("go");
    total += nanosecondsSince(start);
    const std::string replies = taken(buffer);
    const std::size_t at = replies.rfind("bestmove ") + 9;
    const std::string move = replies.substr(at, replies.find('\n', at) - at);
    if (move == "(none)") {
      uci.handleLine("ucinewgame");
      line = "position startpos moves";
    } else {
      line += " " + move;
    }
  }
  return total / gamePlies;
}

}  // namespace

int main(int argc, char* argv[]) {
  const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::stringbuf buffer;
  std::streambuf* terminal = std::cout.rdbuf(&buffer);
  std::vector<double> replies;
  std::vector<double> trips;
  // One round untimed first: the wasm build runs on the engine's baseline code until its
  // optimised code is ready, as an engine in a worker does only in its first moments.
  replyStep(buffer, 200);
  roundTrip(buffer);
  for (int i = 0; i < repeats; ++i) {
    replies.push_back(replyStep(buffer, 200));
    trips.push_back(roundTrip(buffer));
  }
  std::cout.rdbuf(terminal);
  // The best of the repeats: the least disturbed by the rest of the machine.
  const auto best = [](const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); };
  std::printf("reply_ns %.0f roundtrip_ns %.0f plies %d\n", best(replies), best(trips), gamePlies);
  return 0;
}
