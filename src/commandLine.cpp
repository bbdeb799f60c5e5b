#include "commandLine.h"

#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

#include "game.h"
#include "transcript.h"

namespace {

constexpr std::string_view frozenClockOption = "--frozen-clock";

// The value of `option` given as "OPTION VALUE" or "OPTION=VALUE": nothing when the argument at
// `i` is another option; an empty view, with `missing` set, when the value is missing.
std::optional<std::string_view> optionValue(std::span<const std::string_view> arguments, std::size_t& i,
                                            std::string_view option, bool& missing) {
  const std::string_view argument = arguments[i];
  if (argument == option) {
    missing = i + 1 == arguments.size();
    return missing ? std::string_view() : arguments[++i];
  }
  if (argument.starts_with(option) && argument.size() > option.size() && argument[option.size()] == '=') {
    return argument.substr(option.size() + 1);
  }
  return std::nullopt;
}

// What --version says after the version line: who holds the copyright, and the licence.
constexpr std::string_view licenceLines =
    "Copyright (c) 2026 the Tarnwick developers\n"
    "Free software under the MIT License, whose text comes with the program; no warranty.\n";

CommandLine refusal(std::string reason) {
  CommandLine refused;
  refused.action = CommandLine::Action::refuse;
  refused.refusal = std::move(reason);
  return refused;
}

}  // namespace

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
    if (const auto seconds = optionValue(arguments, i, frozenClockOption, missing)) {
      if (missing) return refusal("option '--frozen-clock' needs a number of seconds");
      // Whole seconds since the epoch, within the clock's range.
      line.frozenSeconds = wholeNumber(*seconds, 0, std::numeric_limits<std::int64_t>::max());
      if (!line.frozenSeconds) {
        return refusal("invalid number of seconds for '--frozen-clock': '" + std::string(*seconds) + "'");
      }
      continue;
    }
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
  for (const Fault& fault : line.faults) {
    if (needsProtocolTwo(fault.kind) && line.protocolVersion != 2) {
      return refusal("fault kind '" + std::string(faultKindName(fault.kind)) + "' needs '--protocol 2'");
    }
  }
  return line;
}

std::string usageText(const ProgramDescription& program) {
  std::string usage("Usage: ");
  usage.append(program.name)
      .append(" [--frozen-clock SECONDS] [--fault KIND[@PLY[+]][=VALUE]]...\n")
      .append(program.name.size() + 8, ' ')
      .append(program.kind == Protocol::xboard ? "[--think MS|clock] [--protocol 1|2] [--log FILE]\n       "
                                               : "[--think MS|clock] [--log FILE]\n       ")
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
          "  --help                  print this help and exit\n"
          "  --version               print the version and the licence and exit\n"
          "\n"
          "The manual: man ")
      .append(program.name)
      .append(" (section 6, games)\n");
  return text;
}

std::optional<int> prepareStart(const ProgramDescription& program, int argc, char* argv[], Game& game,
                                std::ostream& out, std::ostream& err, int* protocolVersion) {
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
    const std::int64_t seconds = *line.frozenSeconds;
    game.clock = [seconds] { return seconds; };
    game.microseconds = [] { return std::int64_t{0}; };
  }
  if (!line.faults.empty() || line.think) {
    activeFaults = new Faults(program.kind, std::move(line.faults), line.think.value_or(ThinkTime{}));
  }
  return std::nullopt;
}
