#!/usr/bin/env bash
# Two games in the real xboard, Tarnwick against fairymax, without a window (xboard -noGUI
# under xvfb-run), with xboard's legality testing and draw adjudication on.
#
# Fails on a game that did not finish, an illegal-move forfeit, a false claim, a move of
# fairymax that Tarnwick refused, a result line of Tarnwick that differs from the result xboard
# recorded, a mate or stalemate Tarnwick did not announce, a crash (the engine runs through a
# wrapper that records its exit status) and anything the engine wrote to stderr (sanitizer
# reports among them).
# Usage: xboard-match.sh ENGINE WORK_DIR
# Exit status: 0 passed, 1 failed, 77 skipped (xboard, fairymax or Xvfb is not installed).
set -uo pipefail

engine=${1:?engine binary}
work=${2:?work directory}
export PATH=$PATH:/usr/games

missing=()
for tool in xvfb-run Xvfb xauth xboard fairymax; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIPPED: ${missing[*]} not installed (tools/install-deps.sh installs xboard, fairymax, xvfb and xauth)"
  exit 77
fi
[ -x "$engine" ] || { echo "FAIL: no engine binary at $engine"; exit 1; }
engine=$(realpath "$engine")

rm -rf "$work"
mkdir -p "$work/home"
work=$(cd "$work" && pwd)

# The wrapper xboard starts as the first engine. It keeps a copy of everything the engine
# writes (xboard stops reading at its final "quit", so the result line of the last game may
# never reach its log) and records the engine's exit status.
cat >"$work/engine.sh" <<EOF
#!/usr/bin/env bash
echo start >>"$work/engine.status"
"$engine" 2>>"$work/engine.stderr" | tee -a "$work/engine.out"
echo "exit \${PIPESTATUS[0]}" >>"$work/engine.status"
EOF
chmod +x "$work/engine.sh"
: >"$work/engine.stderr"
: >"$work/engine.out"

# xboard's own settings file is kept out of the way by the scratch HOME. Without
# -popupExitMessage false xboard waits on its final-score popup; -matchPause avoids the 10 s
# pause between games that xboard makes for engines without ping; fairymax sometimes crashes
# on "computer"; -engineDebugOutput 1 keeps xboard from mangling the engine's lines in the log.
HOME=$work/home timeout 150 xvfb-run -a -s "-screen 0 800x600x24" xboard -noGUI \
  -mg 2 -fcp "$work/engine.sh" -fd "$work" -scp fairymax -sd "$work" -secondComputerString "" \
  -saveSettingsOnExit false -popupExitMessage false -matchPause 200 \
  -testLegality true -checkMates true -testClaims true \
  -materialDraws true -ruleMoves 50 -repeatsToDraw 3 -adjudicateDrawMoves 300 \
  -tc 0:10 -inc 0.1 -autoCallFlag true \
  -saveGameFile "$work/games.pgn" -debug -nameOfDebugFile "$work/xboard.debug" -engineDebugOutput 1 \
  >"$work/xboard.out" 2>&1
xboard_status=$?

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

if [ "$xboard_status" -eq 124 ]; then
  fail "xboard did not finish the match within 150 s"
elif [ "$xboard_status" -ne 0 ]; then
  fail "xboard exited with status $xboard_status: $(grep -v aplay "$work/xboard.out" | tail -5)"
fi

# The engine's exit status: every start has its exit, and every exit is 0. The wrapper writes
# it a moment after xboard is gone.
for _ in $(seq 50); do
  [ "$(grep -c '^start' "$work/engine.status" 2>/dev/null)" = "$(grep -c '^exit' "$work/engine.status" 2>/dev/null)" ] &&
    break
  sleep 0.1
done
starts=$(grep -c '^start' "$work/engine.status" 2>/dev/null)
exits=$(grep -c '^exit' "$work/engine.status" 2>/dev/null)
[ "${starts:-0}" -ge 1 ] || fail "xboard never started the engine"
[ "$starts" = "$exits" ] || fail "the engine was started $starts times but ended only $exits times (killed or hung)"
if grep '^exit' "$work/engine.status" 2>/dev/null | grep -vqx 'exit 0'; then
  fail "the engine ended with $(grep '^exit' "$work/engine.status" | grep -vx 'exit 0' | head -1) (a crash)"
fi
[ -s "$work/engine.stderr" ] && fail "the engine wrote to stderr:
$(head -30 "$work/engine.stderr")"

# Lines from Tarnwick (always xboard's first engine) that xboard judged to be wrong.
grep -E '^[0-9]+ <first : (Illegal move|Error \(edit mode\))' "$work/xboard.debug" 2>/dev/null | head -5 |
  while read -r line; do echo "FAIL: Tarnwick refused a line xboard sent: ${line#*: }"; done
refused=$(grep -cE '^[0-9]+ <first : (Illegal move|Error \(edit mode\))' "$work/xboard.debug" 2>/dev/null)
failures=$((failures + ${refused:-0}))

# One line per game from the PGN: round, Tarnwick's colour, result, xboard's final comment.
games=$(awk '
  function flush() {
    if (round == "") return
    text = moves
    comment = ""
    if (match(text, /\{[^{}]*\}[ ]*(1-0|0-1|1\/2-1\/2|\*)[ ]*$/)) {
      comment = substr(text, RSTART + 1)
      sub(/\}.*/, "", comment)
    }
    colour = white ~ /^Tarnwick/ ? "white" : (black ~ /^Tarnwick/ ? "black" : "none")
    printf "%s\t%s\t%s\t%s\n", round, colour, result, comment
    round = ""; moves = ""; result = "?"; white = ""; black = ""
  }
  /^\[Event / { flush(); round = "?" }
  /^\[Round / { round = $0; gsub(/^\[Round "|"\]$/, "", round) }
  /^\[White / { white = $0; gsub(/^\[White "|"\]$/, "", white) }
  /^\[Black / { black = $0; gsub(/^\[Black "|"\]$/, "", black) }
  /^\[Result / { result = $0; gsub(/^\[Result "|"\]$/, "", result) }
  !/^\[/ { moves = moves " " $0 }
  END { flush() }
' "$work/games.pgn" 2>/dev/null)
count=$(printf '%s' "$games" | grep -c .)
[ "$count" -eq 2 ] || fail "the PGN holds $count games instead of 2"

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

while IFS=$'\t' read -r round colour result comment; do
  [ -n "$round" ] || continue
  echo "game $round: Tarnwick $colour, $result {$comment}"
  [ "$colour" != none ] || fail "game $round: Tarnwick is neither White nor Black"
  case $result in
    1-0 | 0-1 | 1/2-1/2) ;;
    *) fail "game $round did not finish (result '$result')" ;;
  esac
  shopt -s nocasematch
  [[ $comment =~ forfeit|illegal|invalid ]] && fail "game $round: forfeit for an illegal move: {$comment}"
  [[ $comment =~ false|claim ]] && fail "game $round: a false claim: {$comment}"
  tarnwick_lost=false
  { [ "$colour" = white ] && [ "$result" = 0-1 ]; } || { [ "$colour" = black ] && [ "$result" = 1-0 ]; } &&
    tarnwick_lost=true
  if [[ $comment =~ time|flag|connection|terminated|exit|crash ]] && $tarnwick_lost; then
    fail "game $round: Tarnwick lost by {$comment}: it answers at once, so it crashed or hung"
  fi
  shopt -u nocasematch

  game_claims=$(printf '%s\n' "$claims" | awk -F'\t' -v g="$round" '$1 == g { print $2 }')
  if [ "$(printf '%s' "$game_claims" | grep -c .)" -gt 1 ]; then
    fail "game $round: Tarnwick announced more than one result: $(echo "$game_claims" | tr '\n' ' ')"
  fi
  claim=$(printf '%s\n' "$game_claims" | head -1)
  if [ -n "$claim" ]; then
    echo "  Tarnwick: $claim"
    claimed_result=${claim%% *}
    [ "$claimed_result" = "$result" ] || fail "game $round: Tarnwick announced '$claim' but the game ended $result {$comment}"
    case $claim in
      *Stalemate*) [[ $comment =~ [Ss]talemate ]] || fail "game $round: Tarnwick announced stalemate, xboard recorded {$comment}" ;;
      *mates*) [[ $comment =~ [Cc]heckmate|mates ]] || fail "game $round: Tarnwick announced mate, xboard recorded {$comment}" ;;
    esac
  elif [[ $comment =~ [Cc]heckmate|mates|[Ss]talemate ]]; then
    fail "game $round ended {$comment} but Tarnwick announced no result"
  fi
done <<<"$games"

if [ "$failures" -gt 0 ]; then
  echo "$failures problem(s); PGN, xboard's debug log and the engine's output are in $work"
  exit 1
fi
echo "2 games finished, no forfeit, no false claim, the engine exited with status 0"
