#!/usr/bin/env bash
# Two games in the real xboard, the UCI program Tarnwick behind polyglot (the UCI-to-xboard
# adapter) against fairymax, without a window (xboard -noGUI under xvfb-run), with xboard's
# legality testing and draw adjudication on.
#
# Fails on what xboard-match.sh fails on (a game that did not finish, an illegal-move forfeit, a
# false claim, a loss on time, a crash of the engine or anything it wrote to stderr, a result
# line of polyglot that differs from xboard's result) and on what polyglot's log shows of the
# UCI conversation: a command or token the engine skipped or refused (its "info string" lines),
# a move of the engine polyglot found illegal, a "go" without its one "bestmove" or a
# "bestmove" nobody asked for, an error polyglot reported to xboard.
# Usage: polyglot-match.sh ENGINE WORK_DIR
# Exit status: 0 passed, 1 failed, 77 skipped (polyglot, xboard, fairymax or Xvfb is not
# installed).
set -uo pipefail

engine=${1:?engine binary}
work=${2:?work directory}
export PATH=$PATH:/usr/games
# shellcheck source-path=SCRIPTDIR source=xboard-match-lib.sh
source "$(dirname "$0")/xboard-match-lib.sh"

skip_without "polyglot, xboard, fairymax, xvfb and xauth" xvfb-run Xvfb xauth xboard fairymax polyglot
[ -x "$engine" ] || { echo "FAIL: no engine binary at $engine"; exit 1; }
engine=$(realpath "$engine")

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)

write_engine_wrapper "$engine"
# xboard starts polyglot in $work, so every path in the settings is relative to it (polyglot
# would otherwise need the folder's name quoted for both its ini reader and its shell-like
# expansion of the command).
cat >"$work/polyglot.ini" <<'INI'
[PolyGlot]
EngineDir = .
EngineCommand = ./engine.sh
Log = true
LogFile = polyglot.log
[Engine]
INI
# The display numbers from 150 up, away from xboard-match.sh's, which may start in the same
# instant from 99 up.
play_match "polyglot polyglot.ini" 150 150
log=$work/polyglot.log
[ -s "$log" ] || fail "polyglot wrote no log"
check_engine_exits
check_refusals polyglot

# The UCI conversation, as polyglot logged it: every "go" has exactly one "bestmove", and a new
# "go" comes only once the last one is answered or, when it was a ponder search, stopped (the
# bestmove of a stopped search may be logged after polyglot's next commands, as it crosses them);
# the engine skipped nothing polyglot sent (it says so in an info string); no move of the engine
# was illegal to polyglot, nor anything else an error it told xboard.
conversation=$(awk '
  / Adapter->Engine: / { sent = $0; sub(/^[0-9.]+ Adapter->Engine: /, "", sent) }
  / Adapter->Engine: (stop|ponderhit)$/ { released = 1; next }
  / Adapter->Engine: go( |$)/ {
    if (owed > 0 && !released) print "polyglot sent \"" sent "\" while the engine still owed the bestmove of \"" go "\""
    owed++; released = 0; go = sent; next
  }
  / Engine->Adapter: bestmove / {
    if (owed == 0) print "the engine sent a bestmove nobody asked for: " $0
    else owed--
    next
  }
  / Engine->Adapter: info string / { print "the engine did not take \"" sent "\": " $0; next }
  / POLYGLOT ILLEGAL MOVE | Adapter->GUI: (tellusererror|Error|Illegal move|.*illegal engine move)/ {
    print "polyglot reported: " $0
  }
  END { if (owed > 0) print "the engine never answered \"" go "\"" }
' "$log" 2>/dev/null)
while IFS= read -r problem; do
  [ -n "$problem" ] && fail "$problem"
done <<<"$conversation"

# polyglot keeps its own board and sends the result lines; one sent after xboard's "result" of
# a game belongs to the next game. The log has them all, also those sent after xboard stopped
# reading.
claims=$(awk '
  / GUI->Adapter: result / { ended++; next }
  / Adapter->GUI: (1-0|0-1|1\/2-1\/2) \{.*\}$/ {
    line = $0; sub(/^[0-9.]+ Adapter->GUI: /, "", line)
    printf "%d\t%s\n", ended + 1, line
  }
' "$log" 2>/dev/null)

check_games "$(pgn_games)" "$claims" polyglot
finish "PGN, xboard's debug log, polyglot's log and the engine's output"
