// A transcript of the dialogue, for someone debugging a GUI: every line read and every line
// written, in order, each with the milliseconds since the program started and its direction,
// and each fault as it fires. Asked for by --log FILE (both programs) or UCI's "Debug Log File";
// without them the global stays null and none of it runs. The transcript never changes what
// the engine writes to the GUI.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

class Transcript {
 public:
  // The transcript in the file at `path`, opened for writing as the path is given (emptied when
  // it exists); null, with `why` saying why, when it cannot be opened.
  [[nodiscard]] static std::unique_ptr<Transcript> open(const std::string& path, std::string& why);

  // One line read: "MS > LINE".
  void read(std::string_view line);
  // What was written, whole lines each ended by a line feed (the last may lack it): one
  // "MS < LINE" for each.
  void wrote(std::string_view text);
  // An event of the engine's own, a fault firing: "MS ! TEXT".
  void note(std::string_view text);

  ~Transcript();
  Transcript(const Transcript&) = delete;
  Transcript& operator=(const Transcript&) = delete;

 private:
  explicit Transcript(std::unique_ptr<std::ostream> file_);
  // Writes one entry, `line` as escapedText writes it, and flushes it, so that a crash or an
  // exit loses none of the transcript.
  void entry(char direction, std::string_view line);

  std::unique_ptr<std::ostream> file;
};

// The transcript of this run, or null. The browser build has no files and so no transcript:
// there it is null for good, and every hook compiles away.
#ifdef __EMSCRIPTEN__
inline constexpr Transcript* activeTranscript = nullptr;
#else
extern Transcript* activeTranscript;
#endif

// Makes the transcript into `path` the one in force, in place of any other (which is closed);
// an empty path ends the transcript. False, with `why` saying why and the transcript in force
// kept, when the file cannot be opened.
bool startTranscript(const std::string& path, std::string& why);

// `text` with each byte outside printable ASCII written as \xNN: one line, whatever it holds.
[[nodiscard]] std::string escapedText(std::string_view text);

// Writes `bytes`, whole lines each ended by a line feed, to standard output in one write,
// flushed (the GUI waits for each reply), and into the transcript when there is one.
void writeOutput(std::string_view bytes);
