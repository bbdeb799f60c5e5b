#include "faults.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <thread>
#include <utility>

#include "board.h"
#include "frontEnd.h"
#include "game.h"
#include "piece.h"

Faults* activeFaults = nullptr;

namespace {

struct KindName {
  std::string_view name;
  FaultKind kind;
  enum class Value { none, milliseconds, status, count, bytes } value;
  std::optional<Protocol> only;  // the one protocol that has it
};

using V = KindName::Value;
constexpr KindName kindNames[] = {
    {"illegal", FaultKind::illegal, V::none, {}},
    {"malformed", FaultKind::malformed, V::none, {}},
    {"silent", FaultKind::silent, V::none, {}},
    {"mute", FaultKind::mute, V::none, {}},
    {"late", FaultKind::late, V::milliseconds, {}},
    {"crash", FaultKind::crash, V::none, {}},
    {"exit", FaultKind::exit, V::status, {}},
    {"noise", FaultKind::noise, V::none, {}},
    {"flood", FaultKind::flood, V::count, {}},
    {"longline", FaultKind::longline, V::bytes, {}},
    {"badpv", FaultKind::badpv, V::none, Protocol::uci},
    {"badponder", FaultKind::badponder, V::none, Protocol::uci},
    {"spaces", FaultKind::spaces, V::none, Protocol::uci},
    {"crlf", FaultKind::crlf, V::none, {}},
    {"slowstart", FaultKind::slowstart, V::milliseconds, {}},
    {"nouciok", FaultKind::nouciok, V::none, Protocol::uci},
    {"noreadyok", FaultKind::noreadyok, V::none, Protocol::uci},
    {"slowquit", FaultKind::slowquit, V::milliseconds, {}},
    {"noquit", FaultKind::noquit, V::none, {}},
    {"claim", FaultKind::claim, V::none, Protocol::xboard},
    {"resign", FaultKind::resign, V::none, Protocol::xboard},
    {"offerdraw", FaultKind::offerdraw, V::none, Protocol::xboard},
    {"refuse", FaultKind::refuse, V::none, Protocol::xboard},
};

constexpr std::int64_t maxMilliseconds = 86'400'000;  // a day
constexpr std::int64_t maxLines = 1'000'000;
constexpr std::int64_t minLineBytes = 32;
constexpr std::int64_t maxLineBytes = 16'777'216;
constexpr int maxPly = 100'000;
// What the engine keeps back of its remaining time.
constexpr std::int64_t clockMargin = 50;

constexpr std::string_view noiseLine = "Tarnwick noise: this line belongs to no protocol";

std::optional<std::int64_t> wholeNumber(std::string_view text, std::int64_t low, std::int64_t high) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc{} || end != text.data() + text.size() || number < low || number > high) return std::nullopt;
  return number;
}

std::string valueWanted(V value) {
  switch (value) {
    case V::milliseconds:
      return "=MS, a number of milliseconds from 0 to 86400000";
    case V::status:
      return "=CODE, an exit status from 0 to 255";
    case V::count:
      return "=N, a number of lines from 1 to 1000000";
    case V::bytes:
      return "=BYTES, a number of bytes from 32 to 16777216";
    case V::none:
      break;
  }
  return "";
}

std::pair<std::int64_t, std::int64_t> valueRange(V value) {
  switch (value) {
    case V::milliseconds:
      return {0, maxMilliseconds};
    case V::status:
      return {0, 255};
    case V::count:
      return {1, maxLines};
    case V::bytes:
      return {minLineBytes, maxLineBytes};
    case V::none:
      break;
  }
  return {0, 0};
}

// The line with two spaces between its words and one after the last.
std::string spacedOut(std::string_view line) {
  if (line.empty()) return std::string(line);
  std::string spaced;
  for (const char c : line) spaced += c == ' ' ? std::string_view("  ") : std::string_view(&c, 1);
  return spaced + ' ';
}

// A number of milliseconds from a token, or nothing; GUIs send negative times when a clock ran out.
std::optional<std::int64_t> signedNumber(std::string_view text) {
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return number;
}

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

void writeRaw(const std::string& bytes) {
  std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::cout.flush();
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

std::optional<Fault> parseFault(std::string_view text, Protocol protocol, std::string& why) {
  std::string shown(1, '\'');
  shown.append(text).push_back('\'');
  std::string_view rest = text;
  const std::size_t nameEnd = rest.find_first_of("@=");
  const std::string_view name = rest.substr(0, nameEnd);
  const auto known =
      std::find_if(std::begin(kindNames), std::end(kindNames), [&](const KindName& k) { return k.name == name; });
  if (known == std::end(kindNames)) {
    why = "unknown fault kind '" + std::string(name) + "'";
    return std::nullopt;
  }
  if (known->only && *known->only != protocol) {
    why = "fault kind '" + std::string(name) + "' is for the " + (protocol == Protocol::uci ? "xboard" : "UCI") +
          " program only";
    return std::nullopt;
  }
  Fault fault;
  fault.kind = known->kind;
  rest.remove_prefix(name.size());
  if (rest.starts_with('@')) {
    rest.remove_prefix(1);
    std::string_view plyText = rest.substr(0, rest.find('='));
    rest.remove_prefix(plyText.size());
    if (plyText.ends_with('+')) {
      fault.everyReply = true;
      plyText.remove_suffix(1);
    }
    const auto ply = wholeNumber(plyText, 0, maxPly);
    if (!ply) {
      why = "invalid ply in fault " + shown + ": a number of half-moves from 0 to 100000, then + for every reply";
      return std::nullopt;
    }
    fault.ply = static_cast<int>(*ply);
  }
  if (known->value == V::none) {
    if (!rest.empty()) {
      why = "fault kind '" + std::string(name) + "' takes no value: " + shown;
      return std::nullopt;
    }
    return fault;
  }
  const auto [low, high] = valueRange(known->value);
  const auto value = rest.starts_with('=') ? wholeNumber(rest.substr(1), low, high) : std::nullopt;
  if (!value) {
    why = "fault kind '" + std::string(name) + "' needs " + valueWanted(known->value) + ": " + shown;
    return std::nullopt;
  }
  fault.value = *value;
  return fault;
}

std::optional<ThinkTime> parseThink(std::string_view text, std::string& why) {
  ThinkTime think;
  if (text == "clock") {
    think.mode = ThinkTime::Mode::clock;
    return think;
  }
  const auto milliseconds = wholeNumber(text, 0, maxMilliseconds);
  if (!milliseconds) {
    why = "invalid thinking time for '--think': '" + std::string(text) +
          "' (a number of milliseconds from 0 to 86400000, or clock)";
    return std::nullopt;
  }
  think.mode = ThinkTime::Mode::fixed;
  think.milliseconds = *milliseconds;
  return think;
}

std::int64_t allottedMilliseconds(std::int64_t remaining, std::int64_t increment, int movesToGo,
                                  std::int64_t moveTime) {
  if (moveTime >= 0) return moveTime;
  if (remaining <= 0) return 0;
  const std::int64_t share = remaining / (movesToGo > 0 ? movesToGo : 40) + std::max<std::int64_t>(increment, 0) / 2;
  return std::clamp<std::int64_t>(share, 0, std::max<std::int64_t>(remaining - clockMargin, 0));
}

std::string illegalMoveIn(Game& game) {
  PieceList pieces;
  game.getBoard()->getPieces(game.getTurn(), pieces);
  // Pawns last: a pawn's step to the last rank would need a promotion letter.
  std::stable_partition(pieces.begin(), pieces.end(), [](const Piece* piece) { return !piece->isPawn(); });
  for (const Piece* piece : pieces) {
    for (int x = 0; x < 8; ++x) {
      for (int y = 0; y < 8; ++y) {
        if (game.getBoard()->getPiece(x, y) != nullptr || (piece->isPawn() && (y == 0 || y == 7))) continue;
        const std::string text{static_cast<char>('a' + piece->getX()), static_cast<char>('1' + piece->getY()),
                               static_cast<char>('a' + x), static_cast<char>('1' + y)};
        if (!game.move(text)) return text;
        game.moveBack();
      }
    }
  }
  return "a1a1";  // a full board: no piece may stay where it stands
}

Faults::Faults(Protocol protocol_, std::vector<Fault> faults_, ThinkTime think_)
    : protocol(protocol_), faults(std::move(faults_)), think(think_) {
  timed = think.mode != ThinkTime::Mode::none || has(FaultKind::late) || has(FaultKind::slowstart);
}

bool Faults::has(FaultKind kind) const {
  return std::any_of(faults.begin(), faults.end(), [kind](const Fault& f) { return f.kind == kind; });
}

int Faults::ply() const { return std::max(0, plyNow() - plyBase); }

Fault* Faults::firing(FaultKind kind, int atPly) {
  for (Fault& fault : faults) {
    if (fault.kind != kind || atPly < fault.ply) continue;
    if (fault.everyReply) return &fault;
    if (!fault.firedThisGame) {
      fault.firedThisGame = true;
      return &fault;
    }
  }
  return nullptr;
}

void Faults::newGame() {
  plyBase = 0;
  plyBase = plyNow();
  lastReplyPly = -1;
  ++gamesStarted;
  for (Fault& fault : faults) fault.firedThisGame = false;
}

void Faults::noteReply(int atPly) {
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
    writeRaw(text);
    return;
  }
  std::string shaped;
  std::string_view rest = text;
  while (true) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    shaped += spaces ? spacedOut(line) : std::string(line);
    shaped += crlf ? "\r\n" : "\n";
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  writeRaw(shaped);
}

void Faults::hold(std::function<void()> write, std::int64_t milliseconds, bool blocksInput) {
  releaseNow();  // one reply at a time: a new one ends the wait for the last
  held = Held{std::move(write), Clock::now() + std::chrono::milliseconds(milliseconds), blocksInput, {}};
}

void Faults::releaseNow() {
  if (!held) return;
  const auto write = std::move(held->write);
  held.reset();
  write();
}

bool Faults::fireWhenDue() {
  if (!held || Clock::now() < held->due) return false;
  releaseNow();
  return true;
}

std::int64_t Faults::millisecondsUntilDue() const {
  if (!held) return -1;
  // Rounded up: a timer set for it finds the reply due.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(held->due - Clock::now()).count();
  return std::max<std::int64_t>(left, 0);
}

bool Faults::offerLine(const std::string& line) {
  if (held && held->blocksInput) {
    queued.push_back(line);
    return true;
  }
  return handler(line);
}

bool Faults::wake() {
  fireWhenDue();
  while (!queued.empty() && !(held && held->blocksInput)) {
    const std::string line = std::move(queued.front());
    queued.pop_front();
    if (!handler(line)) return false;
  }
  return true;
}

namespace {
// Lines read by a thread of their own, so that the program can wait for a held reply's time and
// still answer what arrives meanwhile.
struct InputQueue {
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<std::string> lines;
  bool ended = false;
};
}  // namespace

void Faults::readInput(std::istream& in, const LineHandler& handle) {
  std::string line;
  if (!timed) {
    while (std::getline(in, line)) {
      if (!handle(line)) return;
    }
    return;
  }
#ifndef __EMSCRIPTEN__
  // The reader must not flush std::cout, which the program writes: input is not tied to it.
  in.tie(nullptr);
  // The queue lives as long as the process: the reader may still wait on input when the program ends.
  static InputQueue* const queue = new InputQueue;
  std::thread([&in] {
    std::string read;
    while (std::getline(in, read)) {
      const std::lock_guard lock(queue->mutex);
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
        if (held && Clock::now() >= held->due) break;
        if (!queue->lines.empty() && !(held && held->blocksInput)) {
          line = std::move(queue->lines.front());
          queue->lines.pop_front();
          haveLine = true;
          break;
        }
        if (queue->ended && queue->lines.empty() && !held) return;
        if (held) {
          queue->arrived.wait_until(lock, held->due);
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

std::string Faults::linesBefore(int atPly, const std::string& move) {
  std::string lines;
  auto add = [&lines](const std::string& line) {
    if (!lines.empty()) lines += '\n';
    lines += line;
  };
  if (firing(FaultKind::noise, atPly) != nullptr) add(std::string(noiseLine));
  if (const Fault* flood = firing(FaultKind::flood, atPly)) {
    for (std::int64_t k = 1; k <= flood->value; ++k) {
      add(protocol == Protocol::uci ? "info depth 1 currmove " + move + " currmovenumber " + std::to_string(k)
                                    : "1 0 0 " + std::to_string(k) + " " + move);
    }
  }
  if (const Fault* longLine = firing(FaultKind::longline, atPly)) {
    std::string line = protocol == Protocol::uci ? "info string " : "1 0 0 0 " + move + " ";
    line.resize(static_cast<std::size_t>(std::max<std::int64_t>(longLine->value, std::int64_t(line.size()))), 'x');
    add(line);
  }
  return lines;
}

std::int64_t Faults::thinkMilliseconds(Game& game, const std::vector<std::string_view>* goArgs) {
  if (think.mode == ThinkTime::Mode::fixed) return think.milliseconds;
  if (think.mode == ThinkTime::Mode::none) return 0;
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

void Faults::answerXboardMove(Game& game, const std::string& move, const std::function<void()>& play) {
  const int atPly = ply();
  noteReply(atPly);
  if (firing(FaultKind::crash, atPly) != nullptr) std::abort();
  if (const Fault* exit = firing(FaultKind::exit, atPly)) std::exit(static_cast<int>(exit->value));
  if (firing(FaultKind::silent, atPly) != nullptr) {
    game.playAs = -1;  // no move for this position until "go"
    return;
  }
  std::string before = linesBefore(atPly, move);
  if (firing(FaultKind::offerdraw, atPly) != nullptr) before = before.empty() ? "offer draw" : before + "\noffer draw";
  std::string instead;
  game.goActualLayout();
  if (firing(FaultKind::illegal, atPly) != nullptr) {
    instead = "move " + illegalMoveIn(game);
  } else if (firing(FaultKind::malformed, atPly) != nullptr) {
    instead = "move z9z9";
  } else if (firing(FaultKind::claim, atPly) != nullptr) {
    instead = game.getTurn() == 0 ? "1-0 {White mates}" : "0-1 {Black mates}";
  } else if (firing(FaultKind::resign, atPly) != nullptr) {
    instead = "resign";
  }
  const Fault* late = firing(FaultKind::late, atPly);
  const std::int64_t delay = thinkMilliseconds(game, nullptr) + (late != nullptr ? late->value : 0);
  // A held move is played only for the position it was chosen in, while the engine still plays it.
  auto stillWanted = [this, &game, node = game.moveTree->actual, startedGames = gamesStarted] {
    return game.moveTree->actual == node && gamesStarted == startedGames && !editMode && game.playAs == game.getTurn();
  };
  auto reply = [this, &game, before, instead, play, stillWanted, atPly, delayed = delay > 0] {
    if (delayed && !stillWanted()) return;
    replyPly = atPly;
    if (!before.empty()) writeLines(before);
    if (instead.empty()) {
      play();
    } else {
      writeLines(instead);
      // The engine does not play the move it announced; after a claim or resignation it plays
      // on only after "go".
      if (!instead.starts_with("move ")) game.playAs = -1;
    }
    replyPly = -1;
  };
  if (delay > 0) {
    hold(reply, delay, false);
    held->stillWanted = stillWanted;
  } else {
    reply();
  }
}

bool Faults::refusesMove() { return firing(FaultKind::refuse, ply()) != nullptr; }

bool Faults::takesCommand(const std::string& line) {
  if (line == "?" && holdingMove()) {
    releaseNow();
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
      const std::string inc(args[3]);
      char* end = nullptr;
      const double seconds = std::strtod(inc.c_str(), &end);
      if (end == inc.c_str() + inc.size() && seconds >= 0 && seconds < 86400) {
        incrementTime = static_cast<std::int64_t>(seconds * 1000);
      }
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
  const std::string before = linesBefore(atPly, move);
  if (!before.empty()) info = before + "\n" + info;
  if (firing(FaultKind::badpv, atPly) != nullptr) {
    // After the move, its start square is empty: the same move again is illegal there.
    const std::size_t firstEnd = info.find('\n', before.empty() ? 0 : before.size() + 1);
    info.insert(firstEnd == std::string::npos ? info.size() : firstEnd, " " + move);
  }
  if (firing(FaultKind::illegal, atPly) != nullptr) {
    bestMove = "bestmove " + illegalMoveIn(game);
  } else if (firing(FaultKind::malformed, atPly) != nullptr) {
    bestMove = "bestmove z9z9";
  } else if (firing(FaultKind::badponder, atPly) != nullptr) {
    bestMove = "bestmove " + move + " ponder " + move;
  }
  const Fault* late = firing(FaultKind::late, atPly);
  if (open) return true;  // held until "stop" or "ponderhit", as always
  const std::int64_t delay = thinkMilliseconds(game, &args) + (late != nullptr ? late->value : 0);
  if (delay == 0) return true;
  hold(
      [this, text = info + "\n" + bestMove, atPly] {
        replyPly = atPly;
        writeLines(text);
        replyPly = -1;
      },
      delay, false);
  return false;
}

void Faults::finishHandshake(const std::string& line) {
  const int atPly = ply();
  if (protocol == Protocol::uci && firing(FaultKind::nouciok, atPly) != nullptr) return;
  if (const Fault* slow = firing(FaultKind::slowstart, atPly)) {
    hold([this, line] { writeLines(line); }, slow->value, protocol == Protocol::xboard);
    return;
  }
  writeLines(line);
}

bool Faults::answersReady() {
  readyRefused = readyRefused || firing(FaultKind::noreadyok, ply()) != nullptr;
  return !readyRefused;
}

void Faults::quitting() {
  const int atPly = ply();
  if (firing(FaultKind::noquit, atPly) != nullptr) {
    quitDelay = -1;
#ifndef __EMSCRIPTEN__
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
#endif
    return;
  }
  if (const Fault* slow = firing(FaultKind::slowquit, atPly)) {
    quitDelay = slow->value;
    sleepFor(slow->value);
  }
}
