#include "webEntry.h"

#include <iostream>
#include <sstream>
#include <string>

#include "faults.h"

namespace {

// The buffers live as long as the program: std::exit (the xboard program's "quit") may run
// static destructors while the caller still takes the last output.
struct CapturedOutput {
  std::stringbuf out;
  std::stringbuf err;
  std::string taken;
  int status = -1;
};

CapturedOutput& captured() {
  static auto* output = new CapturedOutput;
  return *output;
}

}  // namespace

namespace web {

void captureOutput() {
  std::cout.rdbuf(&captured().out);
  std::cerr.rdbuf(&captured().err);
}

int endRun(int status) {
  captured().status = status;
  return status;
}

}  // namespace web

const char* tarnwickTakeOutput(int stream) {
  std::stringbuf& buffer = stream == 2 ? captured().err : captured().out;
  captured().taken = buffer.str();
  buffer.str("");
  return captured().taken.data();
}

std::size_t tarnwickTakenSize() { return captured().taken.size(); }

int tarnwickStatus() { return captured().status; }

int tarnwickDue(int ended) {
  if (activeFaults == nullptr) return ended != 0 ? 0 : -1;
  return static_cast<int>(ended != 0 ? activeFaults->quitDelay : activeFaults->millisecondsUntilDue());
}

void tarnwickWake() {
  if (activeFaults != nullptr && tarnwickStatus() < 0) activeFaults->wake();
}
