// The xboard program for the web: its main does what the native main does before the read loop,
// and tarnwickLine takes the place of the loop, one line a call.
#include <iostream>
#include <string>

#include "commandLine.h"
#include "faults.h"
#include "frontEnd.h"
#include "webEntry.h"
#include "xboard2FrontEnd.h"

int main(int argc, char* argv[]) {
  web::captureOutput();
  int protocolVersion = 1;
  if (const auto status =
          prepareStart(xboardProgram, argc, argv, *currentGame, std::cout, std::cerr, &protocolVersion)) {
    return web::endRun(*status);
  }
  if (protocolVersion == 2) protocolTwo = new Xboard2FrontEnd(*currentGame);
  if (activeFaults != nullptr) {
    activeFaults->handler = [](const std::string& line) {
      handleInputLine(line);
      return true;
    };
  }
  greet();
  return 0;
}

// "quit" ends the program by std::exit, as natively; the module's caller sees the exit.
int tarnwickLine(const char* bytes, std::size_t size) {
  if (tarnwickStatus() >= 0) return 0;
  if (activeFaults != nullptr) return activeFaults->offerLine(std::string(bytes, size)) ? 1 : 0;
  handleInputLine(std::string(bytes, size));
  return 1;
}

// The native program says nothing more at the end of its input and exits with status 0.
void tarnwickEndInput() {
  if (tarnwickStatus() < 0) web::endRun(0);
}
