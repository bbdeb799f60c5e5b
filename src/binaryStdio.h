// Standard input and output as raw bytes on every platform.
#pragma once

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#endif

// When it returns, standard input, output and error pass bytes unchanged: on Windows the C
// runtime would otherwise write every "\n" as "\r\n" and end the input at a Ctrl-Z, so the
// Windows build would differ from the Linux one. A "\r" before a line feed is still dropped by
// the reader, as everywhere. Elsewhere there is nothing to do.
inline void useBinaryStdio() {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
}
