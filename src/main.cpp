#include <iostream>
#include <string>

#include "commandLine.h"
#include "frontEnd.h"

// Reads the options, announces the engine, then hands every line of standard input to the
// dispatcher. An empty line repeats the last non-empty one. End of input ends the engine as
// "quit" does.
int main(int argc, char* argv[]) {
  if (const auto status = prepareStart(xboardProgram, argc, argv, *currentGame, std::cout, std::cerr)) {
    return *status;
  }
  handleOutput(featureLine);
  std::string input;
  std::string last;
  while (std::getline(std::cin, input)) {
    // A carriage return before the line end belongs to the line end.
    if (!input.empty() && input.back() == '\r') input.pop_back();
    if (input.empty()) {
      input = last;
    } else {
      last = input;
    }
    handleInput(input);
    input.clear();
  }
  return 0;
}
