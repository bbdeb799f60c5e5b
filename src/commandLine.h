// The command line of both programs: --help, --version and the frozen clock, read before the
// engine starts.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "faults.h"
#include "moveChoice.h"

class Game;

inline constexpr std::string_view versionLine = "Tarnwick 0.4.0";

// What one program says about itself in its usage and help texts.
struct ProgramDescription {
  std::string_view name;      // the command, also the manual page's name: "tarnwick"
  std::string_view protocol;  // the protocol it speaks, as a phrase for the help text
  Protocol kind;              // which faults it has
};

inline constexpr ProgramDescription xboardProgram{"tarnwick", "the xboard/WinBoard engine protocol (version 1)",
                                                  Protocol::xboard};
inline constexpr ProgramDescription uciProgram{"tarnwick-uci", "the Universal Chess Interface (UCI)", Protocol::uci};

// What the arguments ask for, in the order the program reads them.
struct CommandLine {
  enum class Action { startEngine, showHelp, showVersion, refuse };
  Action action = Action::startEngine;
  std::optional<std::int64_t> frozenSeconds;  // --frozen-clock: the clock's one reading
  std::string refusal;                        // with refuse: what was wrong, as one line
  std::vector<Fault> faults;                  // --fault, in the order given
  std::optional<ThinkTime> think;             // --think, the last one given
  int protocolVersion = 1;                    // --protocol: the xboard protocol's version, 1 or 2
  std::string logFile;                        // --log, the last one given; empty for none
  bool random = false;                        // --random, or --seed
  std::optional<std::uint64_t> seed;          // --seed, the last one given
  std::vector<ScriptedLine> lines;            // --line and the rows of --lines, in the order given
};

// Reads the arguments after the program's name, for a program of `protocol`. --help and
// --version end the reading where they stand; the first argument that is no option, or an
// option with a bad value, is refused, and so is a fault kind of protocol 2 without
// --protocol 2. Only the xboard program has --protocol.
[[nodiscard]] CommandLine parseCommandLine(std::span<const std::string_view> arguments,
                                           Protocol protocol = Protocol::xboard);

[[nodiscard]] std::string usageText(const ProgramDescription& program);
[[nodiscard]] std::string helpText(const ProgramDescription& program);

// Does what the command line asks before the engine starts: prints the help or the version to
// `out`, or a refusal and the usage to `err`, or freezes the game's clock, sets the faults and
// starts the transcript (a log file that cannot be opened is refused as a bad option is), and,
// for the xboard program, sets the protocol's version in `protocolVersion`. Returns the exit
// status when the program must end now, nothing when the engine is to start.
[[nodiscard]] std::optional<int> prepareStart(const ProgramDescription& program, int argc, char* argv[], Game& game,
                                              std::ostream& out, std::ostream& err, int* protocolVersion = nullptr);
