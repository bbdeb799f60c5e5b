// The C library's functions that the engine links in but never calls for anything it uses,
// given here in place of emscripten's own JavaScript (--js-library), which is 2.4 KB of the
// worker's download gzipped:
// - strftime_l is named only by the C++ library's time_put facet, which every program's locale
//   carries, while the engine writes no date or time through a stream: this one writes nothing
//   and says so (0, as for a buffer too small for the text);
// - the environment (environ_sizes_get, environ_get) is read only by getenv, and the engine reads
//   no variable of it: emscripten's is an invented one (USER=web_user...); this one is empty.
mergeInto(LibraryManager.library, {
  strftime_l: function (s, maxsize, format, tm) {
    return 0;
  },
  environ_sizes_get: function (count, size) {
    HEAPU32[count >> 2] = 0;
    HEAPU32[size >> 2] = 0;
    return 0;
  },
  environ_get: function (environ, buffer) {
    return 0;
  },
});
