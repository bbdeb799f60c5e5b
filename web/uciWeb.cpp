// The UCI program for the web: its main does what the native main does before the read loop,
// and tarnwickLine takes the place of the loop, one line a call.
#include <iostream>
#include <string_view>

#include "commandLine.h"
#include "faults.h"
#include "uciFrontEnd.h"
#include "webEntry.h"

namespace {
UciFrontEnd& frontEnd() {
  static auto* uci = new UciFrontEnd;
  return *uci;
}
}  // namespace

int main(int argc, char* argv[]) {
  web::captureOutput();
  if (const auto status = prepareStart(uciProgram, argc, argv, frontEnd().game, std::cout, std::cerr)) {
    return web::endRun(*status);
  }
  if (activeFaults != nullptr) {
    frontEnd().attachFaults();
    activeFaults->handler = [](const std::string& line) {
      if (frontEnd().handleLine(line)) return true;
      web::endRun(0);
      return false;
    };
  }
  return 0;
}

int tarnwickLine(const char* bytes, std::size_t size) {
  if (tarnwickStatus() >= 0) return 0;
  if (activeFaults != nullptr) return activeFaults->offerLine(std::string(bytes, size)) ? 1 : 0;
  if (frontEnd().handleLine(std::string_view(bytes, size))) return 1;
  web::endRun(0);
  return 0;
}

// What the native program does at the end of its standard input (a bestmove held by
// "go infinite" is sent).
void tarnwickEndInput() {
  if (tarnwickStatus() >= 0) return;
  frontEnd().endOfInput();
  web::endRun(0);
}
