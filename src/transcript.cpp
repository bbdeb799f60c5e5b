/*
 * Keeps an optional timed log of the dialogue and carries the program's output to standard output.
 * startTranscript swaps the global activeTranscript; read, wrote and note all end in entry, which
 * stamps, escapes and flushes one line. writeOutput feeds both standard output and the log. The
 * browser build has only the escaping and the output.
 */
#include "transcript.h"

#include <iostream>

#ifdef __EMSCRIPTEN__

// The browser's programs are built without a file system: a page has nowhere to keep a file.
bool startTranscript(const std::string& path, std::string& why) {
  why.assign("cannot open the log file '").append(path).append("' for writing: the browser build has no files");
  // An empty path asks for no transcript, which already holds here, so it succeeds; `why` is
  // filled either way and counts only on false.
  return path.empty();
}

#else

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <utility>

Transcript* activeTranscript = nullptr;

namespace {
// The program's start, from which every entry counts its milliseconds.
const std::chrono::steady_clock::time_point programStart = std::chrono::steady_clock::now();
}  // namespace

Transcript::Transcript(std::unique_ptr<std::ostream> file_) : file(std::move(file_)) {}

// Defined here because the header only forward-declares std::ostream, which unique_ptr must see
// whole to delete.
Transcript::~Transcript() = default;

std::unique_ptr<Transcript> Transcript::open(const std::string& path, std::string& why) {
  // Cleared first, so that an older failure's errno is not reported as the reason.
  errno = 0;
  auto file = std::make_unique<std::ofstream>(path, std::ios::binary | std::ios::trunc);
  if (!*file) {
    why.assign("cannot open the log file '").append(path).append("' for writing");
    if (errno != 0) why.append(": ").append(std::strerror(errno));
    return nullptr;
  }
  return std::unique_ptr<Transcript>(new Transcript(std::move(file)));
}

void Transcript::read(std::string_view line) { entry('>', line); }

void Transcript::wrote(std::string_view text) {
  while (!text.empty()) {
    // Without a line feed `end` is npos and substr takes the rest: "a\nb" gives two entries, "a\n"
    // one.
    const std::size_t end = text.find('\n');
    entry('<', text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
}

void Transcript::note(std::string_view text) { entry('!', text); }

void Transcript::entry(char direction, std::string_view line) {
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - programStart).count();
  std::string text = std::to_string(elapsed);
  text.append(1, ' ').append(1, direction).append(1, ' ').append(escapedText(line)).append(1, '\n');
  file->write(text.data(), static_cast<std::streamsize>(text.size()));
  file->flush();
}

bool startTranscript(const std::string& path, std::string& why) {
  std::unique_ptr<Transcript> opened;
  if (!path.empty()) {
    // Opened before the old one is deleted, so a failure leaves that one in force.
    opened = Transcript::open(path, why);
    if (!opened) return false;
  }
  // A plain pointer, as activeFaults is: the transcript in force is never destroyed, so that
  // what is written while the process ends (std::exit) still finds it.
  delete activeTranscript;
  activeTranscript = opened.release();
  return true;
}

#endif

std::string escapedText(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    // Unsigned, or a byte from 0x80 up could give a negative index below: 0xE9 gives digits 14 and
    // 9, "\xE9".
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) {
      escaped += c;
    } else {
      constexpr std::string_view digits = "0123456789ABCDEF";
      escaped.append("\\x").append(1, digits[byte >> 4]).append(1, digits[byte & 15]);
    }
  }
  return escaped;
}

void writeOutput(std::string_view bytes) {
  std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::cout.flush();
  if (activeTranscript != nullptr) activeTranscript->wrote(bytes);
}
