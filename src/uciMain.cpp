#include <iostream>

#include "commandLine.h"
#include "uciFrontEnd.h"

// Reads the options, then speaks UCI on standard input and output until "quit" or the end of input.
int main(int argc, char* argv[]) {
  UciFrontEnd uci;
  if (const auto status = prepareStart(uciProgram, argc, argv, uci.game, std::cout, std::cerr)) return *status;
  uci.run(std::cin);
  return 0;
}
