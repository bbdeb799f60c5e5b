// The faults for the browser's UCI program, which has none: its worker's download has a budget
// (100 KB gzipped) that the faults do not fit in. --fault and --think are refused as any bad
// option is; the native programs and the browser's xboard program have them (src/faults.cpp).
#include "faults.h"

Faults* activeFaults = nullptr;

namespace {
constexpr const char* refusal = "the browser's UCI program has no faults (the native programs and the browser's "
                                "xboard program have them)";
}  // namespace

std::optional<Fault> parseFault(std::string_view, Protocol, std::string& why) {
  why = refusal;
  return std::nullopt;
}

std::optional<ThinkTime> parseThink(std::string_view, std::string& why) {
  why = refusal;
  return std::nullopt;
}

// Never called: without faults there is no Faults object.
Faults::Faults(Protocol protocol_, std::vector<Fault>, ThinkTime) : protocol(protocol_) {}
void Faults::writeLines(std::string) {}
void Faults::readInput(std::istream&, const LineHandler&) {}
bool Faults::answerGo(Game&, const std::vector<std::string_view>&, bool, const std::string&, std::string&,
                      std::string&) {
  return true;
}
void Faults::finishHandshake(const std::string&) {}
bool Faults::answersReady() { return true; }
void Faults::quitting() {}
void Faults::newGame() {}
void Faults::releaseNow() {}
bool Faults::stillWanted(const Held&) const { return false; }
bool Faults::offerLine(const std::string&) { return true; }
std::int64_t Faults::millisecondsUntilDue() const { return -1; }
bool Faults::wake() { return true; }
