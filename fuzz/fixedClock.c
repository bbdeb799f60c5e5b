// Preloaded into the engine while it is fuzzed (AFL_PRELOAD): the calendar clock stands still
// at FUZZ_CLOCK_SECONDS (default 1800000000), so that the engine's choice of move, which follows
// the clock, is the same on every run of an input and a fault found is found again. The other
// clocks run as usual.
#define _GNU_SOURCE
#include <stdlib.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

int clock_gettime(clockid_t id, struct timespec* now) {
  if (id != CLOCK_REALTIME && id != CLOCK_REALTIME_COARSE) return (int)syscall(SYS_clock_gettime, id, now);
  static long seconds = -1;
  if (seconds < 0) {
    const char* setting = getenv("FUZZ_CLOCK_SECONDS");
    seconds = setting != NULL ? atol(setting) : 1800000000L;
  }
  now->tv_sec = seconds;
  now->tv_nsec = 0;
  return 0;
}
