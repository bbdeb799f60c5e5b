#include <iostream>

#include "binaryStdio.h"
#include "uciFrontEnd.h"

// Speaks UCI on standard input and output until "quit" or the end of input.
int main(int /*argc*/, char* /*argv*/[]) {
  useBinaryStdio();
  UciFrontEnd uci;
  uci.run(std::cin);
  return 0;
}
