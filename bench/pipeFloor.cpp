// The pipe floor: a responder that does no chess at all, so that a lock-step round trip with it
// costs only the pipes, the line handling of two processes and the scheduler's wake-ups. No
// engine can answer faster through the same conversation; the lock-step timer divides the
// engine's round trips by this program's.
//
// xboard (default): announces itself with a feature line, answers every "go" (and protocol 2's
// "usermove") with "move a2a3".
// --uci: answers "uci" with "uciok", "isready" with "readyok", every "go" with "bestmove a2a3".
// Every other line is read and ignored; "quit" or the end of input ends it.
#include <iostream>
#include <string>
#include <string_view>

namespace {

void say(std::string_view line) { std::cout << line << '\n' << std::flush; }

}  // namespace

int main(int argc, char* argv[]) {
  std::ios::sync_with_stdio(false);
  const bool uci = argc > 1 && std::string_view(argv[1]) == "--uci";
  if (!uci) say("feature myname=\"pipe floor\" sigint=0 sigterm=0");
  std::string line;
  while (std::getline(std::cin, line)) {
    const std::string_view command = line;
    if (command.starts_with("go") || (!uci && command.starts_with("usermove"))) {
      say(uci ? "bestmove a2a3" : "move a2a3");
    } else if (uci && command == "uci") {
      say("id name pipe floor");
      say("uciok");
    } else if (uci && command.starts_with("isready")) {
      say("readyok");
    } else if (command.starts_with("quit")) {
      break;
    }
  }
  return 0;
}
