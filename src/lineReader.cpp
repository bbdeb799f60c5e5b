#include "lineReader.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <streambuf>

std::vector<std::string_view> splitWords(std::string_view line) {
  std::vector<std::string_view> words;
  words.reserve(8);  // a command's words, in one allocation
  std::size_t at = 0;
  while ((at = line.find_first_not_of(lineSpace, at)) != std::string_view::npos) {
    const std::size_t end = std::min(line.find_first_of(lineSpace, at), line.size());
    words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

std::size_t lineLength(std::string_view text) {
  // Two scans of the fast library search: a line feed is what usually ends a line, and a
  // carriage return can only end it earlier.
  const void* const feed = std::memchr(text.data(), '\n', text.size());
  const std::size_t limit =
      feed == nullptr ? text.size() : static_cast<std::size_t>(static_cast<const char*>(feed) - text.data());
  const void* const ret = std::memchr(text.data(), '\r', limit);
  return ret == nullptr ? limit : static_cast<std::size_t>(static_cast<const char*>(ret) - text.data());
}

namespace {
// The most taken from the stream at once: more than its buffer holds.
constexpr std::size_t blockSize = 1 << 16;
}  // namespace

LineReader::LineReader(std::istream& in) : source(in.rdbuf()), block(new char[blockSize]) {}

bool LineReader::refill() {
  size = 0;
  at = 0;
  if (source == nullptr || std::char_traits<char>::eq_int_type(source->sgetc(), std::char_traits<char>::eof())) {
    return false;
  }
  // What the buffer already holds is taken without waiting; an unbuffered stream gives a byte.
  const std::streamsize held = source->in_avail();
  const auto wanted =
      static_cast<std::streamsize>(held > 0 ? std::min<std::size_t>(static_cast<std::size_t>(held), blockSize) : 1);
  size = static_cast<std::size_t>(source->sgetn(block.get(), wanted));
  return size > 0;
}

bool LineReader::next(std::string& line) {
  line.clear();
  while (at < size || refill()) {
    if (afterCarriageReturn) {
      afterCarriageReturn = false;
      if (block[at] == '\n') {
        ++at;
        continue;
      }
    }
    const std::string_view rest(block.get() + at, size - at);
    const std::size_t length = lineLength(rest);
    line.append(rest.substr(0, length));
    if (length < rest.size()) {
      afterCarriageReturn = rest[length] == '\r';
      at += length + 1;
      return true;
    }
    at = size;
  }
  return !line.empty();
}
