// What the two web programs share in place of standard input and output. A page, a worker or
// node has no pipe to the program: it hands over one line at a time through the program's
// tarnwickLine and takes what the program wrote through tarnwickTakeOutput. Both programs'
// front ends keep writing to std::cout and std::cerr, which go into buffers here.
#pragma once

#include <cstddef>

namespace web {

// When it returns, standard output and standard error go into the buffers that
// tarnwickTakeOutput empties, until the program ends.
void captureOutput();

// Marks the run as ended with `status` (the program's exit status) and returns it.
int endRun(int status);

}  // namespace web

extern "C" {
// Handles one line of input, given as its bytes without the line feed; 0 once the program has
// ended (after "quit"), 1 while it runs. Each program defines it for its own front end.
int tarnwickLine(const char* bytes, std::size_t size);

// Ends the input, as the end of a pipe ends the native program's: what the program says then is
// taken as the replies to a line are. The program has ended, with status 0, when it returns.
void tarnwickEndInput();

// The bytes written to standard output (stream 1) or standard error (stream 2) since the last
// call; tarnwickTakenSize() tells how many. They stay valid until the next call.
const char* tarnwickTakeOutput(int stream);
std::size_t tarnwickTakenSize();

// The exit status once the program has ended at start (help, version, a refused option) or by
// "quit"; -1 while it runs.
int tarnwickStatus();

// With --fault or --think, which the browser's program cannot wait for itself: while it runs
// (`ended` 0), the milliseconds until a held reply is due (-1 when none is held); once it has
// ended, how long it lingers (slowquit; -1 for ever, noquit). tarnwickWake writes what is due
// (and handles the lines that waited for it).
int tarnwickDue(int ended);
void tarnwickWake();
}
