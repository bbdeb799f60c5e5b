# shellcheck shell=bash disable=SC2154 # work is set by the script that sources this file
# Sourced by the scripts that play Tarnwick against fairymax in the real xboard (xboard-match.sh
# with the xboard program, polyglot-match.sh with the UCI program behind polyglot): the skip for
# missing tools, the wrapper that records the engine's exit status, the match itself, and the
# checks on xboard's PGN and debug log that hold whichever program plays.
#
# The caller sets `work` (its scratch folder) and counts failures through fail.

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Exits with 77, saying what is missing, when one of the TOOLS is not installed; PACKAGES names
# what tools/install-deps.sh installs for them.
skip_without() {
  local packages=$1 tool missing=()
  shift
  for tool in "$@"; do
    command -v "$tool" >/dev/null || missing+=("$tool")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "SKIPPED: ${missing[*]} not installed (tools/install-deps.sh installs $packages)"
    exit 77
  fi
}

# Writes $work/engine.sh, which runs ENGINE with ARGS. It keeps a copy of everything the engine writes
# (xboard stops reading at its final "quit", so the result line of the last game may never reach
# its log) and records the engine's exit status.
write_engine_wrapper() {
  local command
  command=$(printf '%q ' "$@")
  cat >"$work/engine.sh" <<EOF
#!/usr/bin/env bash
echo start >>"$work/engine.status"
$command 2>>"$work/engine.stderr" | tee -a "$work/engine.out"
echo "exit \${PIPESTATUS[0]}" >>"$work/engine.status"
EOF
  chmod +x "$work/engine.sh"
  : >"$work/engine.stderr"
  : >"$work/engine.out"
}

# Plays two games, FIRST (an xboard command line, run in $work) against fairymax (or the
# command line in `second`), with xboard's legality testing and draw adjudication on and
# xboard's OPTIONS after the others, and fails when xboard does not finish within SECONDS.
# DISPLAY_BASE is the first X display tried: two matches started in the same instant with the
# same base can pick the same display.
#
# xboard's own settings file is kept out of the way by the scratch HOME. Without
# -popupExitMessage false xboard waits on its final-score popup; -matchPause avoids the 10 s
# pause between games that xboard makes for engines without ping; fairymax sometimes crashes
# on "computer"; -engineDebugOutput 1 keeps xboard from mangling the engine's lines in the log.
play_match() {
  local first=$1 seconds=$2 display_base=$3 status
  shift 3
  mkdir -p "$work/home"
  HOME=$work/home timeout "$seconds" xvfb-run -n "$display_base" -a -s "-screen 0 800x600x24" xboard -noGUI \
    -mg 2 -fcp "$first" -fd "$work" -scp "${second:-fairymax}" -sd "$work" -secondComputerString "" \
    -saveSettingsOnExit false -popupExitMessage false -matchPause 200 \
    -testLegality true -checkMates true -testClaims true \
    -materialDraws true -ruleMoves 50 -repeatsToDraw 3 -adjudicateDrawMoves 300 \
    -tc 0:10 -inc 0.1 -autoCallFlag true \
    -saveGameFile "$work/games.pgn" -debug -nameOfDebugFile "$work/xboard.debug" -engineDebugOutput 1 "$@" \
    >"$work/xboard.out" 2>&1
  status=$?
  if [ "$status" -eq 124 ]; then
    fail "xboard did not finish the match within $seconds s"
  elif [ "$status" -ne 0 ]; then
    fail "xboard exited with status $status: $(grep -v aplay "$work/xboard.out" | tail -5)"
  fi
}

# The engine's exit status: every start has its exit, and every exit is 0; and the engine wrote
# nothing to stderr (sanitizer reports among it).
check_engine_exits() {
  local starts exits
  # The wrapper writes the status a moment after xboard is gone.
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
}

# Lines from xboard's first engine, NAME, that xboard judged to be wrong.
check_refusals() {
  local name=$1 refused
  grep -E '^[0-9]+ <first : (Illegal move|Error \(edit mode\))' "$work/xboard.debug" 2>/dev/null | head -5 |
    while read -r line; do echo "FAIL: $name refused a line xboard sent: ${line#*: }"; done
  refused=$(grep -cE '^[0-9]+ <first : (Illegal move|Error \(edit mode\))' "$work/xboard.debug" 2>/dev/null)
  failures=$((failures + ${refused:-0}))
}

# One line per game from the PGN: round, Tarnwick's colour, result, xboard's final comment.
pgn_games() {
  awk '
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
  ' "$work/games.pgn" 2>/dev/null
}

# Checks each game of GAMES (pgn_games' lines) against the result lines CLAIMANT sent (CLAIMS:
# lines of game number, tab, result line): a finished game, no forfeit, no false claim, no loss
# on time (the engine answers at once, so that is a crash or a hang), at most one result line,
# the same result as xboard's, and a result line for every mate and stalemate.
check_games() {
  local games=$1 claims=$2 claimant=$3 count round colour result comment tarnwick_lost game_claims claim
  count=$(printf '%s' "$games" | grep -c .)
  [ "$count" -eq 2 ] || fail "the PGN holds $count games instead of 2"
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
      fail "game $round: $claimant announced more than one result: $(echo "$game_claims" | tr '\n' ' ')"
    fi
    claim=$(printf '%s\n' "$game_claims" | head -1)
    if [ -n "$claim" ]; then
      echo "  $claimant: $claim"
      [ "${claim%% *}" = "$result" ] || fail "game $round: $claimant announced '$claim' but the game ended $result {$comment}"
      case $claim in
        *Stalemate*) [[ $comment =~ [Ss]talemate ]] || fail "game $round: $claimant announced stalemate, xboard recorded {$comment}" ;;
        *mates*) [[ $comment =~ [Cc]heckmate|mates ]] || fail "game $round: $claimant announced mate, xboard recorded {$comment}" ;;
      esac
    elif [[ $comment =~ [Cc]heckmate|mates|[Ss]talemate ]]; then
      fail "game $round ended {$comment} but $claimant announced no result"
    fi
  done <<<"$games"
}

# Exits with 1 after any failure, naming the folder that keeps the evidence.
finish() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures problem(s); $1 are in $work"
    exit 1
  fi
  echo "2 games finished, no forfeit, no false claim, the engine exited with status 0"
}
