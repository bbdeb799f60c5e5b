#!/usr/bin/env bash
# Two games in the real xboard, Tarnwick against fairymax, without a window (xboard -noGUI
# under xvfb-run), with xboard's legality testing and draw adjudication on.
#
# Fails on a game that did not finish, an illegal-move forfeit, a false claim, a move of
# fairymax that Tarnwick refused, a result line of Tarnwick that differs from the result xboard
# recorded, a mate or stalemate Tarnwick did not announce, a crash (the engine runs through a
# wrapper that records its exit status) and anything the engine wrote to stderr (sanitizer
# reports among them).
#
# With MODE protocol2 the engine runs as "tarnwick --protocol 2" with xboard showing its
# thinking output, and the match also fails without the protocol's handshake, pongs and thinking
# lines; with chess960 the same in xboard's -variant fischerandom, against a second Tarnwick
# (fairymax has no Chess960).
# Usage: xboard-match.sh ENGINE WORK_DIR [protocol2|chess960]
# Exit status: 0 passed, 1 failed, 77 skipped (xboard, fairymax or Xvfb is not installed).
set -uo pipefail

engine=${1:?engine binary}
work=${2:?work directory}
mode=${3:-}
export PATH=$PATH:/usr/games
# shellcheck source-path=SCRIPTDIR source=xboard-match-lib.sh
source "$(dirname "$0")/xboard-match-lib.sh"

skip_without "xboard, fairymax, xvfb and xauth" xvfb-run Xvfb xauth xboard fairymax
[ -x "$engine" ] || { echo "FAIL: no engine binary at $engine"; exit 1; }
engine=$(realpath "$engine")

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)

# The display numbers from 99 up (protocol 2's from 120, Chess960's from 130); polyglot-match.sh,
# which may run at the same time, takes its own from 150 up.
case $mode in
  protocol2)
    write_engine_wrapper "$engine" --protocol 2
    play_match "$work/engine.sh" 150 120 -showThinking true
    ;;
  chess960)
    write_engine_wrapper "$engine" --protocol 2
    second="$engine --protocol 2"
    play_match "$work/engine.sh" 150 130 -showThinking true -variant fischerandom
    ;;
  *)
    write_engine_wrapper "$engine"
    play_match "$work/engine.sh" 150 99
    ;;
esac
if [ -n "$mode" ]; then
  for wanted in '<first : feature ping=1 ' '<first : feature done=1' '<first : pong ' '<first : 1 -?[0-9]+ [0-9]+ [0-9]+ '; do
    grep -qE "^[0-9]+ $wanted" "$work/xboard.debug" || fail "xboard's log has no line '$wanted'"
  done
  [ "$mode" = chess960 ] && ! grep -qE '^[0-9]+ >first : variant fischerandom' "$work/xboard.debug" &&
    fail "xboard did not ask for Chess960"
fi
check_engine_exits
check_refusals Tarnwick
games=$(pgn_games)
count=$(printf '%s' "$games" | grep -c .)

# Tarnwick's own result lines, each assigned to its game: a line read after xboard's
# "result" and before the next game's first move belongs to the game that just ended.
claims=$(awk '
  / >first : result / { ended++; moved = 0; next }
  / (>first : [a-h][1-8][a-h][1-8][qrbn]?|<first : move )/ { moved = 1; next }
  / <first : (1-0 \{White mates\}|0-1 \{Black mates\}|1\/2-1\/2 \{Stalemate\})$/ {
    line = $0; sub(/^[0-9]+ <first : /, "", line)
    printf "%d\t%s\n", moved ? ended + 1 : ended, line
  }
' "$work/xboard.debug" 2>/dev/null)
# Result lines the engine wrote after xboard had stopped reading belong to the last game.
pattern='^(1-0 \{White mates\}|0-1 \{Black mates\}|1/2-1/2 \{Stalemate\})$'
written=$(tr -d '\r' <"$work/engine.out" | grep -cE "$pattern")
read_by_xboard=$(printf '%s' "$claims" | grep -c .)
if [ "$written" -gt "$read_by_xboard" ]; then
  claims=$(printf '%s\n' "$claims"; tr -d '\r' <"$work/engine.out" | grep -E "$pattern" |
    tail -n $((written - read_by_xboard)) | sed "s/^/$count\t/")
fi

check_games "$games" "$claims" Tarnwick
finish "PGN, xboard's debug log and the engine's output"
