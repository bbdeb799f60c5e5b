/*
 * Runs a child program behind two pipes and talks to it in lines of text. The constructor spawns
 * the child, send writes requests to its standard input, and readLine cuts its output into lines,
 * holding surplus bytes in `pending` for the next call. Failures of the conversation are thrown as
 * ConversationError, with the child's exit status or signal where waitpid can give it.
 */
#include "pipedProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

extern char** environ;

namespace tarnwick::bench {

namespace {

std::string systemError(const std::string& call) { return call + ": " + std::strerror(errno); }

// How a finished child ended, for messages.
std::string endingOf(pid_t pid) {
  int status = 0;
  // WNOHANG returns 0 while the child still runs, so closing a pipe without exiting gets its own
  // wording.
  if (waitpid(pid, &status, WNOHANG) != pid) return "it closed its output";
  if (WIFEXITED(status)) return "it exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "it was killed by signal " + std::to_string(WTERMSIG(status));
  return "it ended";
}

}  // namespace

PipedProgram::PipedProgram(std::string name, const std::vector<std::string>& argv) : programName(std::move(name)) {
  int input[2];
  int output[2];
  // Close-on-exec keeps these ends out of children started later; one holding a copy of this
  // input's write end would keep this child from seeing end of input.
  if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) throw ConversationError(systemError("pipe2"));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 onto 0 and 1 clears close-on-exec there; the pipes' other ends close at exec.
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop the child's ends: a kept output[1] would stop read from ever reporting
  // end of output.
  close(input[0]);
  close(output[1]);
  toProgram = input[1];
  fromProgram = output[0];
  // posix_spawnp returns its error number, and the destructor does not run after a throw here, so
  // both pipes are closed by hand.
  if (spawned != 0) {
    close(toProgram);
    close(fromProgram);
    throw ConversationError("cannot start the " + programName + " (" + argv[0] + "): " + std::strerror(spawned));
  }
}

PipedProgram::~PipedProgram() {
  const char quit[] = "quit\n";
  [[maybe_unused]] const ssize_t ignored = write(toProgram, quit, sizeof quit - 1);
  close(toProgram);
  // 200 tries of 10 ms give the child about 2 s to leave before SIGKILL.
  for (int tries = 0; tries < 200; ++tries) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      close(fromProgram);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(fromProgram);
}

void PipedProgram::fail(const std::string& what) const { throw ConversationError("the " + programName + " " + what); }

void PipedProgram::send(std::string_view bytes) {
  while (!bytes.empty()) {
    // A write may take only part of the bytes. A vanished reader shows up as an error only while
    // SIGPIPE is ignored, as lockstep's main arranges.
    const ssize_t written = write(toProgram, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) fail("no longer reads its input (" + endingOf(pid) + ")");
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

std::string PipedProgram::readLine() {
  // One deadline covers the whole line, so output trickling in without a newline cannot extend it.
  const auto deadline = std::chrono::steady_clock::now() + replyTimeout;
  for (;;) {
    if (const size_t end = pending.find('\n'); end != std::string::npos) {
      // With "a\r\nbc" pending, this returns "a" and leaves "bc".
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) fail("sent no complete line within " + std::to_string(replyTimeout.count()) + " s");
    pollfd ready{fromProgram, POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno != EINTR) fail(systemError("poll"));
    // Timeouts and interruptions go round again, and the deadline check above decides.
    if (polled <= 0) continue;
    char buffer[1 << 16];
    const ssize_t got = read(fromProgram, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) fail(systemError("read"));
    if (got == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let it finish exiting
      fail("ended its output (" + endingOf(pid) + ")");
    }
    pending.append(buffer, static_cast<size_t>(got));
  }
}

// Each skipped line starts a fresh timeout, because readLine sets its own deadline.
std::string PipedProgram::readUntil(std::string_view prefix) {
  for (;;) {
    std::string line = readLine();
    if (line.starts_with(prefix)) return line;
    ++skippedLines;
  }
}

}  // namespace tarnwick::bench
