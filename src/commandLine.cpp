/*
 * Turns the program's arguments into settings, then applies them before play starts. prepareStart
 * drives it: parseCommandLine collects everything into one CommandLine value and changes nothing
 * outside it, and only after the whole list is accepted are the transcript, the game's clocks,
 * moveChoice and activeFaults set. The small readers above report a bad value through a text,
 * `why`, that ends up as the refusal printed with the usage. The usage and help texts are written
 * by hand, so a new option has to be added to them as well as to the parser.
 */
#include "commandLine.h"

#include <algorithm>
#include <cstdint>
#ifndef __EMSCRIPTEN__
#include <fstream>
#endif
#include <limits>
#include <ostream>
#include <vector>

#include "game.h"
#include "transcript.h"

namespace {

// Only the parser matches through this constant. The refusals and the help text spell the option
// out, so renaming it means changing those too.
constexpr std::string_view frozenClockOption = "--frozen-clock";

// The value of `option` given as "OPTION VALUE" or "OPTION=VALUE": nothing when the argument at
// `i` is another option; an empty view, with `missing` set, when the value is missing.
std::optional<std::string_view> optionValue(std::span<const std::string_view> arguments, std::size_t& i,
                                            std::string_view option, bool& missing) {
  const std::string_view argument = arguments[i];
  if (argument == option) {
    // The option stands last, so no value can follow. The result is still engaged, though empty,
    // which makes the caller enter this option's branch and report the missing value there.
    missing = i + 1 == arguments.size();
    // Stepping `i` here consumes the value, and the caller's loop then steps on to the next
    // argument. The value is taken whatever it looks like: "--seed --random" reads "--random" as
    // the seed, which is then refused.
    return missing ? std::string_view() : arguments[++i];
  }
  // The character right after the name must be '=', or a longer option would match a shorter one:
  // "--lines=a.txt" starts with "--line", but has 's' at index 6. "--line=" does match and gives
  // an empty value without setting `missing`.
  if (argument.starts_with(option) && argument.size() > option.size() && argument[option.size()] == '=') {
    return argument.substr(option.size() + 1);
  }
  return std::nullopt;
}

// What --version says after the version line: who holds the copyright, and the licence.
constexpr std::string_view licenceLines =
    "Copyright (c) 2026 the Tarnwick developers\n"
    "Free software under the MIT License, whose text comes with the program; no warranty.\n";

// A seed: decimal digits only, from 0 to 2^64 - 1.
std::optional<std::uint64_t> seedNumber(std::string_view text) {
  // 2^64 - 1 has 20 digits, so a longer text is refused unread, even one that is long only through
  // leading zeros.
  if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (const char digit : text) {
    const auto next = static_cast<std::uint64_t>(digit - '0');
    // Tests before multiplying, because unsigned arithmetic would wrap silently. With value
    // 1844674407370955161, a next digit of 5 gives the bound 1844674407370955161 and passes; a 6
    // lowers the bound to 1844674407370955160 and is refused.
    if (value > (std::numeric_limits<std::uint64_t>::max() - next) / 10) return std::nullopt;
    value = value * 10 + next;
  }
  return value;
}

// Reads one scripted line into `lines`; false, with `why` the refusal, when it does not hold.
// `where` says where a line of a file stands (" (row 3 of 'lines.txt')").
bool addLine(std::string_view text, Protocol protocol, const std::string& where, std::vector<ScriptedLine>& lines,
             std::string& why) {
  std::string fault;
  auto line = readScriptedLine(text, protocol, fault);
  if (!line) {
    why = "invalid line '" + std::string(text) + "'" + where + ": " + fault;
    return false;
  }
  lines.push_back(std::move(*line));
  return true;
}

// Reads the rows of a lines file, one line a row; '#' starts a comment, blank rows are skipped.
bool addLinesFile(const std::string& path, Protocol protocol, std::vector<ScriptedLine>& lines, std::string& why) {
#ifdef __EMSCRIPTEN__
  // A page has no files to read, and the file streams would add a tenth to what it downloads.
  (void)protocol;
  (void)lines;
  why = "cannot read the lines file '" + path + "': the browser build reads no files";
  return false;
#else
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    why = "cannot read the lines file '" + path + "'";
    return false;
  }
  std::string row;
  // The number rises for skipped rows too, so a refusal names the row as an editor counts it.
  for (int number = 1; std::getline(file, row); ++number) {
    // Without a '#', find gives npos and min turns that into the row's size, so nothing is erased;
    // erase(npos) would throw.
    row.erase(std::min(row.find('#'), row.size()));
    if (row.find_first_not_of(" \t\r") == std::string::npos) continue;
    while (!row.empty() && (row.back() == '\r' || row.back() == ' ' || row.back() == '\t')) row.pop_back();
    // The blank test above guarantees a character to stop at, so the position found is never npos.
    row.erase(0, row.find_first_not_of(" \t"));
    // The first bad row ends the reading. Rows already added stay in `lines`, but the refusal that
    // follows discards them with the rest of the settings.
    if (!addLine(row, protocol, " (row " + std::to_string(number) + " of '" + path + "')", lines, why)) return false;
  }
  // getline stops the loop in the same way at the end of the file and on a read error; bad() tells
  // the second apart, so that a partly read file is not accepted.
  if (file.bad()) {
    why = "cannot read the lines file '" + path + "'";
    return false;
  }
  return true;
#endif
}

// Reads the move choice's option at `i` (--random, --seed, --line, --lines) into `line`; false
// when the argument is another. `why` says why a value was refused.
bool readChoiceOption(std::span<const std::string_view> arguments, std::size_t& i, Protocol protocol, CommandLine& line,
                      std::string& why) {
  const std::string_view argument = arguments[i];
  bool missing = false;
  // "--random=" too: the web workers write every option of their URL with an "=".
  if (argument == "--random" || argument == "--random=") {
    line.random = true;
  } else if (argument.starts_with("--random=")) {
    why = "option '--random' takes no value";
  } else if (const auto seed = optionValue(arguments, i, "--seed", missing)) {
    // With the value missing this parses an empty view and yields nothing, so `missing` has to be
    // tested before the seed to pick the right message.
    line.seed = seedNumber(*seed);
    line.random = true;
    if (missing) {
      why = "option '--seed' needs a number from 0 to 18446744073709551615";
    } else if (!line.seed) {
      why.append("invalid seed for '--seed': '")
          .append(*seed)
          .append("' (a whole number from 0 to 18446744073709551615)");
    }
  } else if (const auto moves = optionValue(arguments, i, "--line", missing)) {
    if (missing) {
      why = "option '--line' needs a line of moves";
    } else {
      // The result can be ignored here, as for the file below: a failure fills `why`, and that is
      // what the caller checks.
      addLine(*moves, protocol, "", line.lines, why);
    }
  } else if (const auto path = optionValue(arguments, i, "--lines", missing)) {
    if (missing) {
      why = "option '--lines' needs a file of lines";
    } else {
      addLinesFile(std::string(*path), protocol, line.lines, why);
    }
  } else {
    return false;
  }
  // True means the option was recognised, not that its value was accepted; a refused value shows
  // only in a non-empty `why`.
  return true;
}

// Starts from a fresh CommandLine, so options read before the fault are dropped.
CommandLine refusal(std::string reason) {
  CommandLine refused;
  refused.action = CommandLine::Action::refuse;
  refused.refusal = std::move(reason);
  return refused;
}

}  // namespace

// Reads from left to right, and the first --help, --version or fault decides: "--help --bogus"
// shows the help, "--bogus --help" is refused. Repeated --fault, --line and --lines add up, while
// for --think, --log, --seed, --frozen-clock and --protocol the last one given wins.
CommandLine parseCommandLine(std::span<const std::string_view> arguments, Protocol protocol) {
  CommandLine line;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "--help") {
      line.action = CommandLine::Action::showHelp;
      return line;
    }
    if (argument == "--version") {
      line.action = CommandLine::Action::showVersion;
      return line;
    }
    bool missing = false;
    // Must be empty for each argument, since any text in it after readChoiceOption counts as a
    // refusal.
    std::string why;
    if (const auto fault = optionValue(arguments, i, "--fault", missing)) {
      const auto read = missing ? std::nullopt : parseFault(*fault, protocol, why);
      if (!read) return refusal(missing ? "option '--fault' needs a fault: KIND[@PLY[+]][=VALUE]" : why);
      line.faults.push_back(*read);
      continue;
    }
    if (const auto think = optionValue(arguments, i, "--think", missing)) {
      line.think = missing ? std::nullopt : parseThink(*think, why);
      if (!line.think) return refusal(missing ? "option '--think' needs a number of milliseconds or clock" : why);
      continue;
    }
    if (const auto file = optionValue(arguments, i, "--log", missing)) {
      // A name that starts with '-' is another option where the file name was forgotten.
      if (missing || file->empty() || file->starts_with('-')) return refusal("option '--log' needs a file name");
      line.logFile = *file;
      continue;
    }
    if (readChoiceOption(arguments, i, protocol, line, why)) {
      if (!why.empty()) return refusal(why);
      continue;
    }
    if (const auto seconds = optionValue(arguments, i, frozenClockOption, missing)) {
      if (missing) return refusal("option '--frozen-clock' needs a number of seconds");
      // Whole seconds since the epoch, within the clock's range.
      line.frozenSeconds = wholeNumber(*seconds, 0, std::numeric_limits<std::int64_t>::max());
      if (!line.frozenSeconds) {
        return refusal("invalid number of seconds for '--frozen-clock': '" + std::string(*seconds) + "'");
      }
      continue;
    }
    // For another protocol the option is not looked for at all and falls through to "unknown
    // option", in step with the usage and help texts, which list it for xboard alone.
    if (protocol == Protocol::xboard) {
      if (const auto version = optionValue(arguments, i, "--protocol", missing)) {
        if (missing) return refusal("option '--protocol' needs a version: 1 or 2");
        if (*version != "1" && *version != "2") {
          return refusal("invalid version for '--protocol': '" + std::string(*version) + "' (1 or 2)");
        }
        line.protocolVersion = *version == "2" ? 2 : 1;
        continue;
      }
    }
    return refusal(argument.starts_with("-") ? "unknown option '" + std::string(argument) + "'"
                                             : "unexpected argument '" + std::string(argument) + "'");
  }
  // Checked after the loop so that the order does not matter: a fault may come before the
  // "--protocol 2" it depends on.
  for (const Fault& fault : line.faults) {
    if (needsProtocolTwo(fault.kind) && line.protocolVersion != 2) {
      return refusal("fault kind '" + std::string(faultKindName(fault.kind)) + "' needs '--protocol 2'");
    }
  }
  return line;
}

// Continuation lines are indented by the length of "Usage: " (7), the name and one space, hence
// size + 8: a name of 8 letters gives 16 spaces. The last line's 7 spaces put the name under the
// first one.
std::string usageText(const ProgramDescription& program) {
  std::string usage("Usage: ");
  usage.append(program.name)
      .append(" [--frozen-clock SECONDS] [--fault KIND[@PLY[+]][=VALUE]]...\n")
      .append(program.name.size() + 8, ' ')
      .append(program.kind == Protocol::xboard ? "[--think MS|clock] [--protocol 1|2] [--log FILE]\n"
                                               : "[--think MS|clock] [--log FILE]\n")
      .append(program.name.size() + 8, ' ')
      .append("[--random] [--seed N] [--line MOVES]... [--lines FILE]...\n       ")
      .append(program.name)
      .append(" --help | --version\n");
  return usage;
}

std::string helpText(const ProgramDescription& program) {
  std::string text = usageText(program);
  text.append("\n")
      .append(versionLine)
      .append(
          ", a chess engine that answers at once with one of its legal moves,\n"
          "picked by the clock's seconds.\n"
          "Protocol: ")
      .append(program.protocol)
      .append(
          ", on standard input and output,\n"
          "for a chess GUI that starts it through a pipe or for a person at a terminal.\n"
          "Without options it starts at once and waits for commands.\n"
          "\n"
          "Options:\n"
          "  --frozen-clock SECONDS  read the clock as SECONDS (whole seconds since 1970) for the\n"
          "                          whole run, so that the moves depend on the position alone\n"
          "                          and a game replays identically\n")
      .append(
          "  --fault KIND[@PLY[+]][=VALUE], --think MS|clock\n"
          "                          misbehave on purpose, or take time to answer, for testing\n"
          "                          chess software (the manual has the kinds)\n")
      .append(program.kind == Protocol::xboard
                  ? "  --protocol 1|2          the xboard protocol's version: 1, the default, or 2 (with\n"
                    "                          feature, ping, setboard, usermove, analyze, thinking output)\n"
                  : "")
      .append("  --log FILE              write every line read and written to FILE, with its time\n")
      .append(
          "  --random, --seed N      choose among the legal moves at random (N: the generator's\n"
          "                          seed, 0 to 18446744073709551615, for a game that replays)\n"
          "  --line MOVES, --lines FILE\n"
          "                          play a scripted line (\"e2e4 e7e5\", SAN, or \"fen FEN moves\n"
          "                          ...\") while the game follows it; FILE has one a row\n")
      .append(
          "  --help                  print this help and exit\n"
          "  --version               print the version and the licence and exit\n"
          "\n"
          "The manual: man ")
      .append(program.name)
      .append(" (section 6, games)\n");
  return text;
}

// Returns 0 after printing help or version, 2 after a refusal, and nothing when the start may go
// on. The game and the shared settings are touched only in that last case.
std::optional<int> prepareStart(const ProgramDescription& program, int argc, char* argv[], Game& game,
                                std::ostream& out, std::ostream& err, int* protocolVersion) {
  // Skips the program's name; with argc 0 both ends coincide and the list is empty. The views
  // point into argv, so no text is copied.
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  CommandLine line = parseCommandLine(arguments, program.kind);
  switch (line.action) {
    case CommandLine::Action::showHelp:
      out << helpText(program) << std::flush;
      return 0;
    case CommandLine::Action::showVersion:
      out << versionLine << '\n' << licenceLines << std::flush;
      return 0;
    case CommandLine::Action::refuse:
      break;
    case CommandLine::Action::startEngine:
      // The log starts only once the whole command line has been accepted. On failure the reason
      // goes into line.refusal and the action changes, so the block below reports it like any
      // other refusal.
      if (!line.logFile.empty() && !startTranscript(line.logFile, line.refusal))
        line.action = CommandLine::Action::refuse;
      break;
  }
  if (line.action == CommandLine::Action::refuse) {
    err << program.name << ": " << line.refusal << '\n' << usageText(program) << std::flush;
    return 2;
  }
  if (protocolVersion != nullptr) *protocolVersion = line.protocolVersion;
  if (line.frozenSeconds) {
    // Copied into a local so that the lambda holds the number itself; `line` is gone when this
    // function returns, while the game keeps the clock.
    const std::int64_t seconds = *line.frozenSeconds;
    game.clock = [seconds] { return seconds; };
    game.microseconds = [] { return std::int64_t{0}; };
  }
  // Tests whether a seed was given, not its value, so seed 0 counts. It comes before `random`,
  // which --seed also sets; the other way round, the given seed would be replaced by a fresh one.
  if (line.seed) {
    moveChoice.useGenerator(*line.seed, false);
  } else if (line.random) {
    moveChoice.useGenerator(MoveChoice::freshSeed(), true);
  }
  moveChoice.lines = std::move(line.lines);
  // Either option alone is enough: --think without faults passes an empty list, and faults without
  // --think get a default ThinkTime. With neither, activeFaults is left as it was.
  if (!line.faults.empty() || line.think) {
    activeFaults = new Faults(program.kind, std::move(line.faults), line.think.value_or(ThinkTime{}));
  }
  return std::nullopt;
}
