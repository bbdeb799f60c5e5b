// The UCI front end: the same game behind the Universal Chess Interface.
#pragma once

#include <iosfwd>
#include <string>

#include "game.h"

class UciFrontEnd {
 public:
  // Reads commands from `in` until "quit" or the end of input; replies go to standard output.
  void run(std::istream& in);
  // Handles one command line; false after "quit".
  bool handleLine(const std::string& line);

  Game game;
};
