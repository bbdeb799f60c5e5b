#include "faults.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <mutex>
#include <thread>
#include <utility>

#include "board.h"
#include "game.h"
#include "lineReader.h"
#include "piece.h"
#include "transcript.h"

Faults* activeFaults = nullptr;

namespace {

struct KindName {
  std::string_view name;
  enum class Value : std::uint8_t { none, milliseconds, status, count, bytes } value;
  char only;  // the one protocol that has it: 'x' (xboard), 'u' (UCI), '2' (xboard's protocol 2), or 0 for both
};

using V = KindName::Value;
// In the order of FaultKind.
constexpr KindName kindNames[] = {
    {"illegal", V::none, 0},     {"malformed", V::none, 0},    {"silent", V::none, 0},
    {"mute", V::none, 0},        {"late", V::milliseconds, 0}, {"crash", V::none, 0},
    {"exit", V::status, 0},      {"noise", V::none, 0},        {"flood", V::count, 0},
    {"longline", V::bytes, 0},   {"badpv", V::none, 'u'},      {"badponder", V::none, 'u'},
    {"spaces", V::none, 'u'},    {"crlf", V::none, 0},         {"slowstart", V::milliseconds, 0},
    {"nouciok", V::none, 'u'},   {"noreadyok", V::none, 'u'},  {"slowquit", V::milliseconds, 0},
    {"noquit", V::none, 0},      {"claim", V::none, 'x'},      {"resign", V::none, 'x'},
    {"offerdraw", V::none, 'x'}, {"refuse", V::none, 'x'},     {"nopong", V::none, '2'},
};

// The refusal texts below spell these limits out as literals, so a changed limit needs its text
// changed too.
constexpr std::int64_t maxMilliseconds = 86'400'000;  // a day
constexpr std::int64_t maxLines = 1'000'000;
constexpr std::int64_t minLineBytes = 32;
constexpr std::int64_t maxLineBytes = 16'777'216;
constexpr int maxPly = 100'000;
// What the engine keeps back of its remaining time.
constexpr std::int64_t clockMargin = 50;

constexpr std::string_view noiseLine = "Tarnwick noise: this line belongs to no protocol";

// What each kind of value takes: its range, and how a refusal says it.
struct ValueRule {
  // Both ends of the range are included.
  std::int64_t low;
  std::int64_t high;
  const char* wanted;
};
// Indexed by KindName::Value; the first row is a placeholder for `none`, for which parseFault
// reads neither range nor text.
constexpr ValueRule valueRules[] = {
    {0, 0, ""},
    {0, maxMilliseconds, "=MS, milliseconds from 0 to 86400000"},
    {0, 255, "=CODE, an exit status from 0 to 255"},
    {1, maxLines, "=N, lines from 1 to 1000000"},
    {minLineBytes, maxLineBytes, "=BYTES, bytes from 32 to 16777216"},
};

// Seconds written as decimals ("2", "0.5") in whole milliseconds, or nothing.
std::optional<std::int64_t> decimalMilliseconds(std::string_view text) {
  // Without a point, find gives npos and substr takes the whole text. The part before the point
  // must have a digit, so ".5" is refused while "2." is read as 2000.
  const std::size_t point = text.find('.');
  const auto whole = wholeNumber(text.substr(0, point), 0, maxMilliseconds / 1000);
  if (!whole) return std::nullopt;
  std::int64_t milliseconds = *whole * 1000;
  if (point == std::string_view::npos) return milliseconds;
  // The weight of the next decimal: "0.5" gives 5 * 100 = 500 and "2.125" gives 2000 + 100 + 20 +
  // 5. From the fourth decimal on the weight is 0, so further digits add nothing but must still be
  // digits.
  std::int64_t scale = 100;
  for (const char digit : text.substr(point + 1)) {
    if (digit < '0' || digit > '9') return std::nullopt;
    milliseconds += (digit - '0') * scale;
    scale /= 10;
  }
  return milliseconds;
}

// A number of milliseconds from a token, or nothing; GUIs send negative times when a clock ran out.
std::optional<std::int64_t> signedNumber(std::string_view text) {
  // from_chars takes a minus sign but no plus and no leading space, and reports overflow as an
  // error. The end check refuses trailing characters, such as in "12x".
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return number;
}

// Splits at runs of spaces and tabs, giving no empty words. The views point into `line`, which
// must outlive them.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> found;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    const std::size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
    if (at > start) found.push_back(line.substr(start, at - start));
  }
  return found;
}

// Makes the lines of the chosen move (multipv 1, or the only line) say `pv` as their line.
void nameChosenLine(std::string& info, const std::string& pv) {
  std::string named;
  for (std::size_t start = 0; start <= info.size();) {
    const std::size_t end = std::min(info.find('\n', start), info.size());
    const std::string_view line = std::string_view(info).substr(start, end - start);
    const std::size_t at = line.find(" pv ");
    if (at != std::string_view::npos &&
        (line.find(" multipv ") == std::string_view::npos || line.find(" multipv 1 ") != std::string_view::npos)) {
      named.append(line.substr(0, at + 4)).append(pv);
    } else {
      named.append(line);
    }
    if (end < info.size()) named.push_back('\n');
    start = end + 1;
  }
  info = std::move(named);
}

// Calls `visit(at, width, said)` for the time of each UCI info line of `lines` that says one
// ("time T"; an "info string" line says what it quotes): its digits at `at`, `width` of them,
// saying `said`. Stops when `visit` returns false.
template <class Visit>
void forEachInfoTime(std::string_view lines, Visit&& visit) {
  for (std::size_t start = 0; start < lines.size();) {
    const std::size_t end = std::min(lines.find('\n', start), lines.size());
    const std::string_view line = lines.substr(start, end - start);
    const std::size_t field =
        line.starts_with("info ") && !line.starts_with("info string") ? line.find(" time ") : std::string_view::npos;
    if (field != std::string_view::npos) {
      const std::size_t at = start + field + 6;
      const std::size_t width = std::min(lines.find_first_of(" \n", at), lines.size()) - at;
      std::int64_t said = 0;
      if (std::from_chars(lines.data() + at, lines.data() + at + width, said).ec == std::errc{} &&
          !visit(at, width, said)) {
        return;
      }
    }
    start = end + 1;
  }
}

// The milliseconds that the first info line of `lines` with a time says; 0 when none says one.
std::int64_t infoTime(std::string_view lines) {
  std::int64_t first = 0;
  forEachInfoTime(lines, [&](std::size_t, std::size_t, std::int64_t said) {
    first = said;
    return false;
  });
  return first;
}

// Native programs sleep; the browser's cannot, and leaves the wait to its worker.
void sleepFor(std::int64_t milliseconds) {
#ifndef __EMSCRIPTEN__
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
#else
  (void)milliseconds;
#endif
}

}  // namespace

std::optional<std::int64_t> wholeNumber(std::string_view text, std::int64_t low, std::int64_t high) {
  // from_chars alone would accept "-5"; asking for a leading digit keeps the sign out even where
  // `low` would allow the value. Leading zeros pass, so "007" is 7.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc{} || end != text.data() + text.size() || number < low || number > high) return std::nullopt;
  return number;
}

bool needsProtocolTwo(FaultKind kind) { return kindNames[static_cast<int>(kind)].only == '2'; }

std::string_view faultKindName(FaultKind kind) { return kindNames[static_cast<int>(kind)].name; }

std::optional<Fault> parseFault(std::string_view text, Protocol protocol, std::string& why) {
  const std::string_view name = text.substr(0, text.find_first_of("@="));
  const KindName* known = nullptr;
  for (const KindName& kind : kindNames) {
    if (kind.name == name) known = &kind;
  }
  if (known == nullptr) {
    why.assign("unknown fault kind '").append(name).push_back('\'');
    return std::nullopt;
  }
  why.assign("fault kind '").append(name).append("' ");
  // A kind of protocol 2 is the xboard program's; the command line checks the version.
  const char only = known->only == '2' ? 'x' : known->only;
  if (only != 0 && only != (protocol == Protocol::uci ? 'u' : 'x')) {
    why.append("is for the ").append(protocol == Protocol::uci ? "xboard" : "UCI").append(" program only");
    return std::nullopt;
  }
  Fault fault;
  fault.kind = static_cast<FaultKind>(known - kindNames);
  std::string_view rest = text.substr(name.size());
  if (rest.starts_with('@')) {
    std::string_view plyText = rest.substr(1, rest.find('=') - 1);
    rest.remove_prefix(plyText.size() + 1);
    fault.everyReply = plyText.ends_with('+');
    if (fault.everyReply) plyText.remove_suffix(1);
    const auto ply = wholeNumber(plyText, 0, maxPly);
    if (!ply) {
      why.assign("invalid ply in fault '")
          .append(text)
          .append("': half-moves from 0 to 100000, then + for every reply");
      return std::nullopt;
    }
    fault.ply = static_cast<int>(*ply);
  }
  const ValueRule& rule = valueRules[static_cast<int>(known->value)];
  if (known->value == V::none) {
    if (rest.empty()) return fault;
    why.append("takes no value");
  } else if (const auto value =
                 rest.starts_with('=') ? wholeNumber(rest.substr(1), rule.low, rule.high) : std::nullopt) {
    fault.value = *value;
    return fault;
  } else {
    why.append("needs ").append(rule.wanted);
  }
  why.append(": '").append(text).push_back('\'');
  return std::nullopt;
}

std::optional<ThinkTime> parseThink(std::string_view text, std::string& why) {
  ThinkTime think;
  if (text == "clock") {
    think.mode = ThinkTime::Mode::clock;
    return think;
  }
  const auto milliseconds = wholeNumber(text, 0, maxMilliseconds);
  if (!milliseconds) {
    why.assign("invalid thinking time for '--think': '")
        .append(text)
        .append("' (milliseconds from 0 to 86400000, or clock)");
    return std::nullopt;
  }
  // "0" also selects fixed mode, which differs from not giving the option: the constructor then
  // sets `timed`.
  think.mode = ThinkTime::Mode::fixed;
  think.milliseconds = *milliseconds;
  return think;
}

std::int64_t allottedMilliseconds(std::int64_t remaining, std::int64_t increment, int movesToGo,
                                  std::int64_t moveTime) {
  // A negative moveTime means that none was given; zero is a real request for an immediate reply.
  if (moveTime >= 0) return moveTime;
  if (remaining <= 0) return 0;
  // With 60000 ms left, an increment of 1000 and no move count, this is 60000 / 40 + 500 = 2000.
  const std::int64_t share = remaining / (movesToGo > 0 ? movesToGo : 40) + std::max<std::int64_t>(increment, 0) / 2;
  // The margin caps the share: with 1000 ms left and one move to go the result is 950, and with 30
  // left it is 0. The inner max keeps the upper bound from falling below the lower one, which
  // std::clamp requires.
  return std::clamp<std::int64_t>(share, 0, std::max<std::int64_t>(remaining - clockMargin, 0));
}

std::string illegalMoveIn(const Game& game) {
  // The king two ranks up or down the board: a king never moves so, castling included.
  const Piece* king = game.getKing(game.getTurn());
  const int x = king != nullptr ? king->getX() : 0;
  const int y = king != nullptr ? king->getY() : 0;
  if (!Piece::onBoard(x, y)) return "e1e3";
  // From the third rank up the king goes down, otherwise up, so the target stays on the board: a
  // king on e8 has y = 7 and gives "e8e6", one on e1 gives "e1e3".
  const int to = y >= 2 ? y - 2 : y + 2;
  return {static_cast<char>('a' + x), static_cast<char>('1' + y), static_cast<char>('a' + x),
          static_cast<char>('1' + to)};
}

void addToInfoTimes(std::string& lines, std::int64_t milliseconds) {
  if (milliseconds <= 0) return;
  std::string stamped;
  std::size_t copied = 0;
  forEachInfoTime(lines, [&](std::size_t at, std::size_t width, std::int64_t said) {
    stamped.append(lines, copied, at - copied).append(std::to_string(said + milliseconds));
    copied = at + width;
    return true;
  });
  stamped.append(lines, copied);
  lines = std::move(stamped);
}

Faults::Faults(Protocol protocol_, std::vector<Fault> faults_, ThinkTime think_)
    : protocol(protocol_), faults(std::move(faults_)), think(think_) {
  // Covers the cases in which hold can be called: a thinking time, late and slowstart. A new fault
  // that holds a reply must be added here, or readInput would take its plain loop and block on
  // input past the due time.
  timed = think.mode != ThinkTime::Mode::none || has(FaultKind::late) || has(FaultKind::slowstart);
}

bool Faults::has(FaultKind kind) const {
  // Asks whether the kind was given at all, whatever its ply, and marks nothing as fired.
  return std::any_of(faults.begin(), faults.end(), [kind](const Fault& f) { return f.kind == kind; });
}

int Faults::ply() const { return std::max(0, plyNow(plyContext)); }

namespace {
// A fault firing, as the transcript notes it: "fault late@10=3000 fires at ply 12".
void noteFiring(const Fault& fault, int atPly) {
  const KindName& kind = kindNames[static_cast<int>(fault.kind)];
  std::string text("fault ");
  text.append(kind.name).append("@").append(std::to_string(fault.ply)).append(fault.everyReply ? "+" : "");
  if (kind.value != V::none) text.append("=").append(std::to_string(fault.value));
  activeTranscript->note(text.append(" fires at ply ").append(std::to_string(atPly)));
}
}  // namespace

// Out of line: the replies ask it for kind after kind, and one copy is all the web build needs.
[[gnu::noinline]] Fault* Faults::firing(FaultKind kind, int atPly) {
  for (Fault& fault : faults) {
    if (fault.kind != kind || atPly < fault.ply) continue;
    if (!fault.everyReply) {
      if (fault.firedThisGame) continue;
      fault.firedThisGame = true;
    }
    if (activeTranscript != nullptr) noteFiring(fault, atPly);
    return &fault;
  }
  return nullptr;
}

void Faults::newGame() {
  lastReplyPly = -1;
  ++gamesStarted;
  for (Fault& fault : faults) fault.firedThisGame = false;
  // A move held for the last game's position is withdrawn, the pongs waiting for it written (a
  // UCI reply answers its "go" and still comes).
  dropWithdrawnMove();
}

void Faults::noteReply(int atPly) {
  // Going back from ply 9 to ply 3 arms the once-a-game faults again. An equal ply does not, so a
  // second reply to the same position gets no second firing. plyBase and gamesStarted stay as they
  // are.
  if (atPly < lastReplyPly) {
    for (Fault& fault : faults) fault.firedThisGame = false;
  }
  lastReplyPly = atPly;
}

void Faults::writeLines(std::string text) {
  if (!muted || !crlf || (protocol == Protocol::uci && !spaces)) {
    // The line faults take effect from the first line written at their ply on; a reply's lines
    // count at the ply of the position they answer.
    const int atPly = replyPly >= 0 ? replyPly : ply();
    muted = muted || firing(FaultKind::mute, atPly) != nullptr;
    crlf = crlf || firing(FaultKind::crlf, atPly) != nullptr;
    spaces = spaces || firing(FaultKind::spaces, atPly) != nullptr;
  }
  if (muted) return;
  if (!crlf && !spaces) {
    text += '\n';
    writeOutput(text);
    return;
  }
  std::string shaped;
  auto endLine = [&] {
    if (spaces && !shaped.empty() && shaped.back() != '\n') shaped += ' ';
    if (crlf) shaped += '\r';
    shaped += '\n';
  };
  for (const char c : text) {
    if (c == '\n') {
      endLine();
    } else if (c == ' ' && spaces) {
      shaped += "  ";
    } else {
      shaped += c;
    }
  }
  endLine();
  writeOutput(shaped);
}

Faults::Held& Faults::hold(std::int64_t milliseconds) {
  releaseNow();  // one reply at a time: a new one ends the wait for the last
  // Clears what the last reply left, such as `blocksInput` or `game`, so the caller sets just the
  // fields it needs. The returned reference is to this one slot and holds its reply only until the
  // next call.
  held = Held{};
  held.due = Clock::now() + std::chrono::milliseconds(milliseconds);
  holding = true;
  return held;
}

void Faults::releaseNow() {
  if (!holding) return;
  holding = false;
  const Held reply = std::move(held);
  if (stillWanted(reply)) deliver(reply);
  if (!reply.after.empty()) writeLines(reply.after);
}

void Faults::answerPing(const std::string& pong) {
  pongRefused = pongRefused || firing(FaultKind::nopong, ply()) != nullptr;
  if (pongRefused) return;
  dropWithdrawnMove();
  if (holding && held.game != nullptr) {
    held.after.append(held.after.empty() ? "" : "\n").append(pong);
  } else {
    writeLines(pong);
  }
}

void Faults::dropWithdrawnMove() {
  if (holding && held.game != nullptr && !stillWanted(held)) releaseNow();
}

void Faults::stopThinking() {
  if (!holding || held.blocksInput) return;
  held.due = std::min(held.due, Clock::now() + std::chrono::milliseconds(held.late));
  fireWhenDue();
}

bool Faults::holdingMove() {
  dropWithdrawnMove();
  return holding && !held.blocksInput;
}

// Replies with no game, which are those of answerGo and finishHandshake, stay wanted until they
// are written.
bool Faults::stillWanted(const Held& reply) const {
  // A held move is played only for the position it was chosen in, while the engine still plays
  // it (an edit begins a new game).
  return reply.game == nullptr || (reply.game->moveTree->actual == reply.node && gamesStarted == reply.games &&
                                   reply.game->playAs == reply.game->getTurn());
}

void Faults::deliver(const Held& reply) {
  replyPly = reply.ply;
  // The milliseconds held, by the game's clock: none when the clock is frozen, so that a frozen
  // run writes the same bytes every time.
  const std::int64_t heldFor =
      reply.timer != nullptr ? std::max<std::int64_t>((reply.timer->microseconds() - reply.askedAt + 999) / 1000, 0)
                             : 0;
  std::string text = linesBefore(reply.before, reply.pv, reply.saidMilliseconds + heldFor);
  std::string rest = reply.text;
  if (protocol == Protocol::uci) addToInfoTimes(rest, heldFor);
  if (!text.empty() && !rest.empty()) text += '\n';
  text += rest;
  if (!text.empty()) writeLines(text);
  if (!reply.move.empty()) playMove(reply.move);
  if (reply.stopsPlaying) reply.game->playAs = -1;
  replyPly = -1;
}

bool Faults::fireWhenDue() {
  if (!holding || Clock::now() < held.due) return false;
  releaseNow();
  return true;
}

std::int64_t Faults::millisecondsUntilDue() const {
  if (!holding) return -1;
  // Rounded up: a timer set for it finds the reply due.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(held.due - Clock::now()).count();
  // An overdue reply gives 0, since -1 already says that nothing is held.
  return std::max<std::int64_t>(left, 0);
}

bool Faults::offerLine(const std::string& line) {
  if (holding && held.blocksInput) {
    // The line is kept for wake to handle; the true returned for it says only that the program
    // goes on.
    queued.push_back(line);
    return true;
  }
  return handler(line);
}

bool Faults::wake() {
  fireWhenDue();
  // Tested again after each line, because a handled line may itself start a blocking hold; the
  // rest then stays queued in order.
  while (!queued.empty() && !(holding && held.blocksInput)) {
    // Taken out of the queue before it is handled, as the handler may lead to further lines being
    // queued.
    const std::string line = std::move(queued.front());
    queued.erase(queued.begin());
    if (!handler(line)) return false;
  }
  return true;
}

namespace {
#ifndef __EMSCRIPTEN__
// Lines read by a thread of their own, so that the program can wait for a held reply's time and
// still answer what arrives meanwhile. The thread reads the next line only while the queue
// holds less than `readAhead` bytes (each line counted with its end), so that memory does not
// grow with what the input sends ahead; a longer line is still handed over whole.
struct InputQueue {
  static constexpr std::size_t readAhead = 1 << 16;
  std::mutex mutex;
  std::condition_variable arrived;
  std::condition_variable taken;
  std::deque<std::string> lines;
  std::size_t bytes = 0;  // of the lines queued, each with its line end
  bool ended = false;
};
#endif

// The input's lines as each protocol ends them: a UCI line at a line feed or a carriage return,
// which ends it at once (LineReader); an xboard line at a line feed alone, a carriage return
// kept in it.
class InputLines {
 public:
  InputLines(std::istream& in_, Protocol protocol) : in(in_) {
    if (protocol == Protocol::uci) reader.emplace(in_);
  }
  // The next line; false at the end of the input.
  bool next(std::string& line) { return reader ? reader->next(line) : static_cast<bool>(std::getline(in, line)); }

 private:
  std::istream& in;
  // Empty for xboard, which is how `next` knows to use std::getline.
  std::optional<LineReader> reader;
};
}  // namespace

void Faults::readInput(std::istream& in, const LineHandler& handle) {
  std::string line;
  if (!timed) {
    InputLines input(in, protocol);
    while (input.next(line)) {
      if (!handle(line)) return;
    }
    return;
  }
#ifndef __EMSCRIPTEN__
  // The reader must not flush std::cout, which the program writes: input is not tied to it.
  in.tie(nullptr);
  // The queue lives as long as the process: the reader may still wait on input when the program ends.
  static InputQueue* const queue = new InputQueue;
  std::thread([&in, inputProtocol = protocol] {
    InputLines input(in, inputProtocol);
    std::string read;
    for (;;) {
      {
        // The next line is read only when there is room for it.
        std::unique_lock lock(queue->mutex);
        queue->taken.wait(lock, [] { return queue->bytes < InputQueue::readAhead; });
      }
      if (!input.next(read)) break;
      const std::lock_guard lock(queue->mutex);
      queue->bytes += read.size() + 1;
      queue->lines.push_back(std::move(read));
      queue->arrived.notify_one();
    }
    const std::lock_guard lock(queue->mutex);
    queue->ended = true;
    queue->arrived.notify_one();
  }).detach();
  for (;;) {
    bool haveLine = false;
    {
      std::unique_lock lock(queue->mutex);
      for (;;) {
        if (holding && Clock::now() >= held.due) break;
        if (!queue->lines.empty() && !(holding && held.blocksInput)) {
          line = std::move(queue->lines.front());
          queue->lines.pop_front();
          queue->bytes -= line.size() + 1;
          queue->taken.notify_one();
          haveLine = true;
          break;
        }
        if (queue->ended && queue->lines.empty() && !holding) return;
        if (holding) {
          queue->arrived.wait_until(lock, held.due);
        } else {
          queue->arrived.wait(lock);
        }
      }
    }
    if (!haveLine) {
      fireWhenDue();
    } else if (!handle(line)) {
      return;
    }
  }
#else
  (void)handle;
#endif
}

Faults::LinesBefore Faults::linesFiring(int atPly) {
  LinesBefore before;
  before.noise = firing(FaultKind::noise, atPly) != nullptr;
  if (const Fault* flood = firing(FaultKind::flood, atPly)) before.flood = flood->value;
  if (const Fault* longLine = firing(FaultKind::longline, atPly)) before.longline = longLine->value;
  return before;
}

std::string Faults::linesBefore(const LinesBefore& before, const std::string& pv, std::int64_t milliseconds) const {
  const bool uci = protocol == Protocol::uci;
  const std::string time = std::to_string(std::max<std::int64_t>(uci ? milliseconds : (milliseconds + 9) / 10, 1));
  std::string lines;
  if (before.noise) lines.append(noiseLine).push_back('\n');
  for (std::int64_t k = 1; k <= before.flood; ++k) {
    const std::string count = std::to_string(k);
    if (uci) {
      lines.append("info depth 1 currmove ").append(pv).append(" currmovenumber ").append(count);
      lines.append(" time ").append(time);
    } else {
      lines.append("1 0 ").append(time).append(" ").append(count).append(" ").append(pv);
    }
    lines.push_back('\n');
  }
  if (before.longline > 0) {
    const std::size_t start = lines.size();
    if (uci) {
      lines.append("info string ");
    } else {
      lines.append("1 0 ").append(time).append(" 0 ").append(pv).push_back(' ');
    }
    lines.append(static_cast<std::size_t>(
                     std::max<std::int64_t>(before.longline - static_cast<std::int64_t>(lines.size() - start), 0)),
                 'x');
    lines.push_back('\n');
  }
  if (!lines.empty()) lines.pop_back();
  return lines;
}

std::int64_t Faults::thinkMilliseconds(Game& game, const std::vector<std::string_view>* goArgs) {
  if (think.mode == ThinkTime::Mode::fixed) return think.milliseconds;
  if (think.mode == ThinkTime::Mode::none) return 0;
  return std::max<std::int64_t>(clockMilliseconds(game, goArgs) - moveOverhead, 0);
}

std::int64_t Faults::clockMilliseconds(Game& game, const std::vector<std::string_view>* goArgs) const {
  if (goArgs == nullptr) {
    if (secondsPerMove >= 0) return secondsPerMove;
    const int movesToGo = movesPerSession > 0 ? movesPerSession - (ply() / 2) % movesPerSession : 0;
    return allottedMilliseconds(ownTime, incrementTime, movesToGo, -1);
  }
  const bool white = game.getTurn() == 0;
  std::int64_t remaining = -1;
  std::int64_t increment = 0;
  std::int64_t moveTime = -1;
  int movesToGo = 0;
  const auto& args = *goArgs;
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    const auto number = signedNumber(args[i + 1]);
    if (!number) continue;
    if (args[i] == (white ? "wtime" : "btime")) remaining = *number;
    if (args[i] == (white ? "winc" : "binc")) increment = *number;
    if (args[i] == "movestogo") movesToGo = static_cast<int>(std::clamp<std::int64_t>(*number, 0, maxPly));
    if (args[i] == "movetime") moveTime = std::max<std::int64_t>(*number, 0);
  }
  return allottedMilliseconds(remaining, increment, movesToGo, moveTime);
}

void Faults::answerXboardMove(Game& game, const std::string& move) {
  const int atPly = ply();
  noteReply(atPly);
  if (firing(FaultKind::crash, atPly) != nullptr) std::abort();
  if (const Fault* exit = firing(FaultKind::exit, atPly)) std::exit(static_cast<int>(exit->value));
  if (firing(FaultKind::silent, atPly) != nullptr) {
    game.playAs = -1;  // no move for this position until "go"
    return;
  }
  const Fault* late = firing(FaultKind::late, atPly);
  const std::int64_t delay = thinkMilliseconds(game, nullptr) + (late != nullptr ? late->value : 0);
  Held now;
  Held& reply = delay > 0 ? hold(delay) : now;
  reply.game = &game;
  reply.node = game.moveTree->actual;
  reply.games = gamesStarted;
  reply.ply = atPly;
  reply.late = late != nullptr ? late->value : 0;
  reply.timer = &game;
  reply.askedAt = game.microseconds();
  reply.before = linesFiring(atPly);
  reply.pv = move;
  if (firing(FaultKind::offerdraw, atPly) != nullptr) reply.text = "offer draw";
  game.goActualLayout();
  // In place of the move, or nothing: the engine does not play a move it did not announce as its
  // own, and after a claim or resignation it plays on only after "go".
  std::string instead;
  if (firing(FaultKind::illegal, atPly) != nullptr) {
    instead = "move " + illegalMoveIn(game);
  } else if (firing(FaultKind::malformed, atPly) != nullptr) {
    instead = "move z9z9";
  } else if (firing(FaultKind::claim, atPly) != nullptr) {
    instead = game.getTurn() == 0 ? "1-0 {White mates}" : "0-1 {Black mates}";
  } else if (firing(FaultKind::resign, atPly) != nullptr) {
    instead = "resign";
  }
  if (instead.empty()) {
    reply.move = move;
  } else {
    reply.stopsPlaying = !instead.starts_with("move ");
    reply.text.append(reply.text.empty() ? "" : "\n").append(instead);
  }
  if (delay == 0) deliver(reply);
}

// Spends a once-a-game refusal, so it is to be asked once for each legal move of the opponent.
bool Faults::refusesMove() { return firing(FaultKind::refuse, ply()) != nullptr; }

bool Faults::takesCommand(const std::string& line) {
  if (line == "?" && holdingMove()) {
    stopThinking();
    return true;
  }
  if (think.mode != ThinkTime::Mode::clock) return false;
  const std::vector<std::string_view> args = words(line);
  if (args.empty()) return false;
  const std::string_view command = args.front();
  if (command == "time" || command == "otim") {
    const auto centiseconds = args.size() > 1 ? signedNumber(args[1]) : std::nullopt;
    if (command == "time" && centiseconds) ownTime = *centiseconds * 10;
    return true;
  }
  if (command == "st") {
    const auto seconds = args.size() > 1 ? signedNumber(args[1]) : std::nullopt;
    if (seconds) secondsPerMove = std::max<std::int64_t>(*seconds, 0) * 1000;
    return true;
  }
  if (command == "level") {
    // level MOVES BASE INCREMENT: BASE in minutes or minutes:seconds, INCREMENT in seconds.
    if (args.size() > 1) movesPerSession = static_cast<int>(signedNumber(args[1]).value_or(0));
    if (args.size() > 3) {
      if (const auto increment = decimalMilliseconds(args[3])) incrementTime = *increment;
    }
    secondsPerMove = -1;
    return true;
  }
  return false;
}

bool Faults::answerGo(Game& game, const std::vector<std::string_view>& args, bool open, const std::string& move,
                      std::string& info, std::string& bestMove) {
  const int atPly = ply();
  noteReply(atPly);
  if (firing(FaultKind::crash, atPly) != nullptr) std::abort();
  if (const Fault* exit = firing(FaultKind::exit, atPly)) std::exit(static_cast<int>(exit->value));
  if (firing(FaultKind::silent, atPly) != nullptr) return false;
  // After the move, its start square is empty: the same move again is illegal there.
  const bool badPv = firing(FaultKind::badpv, atPly) != nullptr;
  const LinesBefore before = linesFiring(atPly);
  const bool illegal = firing(FaultKind::illegal, atPly) != nullptr;
  const bool malformed = !illegal && firing(FaultKind::malformed, atPly) != nullptr;
  const std::string sent = illegal ? illegalMoveIn(game) : malformed ? "z9z9" : move;
  if (illegal || malformed || badPv) nameChosenLine(info, badPv ? sent + " " + sent : sent);
  if (illegal || malformed || (firing(FaultKind::badponder, atPly) != nullptr)) {
    bestMove.assign("bestmove ").append(sent);
    if (!illegal && !malformed) bestMove.append(" ponder ").append(move);
  }
  const Fault* late = firing(FaultKind::late, atPly);
  const std::int64_t said = infoTime(info);
  // An open search is held until "stop" or "ponderhit", as always.
  const std::int64_t delay = open ? 0 : thinkMilliseconds(game, &args) + (late != nullptr ? late->value : 0);
  if (delay == 0) {
    const std::string lines = linesBefore(before, move, said);
    if (!lines.empty()) info = lines + "\n" + info;
    return true;
  }
  Held& reply = hold(delay);
  reply.ply = atPly;
  reply.late = late != nullptr ? late->value : 0;
  reply.timer = &game;
  reply.askedAt = game.microseconds();
  reply.saidMilliseconds = said;
  reply.before = before;
  reply.pv = move;
  reply.text = info + "\n" + bestMove;
  return false;
}

void Faults::finishHandshake(const std::string& line, bool greeting) {
  const int atPly = ply();
  if (!greeting && firing(FaultKind::nouciok, atPly) != nullptr) return;
  if (const Fault* slow = firing(FaultKind::slowstart, atPly)) {
    Held& reply = hold(slow->value);
    reply.ply = atPly;
    reply.late = slow->value;  // a slow start does not yield to "stop"
    reply.text = line;
    reply.blocksInput = greeting;
    return;
  }
  writeLines(line);
}

bool Faults::answersReady() {
  // Latches: after the first refusal no later "isready" is answered, in a new game either.
  readyRefused = readyRefused || firing(FaultKind::noreadyok, ply()) != nullptr;
  return !readyRefused;
}

void Faults::quitting() {
  const int atPly = ply();
  // Asked first, so noquit wins when slowquit was given too.
  if (firing(FaultKind::noquit, atPly) != nullptr) {
    quitDelay = -1;
#ifndef __EMSCRIPTEN__
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
#endif
    return;
  }
  if (const Fault* slow = firing(FaultKind::slowquit, atPly)) {
    // Set for the browser, where sleepFor returns at once and the page has to do the waiting.
    quitDelay = slow->value;
    sleepFor(slow->value);
  }
}
