/*
 * Starts engine programs as child processes with their standard streams on pipes, and talks to
 * them in one of two ways. runEngine does a whole run in one call: it feeds the input, collects
 * both output streams and reaps the child, all under one deadline. EngineSession keeps the child
 * alive between calls and holds bytes read but not yet handed out in `pending`. Both start the
 * child through spawn and end it through reap, falling back on killAndReap when time runs out.
 * peakResidentKb is a runEngine call with /usr/bin/time placed in front of the engine.
 */
#include "engineProcess.h"

#include <gtest/gtest.h>

#include "uciFrontEnd.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

// POSIX leaves this declaration to the program; spawn passes it on so that the child gets the same
// environment as the tests.
extern char** environ;

namespace tarnwick::test {

namespace {
// The environment may name another build of the same program (a launcher for the Windows build
// under Wine, say), so that the same tests drive it.
std::string chosenBinary(const char* variable, const char* built) {
  // A variable that is set but empty counts as unset.
  const char* chosen = std::getenv(variable);
  return chosen != nullptr && *chosen != '\0' ? chosen : built;
}
}  // namespace

std::string engineBinary() { return chosenBinary("TARNWICK_TEST_ENGINE", TARNWICK_BINARY); }
std::string plainEngineBinary() { return TARNWICK_PLAIN_BINARY; }
std::string plainUciEngineBinary() { return TARNWICK_PLAIN_UCI_BINARY; }
std::string uciEngineBinary() { return chosenBinary("TARNWICK_TEST_UCI_ENGINE", TARNWICK_UCI_BINARY); }

std::vector<std::string> RunResult::lines() const {
  std::vector<std::string> result;
  std::size_t start = 0;
  // A line feed at the very end adds no empty line: "a\n" gives just "a", because start then
  // equals the size, while "a\n\nb" gives "a", "" and "b". Carriage returns stay in the lines.
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    if (end == std::string::npos) {
      result.push_back(out.substr(start));
      break;
    }
    result.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return result;
}

namespace {
using Clock = std::chrono::steady_clock;

// Returns the child's process id and hands the caller the parent's pipe ends, which the caller
// must close: `in` to write to the child, `out` and `err` to read from it. With a null `err` the
// child keeps the standard error of the test program. Throws when a pipe or the process cannot be
// made.
pid_t spawn(const std::string& binary, const std::vector<std::string>& extraArgs, int& in, int& out, int* err) {
  int inPipe[2];
  int outPipe[2];
  int errPipe[2] = {-1, -1};
  if (pipe(inPipe) != 0 || pipe(outPipe) != 0 || (err != nullptr && pipe(errPipe) != 0)) {
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  if (err != nullptr) posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  // The actions run in the child in the order added, so these closes must follow the dup2 calls.
  // Without them the child would hold a write end of its own input pipe and never see its input
  // end. An unused error pipe is -1 and is skipped.
  for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) {
    if (fd >= 0) posix_spawn_file_actions_addclose(&actions, fd);
  }
  std::vector<std::string> args{binary};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  // argv points into the strings of `args`, so `args` must be complete before this loop and must
  // outlive the posix_spawn call.
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to give up the child's ends: while it held a write end of the output pipe,
  // reading that pipe would never report the end.
  close(inPipe[0]);
  close(outPipe[1]);
  if (err != nullptr) close(errPipe[1]);
  // posix_spawn returns the error number itself, so the message is made from rc and not from
  // errno.
  if (rc != 0) throw std::runtime_error("cannot start " + binary + ": " + std::strerror(rc));
  in = inPipe[1];
  out = outPipe[0];
  if (err != nullptr) *err = errPipe[0];
  // For the whole test process: writing to an engine that has gone then fails with an error
  // instead of killing the tests.
  signal(SIGPIPE, SIG_IGN);
  return pid;
}

// Only one of the two applies, so the other field keeps its default: exitStatus -1 after a signal,
// signal 0 after a normal exit.
void fillResult(RunResult& result, int status) {
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
}

// Asks once a millisecond without blocking, and at least once even when the deadline has passed,
// so a child that has already ended is still collected. On false the child is not reaped and the
// caller must go on to killAndReap.
bool reap(pid_t pid, RunResult& result, Clock::time_point deadline) {
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      fillResult(result, status);
      return true;
    }
    if (Clock::now() >= deadline) return false;
    usleep(1000);
  }
}

void killAndReap(pid_t pid, RunResult& result) {
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  fillResult(result, status);
}
}  // namespace

RunResult runEngine(const std::string& input, std::chrono::milliseconds timeout, const std::string& binary,
                    const std::vector<std::string>& extraArgs) {
  int in = -1;
  int out = -1;
  int err = -1;
  const pid_t pid = spawn(binary, extraArgs, in, out, &err);
  RunResult result;
  const auto deadline = Clock::now() + timeout;
  // With a blocking write, a large input could hang both sides: the engine waiting for its output
  // to be read, and this loop waiting for the engine to read.
  fcntl(in, F_SETFL, O_NONBLOCK);
  std::size_t written = 0;
  if (input.empty()) {
    close(in);
    in = -1;
  }
  char buffer[65536];
  while (out >= 0 || err >= 0) {
    std::vector<pollfd> fds;
    if (in >= 0) fds.push_back({in, POLLOUT, 0});
    if (out >= 0) fds.push_back({out, POLLIN, 0});
    if (err >= 0) fds.push_back({err, POLLIN, 0});
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      result.timedOut = true;
      break;
    }
    // The wait is capped at one second, which also keeps a long timeout within int; the loop then
    // checks the deadline again.
    if (poll(fds.data(), fds.size(), static_cast<int>(std::min<long long>(left, 1000))) < 0 && errno != EINTR) break;
    for (const pollfd& p : fds) {
      // Events other than the requested ones count too: a closed pipe may report only a hang-up,
      // and the read below then returns 0 and retires the descriptor.
      if (p.revents == 0) continue;
      if (p.fd == in) {
        const ssize_t n = write(in, input.data() + written, input.size() - written);
        if (n > 0) written += static_cast<std::size_t>(n);
        if (n < 0 && errno != EAGAIN) written = input.size();  // the engine stopped reading
        if (written >= input.size()) {
          close(in);
          in = -1;
        }
      } else {
        const ssize_t n = read(p.fd, buffer, sizeof buffer);
        if (n > 0) {
          (p.fd == out ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EAGAIN) {
          close(p.fd);
          (p.fd == out ? out : err) = -1;
        }
      }
    }
  }
  for (int fd : {in, out, err}) {
    if (fd >= 0) close(fd);
  }
  // One deadline covers feeding, reading and ending, so a child that closes its outputs but keeps
  // running past it also counts as timed out.
  if (result.timedOut || !reap(pid, result, deadline)) {
    result.timedOut = true;
    killAndReap(pid, result);
  }
  if (binary == uciEngineBinary() || binary == plainUciEngineBinary()) {
    // Both line endings are tried, since a Windows build ends its lines with "\r\n".
    for (const char* end : {"\n", "\r\n"}) {
      const std::string line = uciGreeting() + end;
      if (result.out.starts_with(line)) {
        result.greeting = uciGreeting();
        result.out.erase(0, line.size());
      }
    }
  }
  return result;
}

long peakResidentKb(const std::string& binary, const std::string& input, const std::vector<std::string>& options,
                    std::string* out) {
  // The order matters: "-v" belongs to time, and what follows the binary goes to the engine. The
  // report of time arrives on standard error, mixed with the engine's own.
  std::vector<std::string> arguments = {"-v", binary};
  arguments.insert(arguments.end(), options.begin(), options.end());
  const auto result = runEngine(input, std::chrono::seconds(300), "/usr/bin/time", arguments);
  EXPECT_TRUE(result.exitedCleanly()) << result.err;
  if (out != nullptr) *out = result.out;
  const std::string label = "Maximum resident set size (kbytes): ";
  const std::size_t at = result.err.find(label);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no peak figure from /usr/bin/time:\n" << result.err;
    return -1;
  }
  return std::stol(result.err.substr(at + label.size()));
}

std::size_t occurrences(std::string_view text, std::string_view needle) {
  std::size_t found = 0;
  // The search resumes one character further on, so overlapping matches count: "aa" stands twice
  // in "aaa".
  for (std::size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1)) ++found;
  return found;
}

// Takes the next line whatever it is, so call it before any other readLine; a line that does not
// match is lost.
bool EngineSession::readGreeting(std::chrono::milliseconds timeout) {
  std::string line;
  return readLine(line, timeout) && line == uciGreeting();
}

EngineSession::EngineSession(const std::string& binary, const std::vector<std::string>& extraArgs) {
  pid = spawn(binary, extraArgs, toEngine, fromEngine, nullptr);
}

// Closing the input first lets an engine that stops at end of input leave by itself within five
// seconds. After wait() pid is -1 and there is nothing left to reap.
EngineSession::~EngineSession() {
  closeInput();
  if (fromEngine >= 0) close(fromEngine);
  if (pid > 0) {
    RunResult ignored;
    if (!reap(pid, ignored, Clock::now() + std::chrono::seconds(5))) killAndReap(pid, ignored);
  }
}

// Repeats until partial writes add up to all the bytes. Any failure but an interruption drops the
// rest without a report.
void EngineSession::send(const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(toEngine, bytes.data() + written, bytes.size() - written);
    if (n <= 0) {
      if (errno == EINTR) continue;
      return;
    }
    written += static_cast<std::size_t>(n);
  }
}

bool EngineSession::readLine(std::string& line, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // Buffered lines come first, even after the output has ended. One read may bring several: from
    // "a\nb" the caller gets "a", and "b" stays in `pending` until its line feed arrives.
    const std::size_t end = pending.find('\n');
    if (end != std::string::npos) {
      line = pending.substr(0, end);
      pending.erase(0, end + 1);
      return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || fromEngine < 0) return false;
    pollfd p{fromEngine, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(fromEngine, buffer, sizeof buffer);
    if (n <= 0) {
      close(fromEngine);
      fromEngine = -1;
      return false;
    }
    pending.append(buffer, static_cast<std::size_t>(n));
  }
}

bool EngineSession::silentFor(std::chrono::milliseconds quiet) {
  if (!pending.empty()) return false;
  if (fromEngine < 0) return true;
  pollfd p{fromEngine, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(quiet.count())) <= 0) return true;
  char buffer[4096];
  const ssize_t n = read(fromEngine, buffer, sizeof buffer);
  // The end of output counts as silence. The descriptor stays open, so that readLine meets the end
  // itself and outputEnded turns true there.
  if (n <= 0) return true;
  pending.append(buffer, static_cast<std::size_t>(n));
  return false;
}

void EngineSession::closeInput() {
  if (toEngine >= 0) close(toEngine);
  toEngine = -1;
}

RunResult EngineSession::wait(std::chrono::milliseconds timeout) {
  closeInput();
  RunResult result;
  const auto deadline = Clock::now() + timeout;
  char buffer[4096];
  // The output is drained before reaping, because an engine blocked on a full pipe could not end.
  // What readLine has not handed out becomes the result's `out`.
  while (fromEngine >= 0 && Clock::now() < deadline) {
    pollfd p{fromEngine, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = read(fromEngine, buffer, sizeof buffer);
    if (n <= 0) {
      close(fromEngine);
      fromEngine = -1;
    } else {
      pending.append(buffer, static_cast<std::size_t>(n));
    }
  }
  result.out.swap(pending);
  if (!reap(pid, result, deadline)) {
    result.timedOut = true;
    killAndReap(pid, result);
  }
  // Keeps the destructor from waiting for, or killing, a process id that is already reaped and may
  // belong to another process.
  pid = -1;
  return result;
}

}  // namespace tarnwick::test
