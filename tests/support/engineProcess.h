// Runs the real engine binary over pipes, the way a GUI or a terminal meets it.
#pragma once

#include <sys/types.h>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::test {

// The sanitizer build of the engine, and the same engine built without sanitizers; the UCI
// program, likewise. TARNWICK_TEST_ENGINE and TARNWICK_TEST_UCI_ENGINE, when set, name other
// builds.
std::string engineBinary();
std::string plainEngineBinary();
std::string uciEngineBinary();
std::string plainUciEngineBinary();

struct RunResult {
  std::string out;
  std::string err;
  int exitStatus = -1;  // the exit status when the process exited normally
  int signal = 0;       // the signal that ended it, if one did
  bool timedOut = false;
  // The UCI program's greeting, its first line, which runEngine takes out of `out`; empty when
  // the output did not begin with it.
  std::string greeting;
  [[nodiscard]] bool exitedCleanly() const { return !timedOut && signal == 0 && exitStatus == 0; }
  // Standard output split at line feeds; a last line without one is kept.
  [[nodiscard]] std::vector<std::string> lines() const;
};

// Feeds `input` to the engine's standard input, closes it, and collects everything; the UCI
// program's greeting goes to `greeting`, so that `out` holds what the engine answered.
RunResult runEngine(const std::string& input, std::chrono::milliseconds timeout = std::chrono::seconds(120),
                    const std::string& binary = engineBinary(), const std::vector<std::string>& extraArgs = {});

// The peak resident memory in kilobytes of `binary` started with `options` over `input`, as
// /usr/bin/time -v reports it; -1, with a test failure, when the run does not end cleanly or the
// figure is missing. The engine's standard output goes to `out` when given.
long peakResidentKb(const std::string& binary, const std::string& input, const std::vector<std::string>& options = {},
                    std::string* out = nullptr);

// How many times `needle` stands in `text`.
std::size_t occurrences(std::string_view text, std::string_view needle);

// A live engine for lock-step conversations.
class EngineSession {
 public:
  explicit EngineSession(const std::string& binary = engineBinary(), const std::vector<std::string>& extraArgs = {});
  ~EngineSession();
  EngineSession(const EngineSession&) = delete;
  EngineSession& operator=(const EngineSession&) = delete;

  void send(const std::string& bytes);  // written as given: add "\n" yourself
  // The next line of output without its line feed; false if none arrives in time or output ended.
  bool readLine(std::string& line, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // True when no output at all arrives within `quiet`.
  bool silentFor(std::chrono::milliseconds quiet);
  // True once readLine has found the engine's standard output closed: the engine has ended.
  [[nodiscard]] bool outputEnded() const { return fromEngine < 0; }
  void closeInput();
  // Reads the UCI program's greeting; false when the first line is another.
  bool readGreeting(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Waits for the process to end and reports how it ended.
  RunResult wait(std::chrono::milliseconds timeout = std::chrono::seconds(30));

 private:
  pid_t pid = -1;
  int toEngine = -1;
  int fromEngine = -1;
  std::string pending;
};

}  // namespace tarnwick::test
