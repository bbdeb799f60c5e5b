// Input lines as GUIs, terminals and scripts end them: at a line feed, at a carriage return, or
// at a carriage return and line feed together, which make one line end. A carriage return ends
// its line at once: the line is handed over without waiting for a line feed that may follow,
// so a GUI that ends its commands with a bare carriage return is answered while its pipe stays
// open.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What separates the words of a command line.
inline constexpr std::string_view lineSpace = " \t\r\n\f\v";

// The words of `line`, separated by any run of lineSpace.
[[nodiscard]] std::vector<std::string_view> splitWords(std::string_view line);

// The length of the line that starts `text`: the bytes before its first carriage return or line
// feed, or all of them.
[[nodiscard]] std::size_t lineLength(std::string_view text);

// Calls `take(line)` for each line of `text`, without its line end, the part after the last line
// end included (even when empty); stops at the first call that returns false and returns false
// then, true otherwise.
template <class Take>
bool forEachLine(std::string_view text, Take&& take) {
  while (true) {
    const std::size_t length = lineLength(text);
    if (!take(text.substr(0, length))) return false;
    if (length == text.size()) return true;
    const bool crlf = text[length] == '\r' && length + 1 < text.size() && text[length + 1] == '\n';
    text.remove_prefix(length + (crlf ? 2 : 1));
  }
}

// Reads lines from a stream's buffer as they arrive, in blocks rather than byte by byte.
class LineReader {
 public:
  explicit LineReader(std::istream& in);

  // The next line, without its line end; false at the end of the input when nothing is left.
  // A last line without a line end is a line. Waits for input only while no line end has come.
  bool next(std::string& line);

 private:
  // Takes what the stream holds into `block`, waiting for at least one byte; false at its end.
  bool refill();

  std::streambuf* source;
  std::unique_ptr<char[]> block;  // what was taken from the stream: `size` bytes, `at` of them read
  std::size_t size = 0;
  std::size_t at = 0;
  // The last line ended with a carriage return: a line feed right after it belongs to that end.
  bool afterCarriageReturn = false;
};
