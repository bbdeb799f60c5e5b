#include <iostream>
#include <string>

#include "binaryStdio.h"
#include "commandLine.h"
#include "faults.h"
#include "frontEnd.h"
#include "xboard2FrontEnd.h"

// Reads the options, announces the engine, then hands every line of standard input to the
// dispatcher (protocol 2's under --protocol 2). End of input ends the engine as "quit" does.
int main(int argc, char* argv[]) {
  useBinaryStdio();
  // Nothing in the engine writes through C's stdio, so the streams need not keep step with it:
  // unsynchronised, a line is read and written in whole blocks instead of character by character.
  std::ios::sync_with_stdio(false);
  int protocolVersion = 1;
  if (const auto status =
          prepareStart(xboardProgram, argc, argv, *currentGame, std::cout, std::cerr, &protocolVersion)) {
    return *status;
  }
  if (protocolVersion == 2) protocolTwo = new Xboard2FrontEnd(*currentGame);
  greet();
  if (activeFaults != nullptr) {
    activeFaults->readInput(std::cin, [](const std::string& line) {
      handleInputLine(line);
      return true;
    });
    activeFaults->quitting();
    return 0;
  }
  std::string input;
  while (std::getline(std::cin, input)) handleInputLine(input);
  return 0;
}
