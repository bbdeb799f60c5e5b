#!/usr/bin/env bash
# The Linux and the Windows build say the same bytes: a long scripted dialogue (force mode,
# moves, castling, en passant, promotion, illegal moves, unknown lines, the empty line that
# repeats the last one, undo/remove/redo/replace, new, edit with every line form, print, a
# mate and an engine move where only one move is legal) is fed to both, with LF line ends,
# with CRLF line ends, and with odd bytes (a Ctrl-Z, a lone carriage return, a last line
# without its line feed); so are whole games of "go" with the clock frozen, the command line's
# help, version and refusal, and, given the UCI programs, a UCI session. Standard output,
# standard error and the exit status must match byte for byte.
# Usage: wine-same-bytes.sh LINUX_ENGINE WINDOWS_ENGINE_LAUNCHER WORK_DIR [LINUX_UCI WINDOWS_UCI_LAUNCHER]
# Exit status: 0 passed, 1 failed.
set -uo pipefail

linux=${1:?Linux engine}
windows=${2:?launcher of the Windows engine}
work=${3:?work directory}
linux_uci=${4:-}
windows_uci=${5:-}
rm -rf "$work"
mkdir -p "$work"

# One command a line; no "go" where the engine would have a choice, since it chooses by the
# clock's seconds.
dialogue() {
  cat <<'LINES'
help
force
e2e4
e7e5
g1f3
b8c6
f1c4
g8f6
e1g1
print
e4e6
e2e4
e2e4 
E2E4
e7e8Q
xboard
protover 2

time 1000
otim 1000
level 40 5 0
undo
print
remove
print
redo
replace
print
redo
result 1-0 {White resigns}
d7d5
c4d5
f6d5
print
new
force
f2f3
e7e5
g2g4
d8h4
print
g1f3
new
force
edit
#
Ke1
Ra1
Rh1
Pe5
Pg2
c
ke8
pd7
pb2
Nd1
xd1
Kz9
Ke
K
quit
print
c
.
print
e1c1
e1g1
d7d5
e5d6
b2a1
b2a1q
print
undo
undo
redo
print
remove
replace
print
new
force
edit
#
Kh1
Pg4
Pa4
c
pa5
qf2
ke8
.
print
go
print
force
new
print
edit
.
print
LINES
}

fail=0
# compare NAME [ARGUMENT...]: feeds NAME.in to both builds, with the arguments given.
compare() {
  local name=$1
  shift
  "$linux" "$@" <"$work/$name.in" >"$work/$name.linux.out" 2>"$work/$name.linux.err"
  echo "exit $?" >"$work/$name.linux.status"
  "$windows" "$@" <"$work/$name.in" >"$work/$name.windows.out" 2>"$work/$name.windows.err"
  echo "exit $?" >"$work/$name.windows.status"
  local part
  for part in out err status; do
    if ! cmp "$work/$name.linux.$part" "$work/$name.windows.$part"; then
      echo "FAIL: $name: the builds' $part differ (diff of linux and windows follows)"
      diff "$work/$name.linux.$part" "$work/$name.windows.$part" | head -20
      fail=1
    fi
  done
  if [ ! -s "$work/$name.linux.out" ] && [ ! -s "$work/$name.linux.err" ]; then
    echo "FAIL: $name: the Linux build said nothing"
    fail=1
  fi
  echo "$name: $(wc -c <"$work/$name.in") bytes in, $(wc -c <"$work/$name.linux.out") bytes out, $(cat "$work/$name.linux.status")"
}

dialogue >"$work/lf.in"
compare lf
# The same with CRLF line ends, ended by quit: what follows it is never read.
{ dialogue | sed 's/$/\r/'; printf 'quit\r\nprint\r\n'; } >"$work/crlf.in"
compare crlf
# Bytes a text-mode reader on Windows would change: a Ctrl-Z (an end of file there), a
# carriage return alone and within a line, a last line without its line feed.
printf 'force\ne2e4\nfoo\032bar\n\032\nprint\n\r\n\r\r\ne7\re5\nprint\nhelp' >"$work/bytes.in"
compare bytes
# The engine's own moves, which follow the clock: with the clock frozen both builds must pick
# the same ones, a whole game for each reading of the clock.
for seconds in 1800000000 1800000001 1234567; do
  { printf 'new\n'; for _ in $(seq 1 300); do printf 'go\n'; done; printf 'print\n'; } >"$work/go-$seconds.in"
  compare "go-$seconds" --frozen-clock "$seconds"
done
# The command line: help, version, and an option refused with its status.
for name in help version refused; do : >"$work/$name.in"; done
compare help --help
compare version --version
compare refused --no-such-option

if [ -n "$linux_uci" ] && [ -n "$windows_uci" ]; then
  linux=$linux_uci
  windows=$windows_uci
  {
    printf 'uci\nisready\nucinewgame\nposition startpos moves e2e4 e7e5 g1f3\ngo\n'
    printf 'position startpos moves e2e4 e7e5 g1f3 b8c6\r\ngo wtime 1000 btime 1000\r\n'
    printf 'position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1\ngo depth 1\nnonsense here\n'
    printf 'position startpos moves e2e5\ngo infinite\nisready\nstop\nquit\n'
  } >"$work/uci.in"
  compare uci --frozen-clock 1800000000
fi

[ "$fail" -eq 0 ] && echo "PASS: the Linux and the Windows build replied byte for byte alike"
exit "$fail"
