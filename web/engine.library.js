// The C library's functions that the engine links in but never calls, given here in place of
// emscripten's own JavaScript (--js-library): strftime_l is named only by the C++ library's
// time_put facet, which every program's locale carries, while the engine writes no date or time
// through a stream; emscripten's version of it is 2 KB of the worker's download, gzipped. This
// one writes nothing and says so (0: the buffer could not hold the text).
mergeInto(LibraryManager.library, {
  strftime_l: function (s, maxsize, format, tm) {
    return 0;
  },
});
