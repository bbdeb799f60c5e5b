// A program run with its standard input and output on pipes, talked to line by line the way a
// GUI talks to an engine. Used by the lock-step timer for the engine and for the pipe floor.
#pragma once

#include <sys/types.h>
#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::bench {

// A fault of the conversation: the program ended, said something impossible or went silent.
class ConversationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PipedProgram {
 public:
  // Starts argv[0] (looked up in PATH when it has no slash) with the given arguments; `name`
  // is how messages call it ("engine", "floor").
  PipedProgram(std::string name, const std::vector<std::string>& argv);
  // Sends "quit", closes its input and waits two seconds for it to end before killing it.
  ~PipedProgram();
  PipedProgram(const PipedProgram&) = delete;
  PipedProgram& operator=(const PipedProgram&) = delete;

  void send(std::string_view bytes);  // written as given: the caller adds "\n"
  // The next line without its line end (a carriage return before the line feed belongs to the
  // line end). Throws ConversationError if output ends or no line comes within the time limit.
  std::string readLine();
  // Reads lines until one starts with `prefix` and returns it; other lines are counted.
  std::string readUntil(std::string_view prefix);
  [[nodiscard]] const std::string& name() const { return programName; }
  [[nodiscard]] long otherLines() const { return skippedLines; }

  static void setReplyTimeout(std::chrono::seconds limit) { replyTimeout = limit; }

 private:
  void fail(const std::string& what) const;

  std::string programName;
  pid_t pid = -1;
  int toProgram = -1;
  int fromProgram = -1;
  std::string pending;
  long skippedLines = 0;
  static inline std::chrono::seconds replyTimeout{10};
};

}  // namespace tarnwick::bench
