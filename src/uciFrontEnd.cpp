#include "uciFrontEnd.h"

#include <istream>

void UciFrontEnd::run(std::istream& in) {
  std::string line;
  while (std::getline(in, line)) {
    if (!handleLine(line)) return;
  }
}

bool UciFrontEnd::handleLine(const std::string& line) { return line != "quit"; }
